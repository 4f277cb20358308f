#include "PromptQmlType.h"
#include "UpdateDialogs.h"
#include "UpdatePromptDriver.h"

#include <memory>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <QWidget>

// The facility's dialog in an application that asks for no Material 3 look: it takes the host's
// Qt Quick Controls style, and a Qt Widgets host's palette and font. Run once as a widgets
// application in Qt's default style, and again with another Controls style set for the process.
class DialogLookTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void takesTheWidgetsApplicationsPaletteAndFont();
    void takesTheApplicationsControlsStyle();

private:
    std::unique_ptr<UpdatePrompt> m_prompt;
    std::unique_ptr<UpdateDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_host;
};

namespace {
QQuickItem *findItem(QQuickWindow *window, const char *objectName)
{
    return window->findChild<QQuickItem *>(QLatin1String(objectName));
}

// The class of what a control draws as its background: each Controls style draws its own.
QByteArray backgroundClass(QObject *control)
{
    auto *background = qvariant_cast<QObject *>(QQmlProperty::read(control, QStringLiteral("background")));
    return background ? QByteArray(background->metaObject()->className()).split('_').first() : QByteArray();
}
} // namespace

void DialogLookTest::initTestCase()
{
    // A host unlike any default: a dark slate palette and a serif font.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(0x2E, 0x3B, 0x4E));
    palette.setColor(QPalette::WindowText, QColor(0xF0, 0xE6, 0xD2));
    palette.setColor(QPalette::Button, QColor(0x3E, 0x4F, 0x66));
    palette.setColor(QPalette::ButtonText, QColor(0xF0, 0xE6, 0xD2));
    QApplication::setPalette(palette);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 13));

    m_host = std::make_unique<QWidget>();
    m_host->resize(640, 480);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    m_prompt.reset(UpdatePromptDriver::make(QStringLiteral("Widgets Example"), QStringLiteral("1.0.0")));
    m_dialogs = std::make_unique<UpdateDialogs>(m_prompt.get());
    UpdatePromptDriver(m_prompt.get()).showUpdateAvailable(QStringLiteral("2.0.0"), QString(), false);
    QTRY_VERIFY(m_dialogs->window() && m_dialogs->window()->isExposed());
    QCOMPARE(m_dialogs->window()->transientParent(), m_host->windowHandle());
}

// The window is drawn in the application's palette (a screenshot's background and the headline's
// colour) and its text in the application's font.
void DialogLookTest::takesTheWidgetsApplicationsPaletteAndFont()
{
    QQuickWindow *window = m_dialogs->window();
    const QPalette palette = QApplication::palette();
    const QImage picture = window->grabWindow();
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.pixelColor(2, 2), palette.color(QPalette::Window));
    QCOMPARE(picture.pixelColor(picture.width() - 3, picture.height() - 3), palette.color(QPalette::Window));

    QQuickItem *headline = findItem(window, "updateHeadline");
    QVERIFY(headline);
    QCOMPARE(
        QQmlProperty::read(headline, QStringLiteral("color")).value<QColor>(), palette.color(QPalette::WindowText));
    const QFont font = QQmlProperty::read(findItem(window, "updateMessage"), QStringLiteral("font")).value<QFont>();
    QCOMPARE(font.family(), QApplication::font().family());
    QCOMPARE(font.pointSizeF(), QApplication::font().pointSizeF());
}

// Its buttons are the application's own: the same background as a button the application makes
// with the style it set (or Qt's default one).
void DialogLookTest::takesTheApplicationsControlsStyle()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nButton {}\n", QUrl());
    const std::unique_ptr<QObject> applicationsButton(component.create());
    QVERIFY2(applicationsButton, qPrintable(component.errorString()));
    const QByteArray expected = backgroundClass(applicationsButton.get());
    QVERIFY(!expected.isEmpty());
    QCOMPARE(backgroundClass(findItem(m_dialogs->window(), "installButton")), expected);
    QCOMPARE(backgroundClass(findItem(m_dialogs->window(), "laterButton")), expected);
}

QTEST_MAIN(DialogLookTest)
#include "tst_dialoglook.moc"
