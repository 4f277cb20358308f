#include "color/ColorScheme.h"
#include "PromptQmlType.h"
#include "UpdateDialogs.h"
#include "UpdatePromptDriver.h"

#include <memory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTranslator>
#include <QtTest>

// When the facility's window appears, measured against the application's own window.
class UpdateDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void waitsForTheApplicationsFirstFrame();
    void appearsAtOnceWithoutAnApplicationWindow();
    void belongsToTheApplicationsWindow();
    void belongsToTheWindowTheApplicationNames();
    void drawsTheSchemeOfTheSeedColour_data();
    void drawsTheSchemeOfTheSeedColour();
    void isModalOnlyWhileItAsks();
    void mirrorsForARightToLeftLanguage();
    void speaksTheApplicationsLanguage_data();
    void speaksTheApplicationsLanguage();
    void tellsWhereAnotherProgramsUpdatesComeFrom_data();
    void tellsWhereAnotherProgramsUpdatesComeFrom();
};

// A binding loop leaves a size to the order in which bindings happen to run: none may come, in
// whichever style the process draws in (the Windows style's scroll view, say).
void UpdateDialogsTest::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop detected")));
}

// A check answered before the application has drawn anything (a fast server at start-up) must
// not put the dialog's engine and window in front of the application's first frame.
void UpdateDialogsTest::waitsForTheApplicationsFirstFrame()
{
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdatePrompt &prompt = *owned;
    UpdateDialogs dialogs(&prompt);
    QQuickWindow application;
    application.resize(200, 200);
    int framesDrawn = 0;
    connect(&application, &QQuickWindow::frameSwapped, this, [&] { ++framesDrawn; });
    application.show();

    // Called with no return to the event loop since show(), which is the case of a reply that
    // comes before the first frame. The window must still be missing right after the call;
    // QTRY_VERIFY then runs the event loop, and once the window exists at least one frame must
    // have been counted.
    UpdatePromptDriver(&prompt).showUpToDate(QStringLiteral("Solvane Demo 1.0.0 is the newest version."));
    QVERIFY(!dialogs.window());
    QTRY_VERIFY(dialogs.window());
    QVERIFY(framesDrawn > 0);
    QTRY_VERIFY(dialogs.window()->isVisible());
}

void UpdateDialogsTest::appearsAtOnceWithoutAnApplicationWindow()
{
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdatePrompt &prompt = *owned;
    UpdateDialogs dialogs(&prompt);
    UpdatePromptDriver(&prompt).showCheckFailed(QStringLiteral("The update server answered 404 Not Found."));
    // A plain QVERIFY, because with no application window to wait for, the dialog has to exist
    // when showCheckFailed returns. Becoming visible may take event processing, so that is polled.
    QVERIFY(dialogs.window());
    QTRY_VERIFY(dialogs.window()->isVisible());
}

// The dialog is transient for the application's window (not for Qt's hidden client leader) and
// appears centred on it, each time it shows. The windows lie inside the offscreen screen
// (800x800), where there is room to centre the dialog; a window in a corner is tst_dialogfit's.
void UpdateDialogsTest::belongsToTheApplicationsWindow()
{
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdatePrompt &prompt = *owned;
    UpdateDialogs dialogs(&prompt);
    QQuickWindow application;
    application.setGeometry(100, 80, 600, 500);
    application.show();
    QVERIFY(QTest::qWaitForWindowExposed(&application));
    UpdatePromptDriver(&prompt).showUpdateAvailable(QStringLiteral("2.0"), {}, false);
    QTRY_VERIFY(dialogs.window() && dialogs.window()->isVisible());
    QCOMPARE(dialogs.window()->transientParent(), &application);
    const QPoint offCentre = dialogs.window()->geometry().center() - application.geometry().center();
    QVERIFY2(
        offCentre.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

    // Moved meanwhile, the application gets its dialog over it again at the next offer.
    prompt.remindMeLater();
    QTRY_VERIFY(!dialogs.window()->isVisible());
    application.setPosition(50, 40);
    UpdatePromptDriver(&prompt).showUpdateAvailable(QStringLiteral("2.0"), {}, false);
    QTRY_VERIFY(dialogs.window()->isVisible());
    const QPoint movedOffCentre = dialogs.window()->geometry().center() - application.geometry().center();
    QVERIFY(movedOffCentre.manhattanLength() <= 4);
}

// With several windows, the application may name the one its dialogs belong to.
void UpdateDialogsTest::belongsToTheWindowTheApplicationNames()
{
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    QQuickWindow first;
    QQuickWindow named;
    first.setGeometry(0, 0, 400, 300);
    named.setGeometry(200, 250, 500, 400);
    first.show();
    named.show();
    QVERIFY(QTest::qWaitForWindowExposed(&named));
    UpdateDialogs dialogs(owned.get(), {}, &named);
    UpdatePromptDriver(owned.get()).showUpdateAvailable(QStringLiteral("2.0"), {}, false);
    QTRY_VERIFY(dialogs.window() && dialogs.window()->isVisible());
    QCOMPARE(dialogs.window()->transientParent(), &named);
    QVERIFY((dialogs.window()->geometry().center() - named.geometry().center()).manhattanLength() <= 4);
}

void UpdateDialogsTest::drawsTheSchemeOfTheSeedColour_data()
{
    QTest::addColumn<QColor>("seed");
    // The seed that the expected scheme is made from, kept apart from the one handed to the
    // dialogs; both rows use the same value for the two.
    QTest::addColumn<QColor>("schemeSeed");
    QTest::newRow("Solvane Demo's purple") << QColor(0xFF673AB7) << QColor(0xFF673AB7);
    QTest::newRow("an application's teal") << QColor(0xFF006A6A) << QColor(0xFF006A6A);
}

// An application that gives a seed colour asks for Material 3: the window's background is the
// scheme's surfaceContainerHigh, made from that seed.
void UpdateDialogsTest::drawsTheSchemeOfTheSeedColour()
{
    QFETCH(QColor, seed);
    QFETCH(QColor, schemeSeed);
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdatePrompt &prompt = *owned;
    UpdateDialogs dialogs(&prompt, seed);
    UpdatePromptDriver(&prompt).showCheckFailed(QStringLiteral("The update server answered 404 Not Found."));
    QVERIFY(dialogs.window());
    // Only the light scheme is compared, so the test relies on the dialog not choosing a dark one.
    // The colour is read as soon as the window exists, without waiting for a frame.
    const material::ColorScheme scheme = material::lightTonalSpotScheme(schemeSeed.rgba());
    QCOMPARE(dialogs.window()->color(), QColor::fromRgba(scheme.at("surfaceContainerHigh")));
}

namespace {
// Searches all descendants, not just direct children, and returns null when no item has that name.
QQuickItem *findItem(QQuickWindow *window, const char *objectName)
{
    return window->findChild<QQuickItem *>(QLatin1String(objectName));
}
} // namespace

// Only an offer asks something of the person; progress and outcomes leave the application usable.
void UpdateDialogsTest::isModalOnlyWhileItAsks()
{
    QQuickWindow application;
    application.resize(400, 300);
    application.show();
    QVERIFY(QTest::qWaitForWindowExposed(&application));
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdatePrompt &prompt = *owned;
    UpdateDialogs dialogs(&prompt);
    UpdatePromptDriver driver(&prompt);

    driver.showCheckFailed(QStringLiteral("The update server answered 404 Not Found."));
    QTRY_VERIFY(dialogs.window() && dialogs.window()->isVisible());
    QCOMPARE(dialogs.window()->modality(), Qt::NonModal);
    QCOMPARE(QGuiApplication::modalWindow(), nullptr);

    driver.showUpdateAvailable(QStringLiteral("2.0.0"), QString(), false);
    QCOMPARE(dialogs.window()->modality(), Qt::WindowModal);
    QVERIFY(dialogs.window()->isVisible());
    // Qt registers a window as modal when it is shown, so the property alone would not tell
    // whether a window that was already up now blocks anything; modalWindow() does.
    QCOMPARE(QGuiApplication::modalWindow(), dialogs.window());
    // A window-modal dialog blocks the windows it is transient for, so this parent decides which
    // window is blocked.
    QCOMPARE(dialogs.window()->transientParent(), &application);

    driver.showDownloading(1024, 4096);
    QCOMPARE(dialogs.window()->modality(), Qt::NonModal);
    QVERIFY(dialogs.window()->isVisible());
    QCOMPARE(QGuiApplication::modalWindow(), nullptr);
}

// A right-to-left language lays the dialog out mirrored: the buttons start at the left edge and
// run in the opposite order. Where the buttons do not fit one line (wider fonts, a narrower
// style), the row wraps them and the answer keeps the bottom corner: "after" is in reading order,
// line by line.
void UpdateDialogsTest::mirrorsForARightToLeftLanguage()
{
    struct Placement
    {
        bool installAfterSkip;
        bool installOnTheLeft;
        QString described;
    };
    const auto placement = [](Qt::LayoutDirection direction, QColor seed) {
        QGuiApplication::setLayoutDirection(direction);
        const std::unique_ptr<UpdatePrompt> owned(
            UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
        UpdateDialogs dialogs(owned.get(), seed);
        UpdatePromptDriver(owned.get()).showUpdateAvailable(QStringLiteral("2.0.0"), QString(), false);
        QQuickWindow *window = dialogs.window();
        QQuickItem *install = findItem(window, "installButton");
        QQuickItem *skip = findItem(window, "skipButton");
        // The row places its buttons when the window is first drawn.
        (void)QTest::qWaitForWindowExposed(window);
        (void)QTest::qWaitFor([&] { return install->position() != skip->position(); });
        const QPointF installAt = install->mapToScene({});
        const QPointF skipAt = skip->mapToScene({});
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        const bool rightToLeft = direction == Qt::RightToLeft;
        const bool sameLine = qFuzzyCompare(installAt.y() + install->height() / 2, skipAt.y() + skip->height() / 2);
        const bool after = sameLine ? (installAt.x() > skipAt.x()) != rightToLeft : installAt.y() > skipAt.y();
        return Placement { after, installAt.x() < window->width() / 2,
            QStringLiteral("%1: install at %2,%3, skip at %4,%5 in a window %6 wide")
                .arg(seed.isValid() ? seed.name() : QStringLiteral("Controls style"))
                .arg(installAt.x())
                .arg(installAt.y())
                .arg(skipAt.x())
                .arg(skipAt.y())
                .arg(window->width()) };
    };
    for (const QColor &seed : { QColor(), QColor(0xFF673AB7) }) {
        const Placement leftToRight = placement(Qt::LeftToRight, seed);
        QVERIFY2(leftToRight.installAfterSkip && !leftToRight.installOnTheLeft, qPrintable(leftToRight.described));
        const Placement rightToLeft = placement(Qt::RightToLeft, seed);
        QVERIFY2(rightToLeft.installAfterSkip && rightToLeft.installOnTheLeft, qPrintable(rightToLeft.described));
    }
}

void UpdateDialogsTest::speaksTheApplicationsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QColor>("seed");
    // title, headline, message, install, later, the offer's size, the download's progress
    QTest::addColumn<QStringList>("expected");
    // The test reads the entries by index, so their order is fixed. The offer's 23,400,000 bytes
    // are 22.3 MiB, written as 22; 1.5 of 4 MiB is 37.5 percent, written as 37.
    const QStringList german { QStringLiteral("Softwareaktualisierung"),
        QStringLiteral("Eine neue Version von Solvane Demo ist verfügbar"),
        QStringLiteral("Solvane Demo 2.0.0 ist verfügbar; Sie haben 1.0.0."), QStringLiteral("Update installieren"),
        QStringLiteral("Später erinnern"), QStringLiteral("Download: 22 MiB."),
        QStringLiteral("1,5 MiB von 4,0 MiB (37 %)") };
    const QStringList portuguese { QStringLiteral("Atualização de software"),
        QStringLiteral("Uma nova versão do Solvane Demo está disponível"),
        QStringLiteral("Solvane Demo 2.0.0 está disponível; você tem a versão 1.0.0."),
        QStringLiteral("Instalar atualização"), QStringLiteral("Lembrar mais tarde"),
        QStringLiteral("Download: 22 MiB."), QStringLiteral("1,5 MiB de 4,0 MiB (37%)") };
    QTest::newRow("German, the application's Controls style") << QStringLiteral("de") << QColor() << german;
    QTest::newRow("German, Material 3") << QStringLiteral("de") << QColor(0xFF673AB7) << german;
    QTest::newRow("Brazilian Portuguese, the application's Controls style")
        << QStringLiteral("pt_BR") << QColor() << portuguese;
    QTest::newRow("Brazilian Portuguese, Material 3") << QStringLiteral("pt_BR") << QColor(0xFF673AB7) << portuguese;
}

// The dialog in the library's shipped German and Portuguese: its title, texts and buttons, and the
// download's size written as the language writes numbers.
void UpdateDialogsTest::speaksTheApplicationsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QColor, seed);
    QFETCH(QStringList, expected);
    QTranslator translation;
    QVERIFY(
        translation.load(QStringLiteral("solvane_updates_%1.qm").arg(language), QStringLiteral(TRANSLATIONS_FOLDER)));
    QVERIFY(QCoreApplication::installTranslator(&translation));
    // A default-constructed QLocale is a copy of the current default, taken here before the next
    // line replaces it.
    const QLocale defaultLocale;
    // The translator supplies the words; the locale is set for the way numbers are written, such
    // as the comma in 1,5.
    QLocale::setDefault(QLocale(language));
    // Runs on every way out from here, a failed check included, so the language does not carry
    // over into later rows. It is declared after the translator, which is therefore still alive
    // when it is removed, and before the prompt and the dialogs, which are gone by then.
    const auto restore = qScopeGuard([&] {
        QCoreApplication::removeTranslator(&translation);
        QLocale::setDefault(defaultLocale);
    });

    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdateDialogs dialogs(owned.get(), seed);
    UpdatePromptDriver driver(owned.get());
    // Set before the offer is shown, because the offer's message has to state the size.
    driver.setDownloadSize(23'400'000);
    driver.showUpdateAvailable(QStringLiteral("2.0.0"), QString(), false);
    QQuickWindow *window = dialogs.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A missing item gives an empty string, so the comparisons below fail instead of dereferencing
    // null.
    const auto text = [window](const char *objectName) {
        QQuickItem *item = findItem(window, objectName);
        return item ? item->property("text").toString() : QString();
    };
    QCOMPARE(window->title(), expected.at(0));
    QCOMPARE(text("updateHeadline"), expected.at(1));
    QVERIFY2(text("updateMessage").startsWith(expected.at(2)), qPrintable(text("updateMessage")));
    QVERIFY2(text("updateMessage").contains(expected.at(5)), qPrintable(text("updateMessage")));
    QCOMPARE(text("installButton"), expected.at(3));
    QCOMPARE(text("laterButton"), expected.at(4));
    // Drawn whole: the longer words still fit the window.
    const QImage picture = window->grabWindow();
    QVERIFY(!picture.isNull());
    QQuickItem *install = findItem(window, "installButton");
    // This is the button's right edge in window coordinates. The button is known to exist, since
    // its text was compared above and a missing item would have failed there.
    QVERIFY(install->mapToScene({ install->width(), 0 }).x() <= window->width());

    // 3 * 512 * 1024 is 1,572,864 bytes, or 1.5 MiB, out of 4 MiB. The progress is expected in the
    // same item that held the offer's message.
    driver.showDownloading(3 * 512 * 1024, 4 * 1024 * 1024);
    QCOMPARE(text("updateMessage"), expected.at(6));
}

void UpdateDialogsTest::tellsWhereAnotherProgramsUpdatesComeFrom_data()
{
    QTest::addColumn<QColor>("seed");
    QTest::newRow("the application's Controls style") << QColor();
    QTest::newRow("Material 3") << QColor(0xFF673AB7);
}

// A version that Flatpak, Snap or the system's packages install: told of, with where it comes
// from, and nothing to press but "later".
void UpdateDialogsTest::tellsWhereAnotherProgramsUpdatesComeFrom()
{
    QFETCH(QColor, seed);
    const std::unique_ptr<UpdatePrompt> owned(
        UpdatePromptDriver::make(QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0")));
    UpdateDialogs dialogs(owned.get(), seed);
    // Handed over as a finished sentence and expected unaltered at the end of the message.
    const QString whereFrom = QStringLiteral("Solvane Demo is a Snap: its updates come through Snap.");
    UpdatePromptDriver(owned.get()).showManagedUpdateAvailable(QStringLiteral("2.0.0"), QString(), false, whereFrom);
    QQuickWindow *window = dialogs.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *message = findItem(window, "updateMessage");
    QVERIFY(message);
    QVERIFY2(
        message->property("text").toString().endsWith(whereFrom), qPrintable(message->property("text").toString()));
    for (const char *offer : { "installButton", "installOnQuitButton", "downloadPageButton" }) {
        QQuickItem *button = findItem(window, offer);
        // A button may be absent or hidden; isVisible() is also false for an item inside a hidden
        // parent. The button's name doubles as the failure text.
        QVERIFY2(!button || !button->isVisible(), offer);
    }
    QQuickItem *later = findItem(window, "laterButton");
    QVERIFY(later && later->isVisible());
}

QTEST_MAIN(UpdateDialogsTest)
#include "tst_updatedialogs.moc"
