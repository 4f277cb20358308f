#include "PromptQmlType.h"
#include "UpdateDialogs.h"
#include "UpdatePromptDriver.h"

#include <functional>
#include <memory>
#include <QDir>
#include <QImageReader>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtQuickTest/quicktest.h>
#include <QTranslator>
#include <QtTest>
#include <string_view>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Every stage of the facility's dialog, in each shipped language and in the process's Qt Quick
// Controls style (QT_QUICK_CONTROLS_STYLE; CTest runs it once for each style) and in Material 3:
// nothing is clipped or elided, and the dialog lies inside the available area of its window's
// screen. On Linux it runs on an X server without a window manager, where nothing but the
// facility keeps the dialog on the screen; a Windows build under Wine, in a Wine desktop, which
// places and frames windows itself. Qt's Windows style exists only on Windows: that run is
// skipped elsewhere.
class DialogFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fitsItsContent_data();
    void fitsItsContent();
    void staysInsideTheScreen_data();
    void staysInsideTheScreen();

private:
    QString m_style;
};

namespace {
using Stage = std::function<void(UpdatePromptDriver &)>;

const QString notes = QStringLiteral("<h3>What's new</h3><ul><li>Faster start-up.</li><li>Fewer crashes.</li></ul>");
const QUrl downloadPage(QStringLiteral("https://example.org/download"));

// Each stage the dialog shows, with what makes its content longest.
const std::pair<const char *, Stage> stages[] = {
    { "checking", [](UpdatePromptDriver &driver) { driver.showChecking(); } },
    { "up to date",
        [](UpdatePromptDriver &driver) {
            driver.showUpToDate(QStringLiteral("Solvane Demo 1.0.0 is the newest version available."));
        } },
    { "offer",
        [](UpdatePromptDriver &driver) {
            driver.setDownloadSize(23'400'000);
            driver.showUpdateAvailable(QStringLiteral("2.0.0"), notes, false);
        } },
    { "critical offer",
        [](UpdatePromptDriver &driver) { driver.showUpdateAvailable(QStringLiteral("2.0.0"), notes, true); } },
    { "offer to install by hand",
        [](UpdatePromptDriver &driver) {
            driver.showManualUpdateAvailable(QStringLiteral("2.0.0"), notes, false, downloadPage);
        } },
    { "offer another program installs",
        [](UpdatePromptDriver &driver) {
            driver.showManagedUpdateAvailable(QStringLiteral("2.0.0"), notes, false,
                QStringLiteral("Solvane Demo is a Snap: its updates come through Snap."));
        } },
    { "check failed",
        [](UpdatePromptDriver &driver) {
            driver.showCheckFailed(QStringLiteral("The update server answered 404 Not Found. Check the feed's "
                                                  "address, or try again later."));
        } },
    { "downloading", [](UpdatePromptDriver &driver) { driver.showDownloading(3 * 512 * 1024, 4 * 1024 * 1024); } },
    { "installing", [](UpdatePromptDriver &driver) { driver.showInstalling(); } },
    { "install failed",
        [](UpdatePromptDriver &driver) {
            driver.showInstallFailed(QStringLiteral("The downloaded archive's signature does not match the "
                                                    "publisher's key. Nothing was changed."),
                downloadPage);
        } },
};

QString describe(const QQuickItem *item)
{
    QString description = QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
    if (!item->objectName().isEmpty())
        description += QStringLiteral(" ") + item->objectName();
    if (const QVariant text = item->property("text"); text.isValid() && !text.toString().isEmpty())
        description += QStringLiteral(" \"%1\"").arg(text.toString().left(40));
    return description;
}

QString describe(const QRectF &rect)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString describe(const QRect &rect)
{
    return describe(QRectF(rect));
}

// Walks the item tree: each visible control and text lies inside the window and inside every
// ancestor that clips (across only, in a view that scrolls), and no text is elided.
void findClipped(const QQuickItem *item, const QRectF &visibleArea, const QRectF &acrossOnly, QStringList &clipped)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const bool shows = item->inherits("QQuickControl") || item->inherits("QQuickText");
    const auto inside = [&rect](const QRectF &area, bool downToo) {
        constexpr qreal rounding = 0.5;
        return rect.left() >= area.left() - rounding && rect.right() <= area.right() + rounding
            && (!downToo || (rect.top() >= area.top() - rounding && rect.bottom() <= area.bottom() + rounding));
    };
    if (shows && rect.width() > 0 && rect.height() > 0) {
        if (!inside(visibleArea, true) || !inside(acrossOnly, false))
            clipped << QStringLiteral("%1 %2 outside %3").arg(describe(item), describe(rect), describe(visibleArea));
        if (item->inherits("QQuickText") && item->property("truncated").toBool())
            clipped << QStringLiteral("%1 is elided").arg(describe(item));
    }
    QRectF childArea = visibleArea;
    QRectF childAcross = acrossOnly;
    if (item->inherits("QQuickFlickable"))
        childAcross = childAcross.intersected(rect);
    else if (item->clip())
        childArea = childArea.intersected(rect);
    for (const QQuickItem *child : item->childItems())
        findClipped(child, childArea, childAcross, clipped);
}

QStringList clippedItems(QQuickWindow *window)
{
    QStringList clipped;
    const QRectF content(0, 0, window->width(), window->height());
    findClipped(window->contentItem(), content, content, clipped);
    return clipped;
}

// The shipped languages: the source's English, and each translation the library's build makes.
QStringList shippedLanguages()
{
    QStringList languages { QString() };
    const QStringList files = QDir(QStringLiteral(TRANSLATIONS_FOLDER))
                                  .entryList({ QStringLiteral("solvane_updates_*.qm") }, QDir::Files, QDir::Name);
    for (const QString &file : files)
        languages << file.section(QLatin1Char('.'), 0, 0).mid(QLatin1String("solvane_updates_").size());
    return languages;
}

// The process speaks the language for as long as this lives.
class Language
{
public:
    // Empty: the source's English.
    explicit Language(const QString &language)
    {
        if (language.isEmpty())
            return;
        m_loaded = m_translation.load(
                       QStringLiteral("solvane_updates_%1.qm").arg(language), QStringLiteral(TRANSLATIONS_FOLDER))
            && QCoreApplication::installTranslator(&m_translation);
        QLocale::setDefault(QLocale(language));
    }
    ~Language()
    {
        QCoreApplication::removeTranslator(&m_translation);
        QLocale::setDefault(m_defaultLocale);
    }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;

    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translation;
    QLocale m_defaultLocale;
    bool m_loaded = true;
};

const QColor materialSeed(0xFF673AB7);

// A real window takes its size and place as the window system answers, and the dialog places
// itself again for each new size: until its geometry stays (a window that never does fails
// the checks that follow). False if it was never laid out.
bool settle(QQuickWindow *window)
{
    for (int round = 0; round < 10; ++round) {
        const QRect before = window->frameGeometry();
        if (!QQuickTest::qWaitForPolish(window))
            return false;
        QGuiApplication::sync();
        if (window->frameGeometry() == before)
            break;
    }
    return true;
}
} // namespace

void DialogFitTest::initTestCase()
{
    m_style = qEnvironmentVariable("QT_QUICK_CONTROLS_STYLE");
#ifndef Q_OS_WIN
    if (m_style == QLatin1String("Windows"))
        QSKIP("Qt's Windows style exists only on Windows: run this test there (tst_dialogfit_Windows)");
#endif
    QVERIFY2(!m_style.isEmpty(), "set QT_QUICK_CONTROLS_STYLE to the style to check the dialog in");
    if (m_style == QLatin1String("Imagine") && !QImageReader::supportedImageFormats().contains("webp"))
        QSKIP("The Imagine style's animations are WebP images and this Qt has no WebP plugin (qtimageformats)");
#ifdef Q_OS_WIN
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        qInfo("Under Wine: the frame is Wine's own (not Windows' with its invisible borders), the display "
              "is not scaled, and the text is in Wine's fallback fonts, not Segoe UI; those are checked "
              "only on Windows");
#endif
    QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOTS_FOLDER)));
}

// A style whose images cannot be read (Imagine's animations need Qt's WebP plugin) or a view
// that cannot be made says so in a warning: none may come.
void DialogFitTest::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void DialogFitTest::fitsItsContent_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QColor>("seed");
    QTest::addColumn<int>("stage");
    for (const QString &language : shippedLanguages()) {
        for (const QColor &seed : { QColor(), materialSeed }) {
            for (int stage = 0; stage < int(std::size(stages)); ++stage)
                QTest::addRow("%s, %s, %s", language.isEmpty() ? "source English" : qPrintable(language),
                    seed.isValid() ? "Material 3" : "Controls style", stages[stage].first)
                    << language << seed << stage;
        }
    }
}

// The window of an application at the screen's top left corner: a dialog centred on it would
// reach past the screen's edges.
void DialogFitTest::fitsItsContent()
{
    QFETCH(QString, language);
    QFETCH(QColor, seed);
    QFETCH(int, stage);
    const Language speaking(language);
    QVERIFY2(speaking.loaded(), qPrintable(language));

    QQuickWindow application;
    const QRect available = application.screen()->availableGeometry();
    application.setGeometry(QRect(available.topLeft(), QSize(320, 240)));
    application.show();
    QVERIFY(QTest::qWaitForWindowExposed(&application));
    const std::unique_ptr<UpdatePrompt> prompt(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdateDialogs dialogs(prompt.get(), seed);
    UpdatePromptDriver driver(prompt.get());
    stages[stage].second(driver);
    QTRY_VERIFY(dialogs.window() && dialogs.window()->isExposed());
    QQuickWindow *window = dialogs.window();
    QVERIFY(settle(window));
    const QRect screenArea = application.screen()->availableGeometry();
    const QImage picture = window->grabWindow();
    QVERIFY(!picture.isNull());
    if (language == QLatin1String("de") && stages[stage].first == std::string_view("offer")) {
        const QString name = seed.isValid() ? QStringLiteral("Material3") : m_style;
        QVERIFY(picture.save(QStringLiteral(SCREENSHOTS_FOLDER "/%1.png").arg(name)));
    }

    const QStringList clipped = clippedItems(window);
    QVERIFY2(clipped.isEmpty(),
        qPrintable(QStringLiteral("in a %1x%2 window: %3")
                       .arg(window->width())
                       .arg(window->height())
                       .arg(clipped.join(QStringLiteral("; ")))));
    QVERIFY2(screenArea.contains(window->frameGeometry()),
        qPrintable(QStringLiteral("%1 outside %2").arg(describe(window->frameGeometry()), describe(screenArea))));
}

void DialogFitTest::staysInsideTheScreen_data()
{
    QTest::addColumn<Qt::Corner>("corner");
    QTest::newRow("top left") << Qt::TopLeftCorner;
    QTest::newRow("top right") << Qt::TopRightCorner;
    QTest::newRow("bottom left") << Qt::BottomLeftCorner;
    QTest::newRow("bottom right") << Qt::BottomRightCorner;
}

// Centred on a small window in a corner of the screen, the dialog is pushed inside the screen's
// available area, frame and all.
void DialogFitTest::staysInsideTheScreen()
{
    QFETCH(Qt::Corner, corner);
    QQuickWindow application;
    const QRect available = application.screen()->availableGeometry();
    QRect placed(QPoint(), QSize(200, 150));
    switch (corner) {
    case Qt::TopLeftCorner:
        placed.moveTopLeft(available.topLeft());
        break;
    case Qt::TopRightCorner:
        placed.moveTopRight(available.topRight());
        break;
    case Qt::BottomLeftCorner:
        placed.moveBottomLeft(available.bottomLeft());
        break;
    case Qt::BottomRightCorner:
        placed.moveBottomRight(available.bottomRight());
        break;
    }
    application.setGeometry(placed);
    application.show();
    QVERIFY(QTest::qWaitForWindowExposed(&application));
    const std::unique_ptr<UpdatePrompt> prompt(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdateDialogs dialogs(prompt.get());
    UpdatePromptDriver driver(prompt.get());
    driver.showUpdateAvailable(QStringLiteral("2.0.0"), notes, false);
    QTRY_VERIFY(dialogs.window() && dialogs.window()->isExposed());
    QCOMPARE(dialogs.window()->transientParent(), &application);
    QVERIFY(settle(dialogs.window()));
    QVERIFY2(available.contains(dialogs.window()->frameGeometry()),
        qPrintable(
            QStringLiteral("%1 outside %2").arg(describe(dialogs.window()->frameGeometry()), describe(available))));

    // Another stage, of another size: still inside.
    driver.showDownloading(1024, 4096);
    QVERIFY(settle(dialogs.window()));
    QVERIFY2(
        available.contains(dialogs.window()->frameGeometry()), qPrintable(describe(dialogs.window()->frameGeometry())));
}

QTEST_MAIN(DialogFitTest)
#include "tst_dialogfit.moc"
