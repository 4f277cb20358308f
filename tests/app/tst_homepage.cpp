/*
 * Drives the counter page by synthesized clicks and keys and checks what it then shows. For every
 * test row, init() starts a new shell and waits for its window, and cleanup() destroys both, so
 * counts start again at zero. The tests find items by object name through item(), then read QML
 * properties or pixels of a grabbed frame, with expected colours from role(). The edge-value test
 * leaves the page aside and works on MyHomePageState directly, since it starts from counts that no
 * clicking could reach.
 */
#include "color/ColorScheme.h"
#include "MyHomePageState.h"
#include "Shell.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the plugin class of a statically linked QML module, so that the linker keeps it and
// the engine can find the module.
Q_IMPORT_QML_PLUGIN(Solvane_AppPlugin)

// The counter page as the shell shows it, rendered offscreen and driven by real mouse and key events.
class HomePageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTitleLabelAndZero();
    void countsPresses_data();
    void countsPresses();
    void pressesBetweenFramesAllCount();
    void rebuildsKeepTheCount();
    void toolTipSaysIncrement();
    void buttonSitsInTheBottomEndCorner();
    void staysLightUnderDarkPalette();
    void countIgnoresSystemLocale();
    void countFormatsExactlyAtTheEdges_data();
    void countFormatsExactlyAtTheEdges();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void focusRingShowsOnlyForKeyboardFocus_data();
    void focusRingShowsOnlyForKeyboardFocus();

private:
    QString text(const char *objectName) const;
    QQuickItem *item(const char *objectName) const;
    void press(int times = 1);
    QImage frame() const;
    QColor role(const char *name) const;

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

void HomePageTest::init()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    startShell(*m_engine);
    // A check that fails in init() makes Qt Test skip the test function, so the tests use m_window
    // without looking at it again.
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void HomePageTest::cleanup()
{
    // The window is a root object of the engine and dies with it. The pointer is cleared straight
    // after, so that it does not dangle until the next init().
    m_engine.reset();
    m_window = nullptr;
    // The palette belongs to the application, not the engine, and would otherwise stay dark for
    // the tests that follow staysLightUnderDarkPalette().
    QGuiApplication::setPalette(QPalette());
}

QQuickItem *HomePageTest::item(const char *objectName) const
{
    auto *found = m_window->findChild<QQuickItem *>(QLatin1String(objectName));
    // A missing item ends the whole run instead of returning null, which is why callers
    // dereference the result unchecked.
    if (!found)
        qFatal("no item named %s on the page", objectName);
    return found;
}

QString HomePageTest::text(const char *objectName) const
{
    return item(objectName)->property("text").toString();
}

void HomePageTest::press(int times)
{
    QQuickItem *button = item("incrementButton");
    // The centre is worked out once, in scene coordinates, which are also the window's. The button
    // must therefore stay in place during a run of presses.
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre);
}

QImage HomePageTest::frame() const
{
    return m_window->grabWindow();
}

QColor HomePageTest::role(const char *name) const
{
    // fromRgba() keeps the alpha byte, and QColor's comparison includes alpha, so a pixel has to
    // match in opacity as well as in colour.
    return QColor::fromRgba(material::lightTonalSpotScheme(0xFF673AB7).at(name));
}

void HomePageTest::showsTitleLabelAndZero()
{
    QCOMPARE(m_window->title(), QStringLiteral("Solvane Demo"));
    QCOMPARE(text("topAppBarTitle"), QStringLiteral("Solvane Demo Home Page"));
    QCOMPARE(text("counterLabel"), QStringLiteral("versao nova hoje:"));
    QCOMPARE(text("counterValue"), QStringLiteral("0"));
    // The label stands above the count, both centred in the space under the app bar.
    QQuickItem *label = item("counterLabel");
    QQuickItem *count = item("counterValue");
    QVERIFY(label->mapToScene({ 0, 0 }).y() + label->height() <= count->mapToScene({ 0, 0 }).y());
    const qreal bodyTop = item("appBar")->height();
    const QPointF middle = count->mapToScene({ count->width() / 2, 0 });
    // Both sides are rounded because a centred item may sit on half a pixel.
    QCOMPARE(qRound(middle.x()), qRound(m_window->width() / 2.0));
    const qreal columnTop = label->mapToScene({ 0, 0 }).y();
    const qreal columnBottom = count->mapToScene({ 0, count->height() }).y();
    // The label and count are centred as one block in the space below the bar. With a bar of 64
    // and a window of 600, the block's middle must lie within 1 px of (64 + 600) / 2 = 332.
    QVERIFY(qAbs((columnTop + columnBottom) / 2 - (bodyTop + m_window->height()) / 2) <= 1);
}

void HomePageTest::countsPresses_data()
{
    QTest::addColumn<int>("presses");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
    QTest::newRow("forty-two") << 42;
}

void HomePageTest::countsPresses()
{
    QFETCH(int, presses);
    press(presses);
    QTRY_COMPARE(text("counterValue"), QString::number(presses));
}

void HomePageTest::pressesBetweenFramesAllCount()
{
    // Connected before the presses, so that a frame they cause cannot be missed.
    QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
    press(2); // no event loop runs between the two presses, so no frame can come between them
    // Compared at once, without a retry: the text must already hold both presses before a frame is
    // drawn. The retry below then lets the event loop run and draw one.
    QCOMPARE(text("counterValue"), QStringLiteral("2"));
    QTRY_VERIFY(frames.count() >= 1);
}

void HomePageTest::rebuildsKeepTheCount()
{
    press(3);
    m_window->resize(800, 500);
    // The resize reaches the content item through the event loop, so the count is read only once
    // the new width has arrived.
    QTRY_COMPARE(m_window->contentItem()->width(), 800.0);
    QCOMPARE(text("counterValue"), QStringLiteral("3"));

    const QQuickItem *count = item("counterValue");
    const qreal heightBefore = count->height();
    QFont larger = QGuiApplication::font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    QGuiApplication::setFont(larger);
    QTRY_VERIFY(count->height() > heightBefore); // the text scale reached the page...
    QCOMPARE(text("counterValue"), QStringLiteral("3")); // ...and the count stayed
    // The font is application-wide too. It is put back before the last press, which must go on
    // from three and not from zero.
    QGuiApplication::setFont(QFont());
    press();
    QCOMPARE(text("counterValue"), QStringLiteral("4"));
}

void HomePageTest::toolTipSaysIncrement()
{
    // Looked up as a plain QObject, unlike the page's other elements, so the test does not require
    // the tooltip to be a QQuickItem.
    auto *tip = m_window->findChild<QObject *>(QStringLiteral("plainToolTip"));
    QVERIFY(tip);
    QCOMPARE(tip->property("text").toString(), QStringLiteral("Increment"));
    QVERIFY(!tip->property("visible").toBool());
    QQuickItem *button = item("incrementButton");
    QTest::mouseMove(m_window, button->mapToScene({ button->width() / 2, button->height() / 2 }).toPoint());
    // Retried, because a tooltip may appear some time after the pointer arrives.
    QTRY_VERIFY(tip->property("visible").toBool());
}

void HomePageTest::buttonSitsInTheBottomEndCorner()
{
    QQuickItem *button = item("incrementButton");
    QCOMPARE(button->size(), QSizeF(56, 56));
    const QPointF bottomRight = button->mapToScene({ button->width(), button->height() });
    // Both margins are 16 px: in a window of 800 by 600 the button's bottom right corner would
    // have to be at (784, 584).
    QCOMPARE(bottomRight, QPointF(m_window->width() - 16, m_window->height() - 16));
    QVERIFY(button->isEnabled());
}

void HomePageTest::staysLightUnderDarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    QGuiApplication::setPalette(dark);
    // The wanted outcome is that nothing changes, so there is no condition to wait for. The pause
    // gives a palette change time to show before the frame is grabbed.
    QTest::qWait(50);
    const QImage image = frame();
    // The first point lies in the app bar at the top left, the second at the left edge halfway
    // down, clear of the centred text and the button.
    QCOMPARE(image.pixelColor(5, 5), role("inversePrimary"));
    QCOMPARE(image.pixelColor(5, image.height() / 2), role("surface"));
    QCOMPARE(item("fabContainer")->property("color").value<QColor>(), role("primaryContainer"));
}

void HomePageTest::countIgnoresSystemLocale()
{
    // Four digits are the fewest that would gain a group separator, as in "1,234" or "1.234".
    press(1234);
    QTRY_COMPARE(text("counterValue"), QStringLiteral("1234"));
}

void HomePageTest::countFormatsExactlyAtTheEdges_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("afterOnePress");
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    QTest::newRow("zero") << qint64(0) << QStringLiteral("1");
    // 2^53 is 9007199254740992, and the next whole number has no exact double. A count that passed
    // through a double would end in 992 instead of 993.
    QTest::newRow("beyond a double's exact range") << (qint64(1) << 53) << QStringLiteral("9007199254740993");
    QTest::newRow("just below the maximum") << max - 1 << QStringLiteral("9223372036854775807");
    // The count stops at the maximum: one more would overflow a signed integer, which is undefined
    // in C++.
    QTest::newRow("at the maximum it stays") << max << QStringLiteral("9223372036854775807");
    QTest::newRow("the minimum") << std::numeric_limits<qint64>::min() << QStringLiteral("-9223372036854775807");
}

void HomePageTest::countFormatsExactlyAtTheEdges()
{
    QFETCH(qint64, start);
    QFETCH(QString, afterOnePress);
    // The state is built at the starting count itself, and one call stands in for a click.
    MyHomePageState state(start, nullptr);
    state._incrementCounter();
    QCOMPARE(state.counterText(), afterOnePress);
}

void HomePageTest::keysPressTheFocusedButton_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Space") << Qt::Key_Space << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::NoModifier);
    // Qt reports the keypad's key as Key_Enter with the keypad modifier, so the row sends both.
    QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void HomePageTest::keysPressTheFocusedButton()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // Key events go to the item with active focus, so Tab must come first. A single Tab has to
    // reach the button.
    QTest::keyClick(m_window, Qt::Key_Tab);
    QVERIFY(item("incrementButton")->hasActiveFocus());
    QTest::keyClick(m_window, key, modifiers);
    QCOMPARE(text("counterValue"), QStringLiteral("1"));
    // The second stroke shows that the first left neither the focus nor the key's pressed state
    // stuck.
    QTest::keyClick(m_window, key, modifiers);
    QCOMPARE(text("counterValue"), QStringLiteral("2"));
}

namespace {

// WCAG 2 relative luminance of an sRGB pixel, and the contrast ratio of two of them.
double relativeLuminance(QColor colour)
{
    // Undoes the sRGB transfer curve: a channel of 0.5 becomes about 0.214. The weights below add
    // up to 1, so white gives 1 and black 0.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter. Equal colours
    // give 1, and black with white gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

} // namespace

void HomePageTest::focusRingShowsOnlyForKeyboardFocus_data()
{
    QTest::addColumn<QString>("focusBy");
    QTest::addColumn<bool>("ringExpected");
    QTest::newRow("no focus") << QString() << false;
    QTest::newRow("a click") << QStringLiteral("click") << false;
    QTest::newRow("Tab") << QStringLiteral("Tab") << true;
}

void HomePageTest::focusRingShowsOnlyForKeyboardFocus()
{
    QFETCH(QString, focusBy);
    QFETCH(bool, ringExpected);
    QQuickItem *button = item("incrementButton");
    if (focusBy == QLatin1String("click")) {
        press();
        QTest::mouseMove(m_window, QPoint(5, m_window->height() / 2)); // no hover layer, no tooltip
    } else if (focusBy == QLatin1String("Tab")) {
        QTest::keyClick(m_window, Qt::Key_Tab);
    }
    // After a click the button does hold focus, so a missing ring in that row cannot be put down
    // to missing focus.
    QCOMPARE(button->hasActiveFocus(), !focusBy.isEmpty());

    const QImage image = frame();
    const QRect container = button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).toRect();
    // The reference colour is taken 24 px left of the button, outside the ring, and checked first
    // because every ratio below is measured against it.
    const QColor page = image.pixelColor(container.left() - 24, container.center().y());
    QCOMPARE(page, role("surface"));

    // The ring is 3 px wide, 2 px outside the container: its middle runs 4 px outside each edge.
    // Sampled along the straight part of each side, clear of the rounded corners.
    QList<QPoint> ringMiddle;
    // For a 56 px button this runs from 21 to 34, which gives 14 samples on each side.
    for (int along = 21; along < container.height() - 21; ++along) {
        // QRect's right() and bottom() are the last pixels inside, so 4 works on every side. With
        // left at 100, the gap is pixels 98 and 99, the ring 95 to 97, and its middle 96.
        ringMiddle << QPoint(container.left() - 4, container.top() + along)
                   << QPoint(container.right() + 4, container.top() + along);
    }
    for (int along = 21; along < container.width() - 21; ++along) {
        ringMiddle << QPoint(container.left() + along, container.top() - 4)
                   << QPoint(container.left() + along, container.bottom() + 4);
    }
    // Where the ring turns its top corners, concentric with the container's 16 px radius.
    const QList<QPoint> ringCorners { QPoint(container.left() + 2, container.top() + 2),
        QPoint(container.right() - 2, container.top() + 2) };

    double weakest = std::numeric_limits<double>::max();
    double strongest = 0;
    // The corner samples fall inside the ring's arc, which spans radii 18 to 21 around a centre 16
    // px in from both edges: 14 px away on each axis makes about 19.8.
    for (const QPoint &point : ringMiddle + ringCorners) {
        const double ratio = contrast(image.pixelColor(point), page);
        weakest = std::min(weakest, ratio);
        strongest = std::max(strongest, ratio);
    }
    if (ringExpected) {
        qInfo("focus ring against the page: %.2f:1 at its weakest sampled pixel", weakest);
        // Judged by the weakest sample, so one gap in the ring is enough to fail. Without a ring
        // the strongest sample decides, so one bright pixel fails.
        QVERIFY2(weakest >= 3.0, qPrintable(QStringLiteral("the focus ring's contrast is %1:1").arg(weakest)));
        // The ring follows the rounded shape: the square corner of its bounds stays page.
        QCOMPARE(image.pixelColor(container.left() - 5, container.top() - 5), page);
    } else {
        // Only the button's soft shadow lies there: nothing that reads as a ring.
        QVERIFY2(strongest < 1.5,
            qPrintable(QStringLiteral("a ring-like edge of %1:1 without keyboard focus").arg(strongest)));
    }
}

QTEST_MAIN(HomePageTest)
#include "tst_homepage.moc"
