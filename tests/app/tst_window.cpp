#include "color/ColorScheme.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QTest>

// Starts the built application on a virtual X screen and looks at its window as a person would:
// by its title in the window list and by a screenshot taken by the X server.
class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheTitledWindowWithTheAppBar();
    void cleanup();

private:
    static QString xdotool(const QStringList &arguments);
    // The id of the first visible window with exactly this title, or empty once the deadline passes.
    static QString waitForWindow(const QString &title, const QDeadlineTimer &deadline);
    QProcess m_app;
};

QString WindowTest::xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString WindowTest::waitForWindow(const QString &title, const QDeadlineTimer &deadline)
{
    const QStringList search { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
        QLatin1Char('^') + title + QLatin1Char('$') };
    QString id;
    while (id.isEmpty() && !deadline.hasExpired()) {
        id = xdotool(search).section(QLatin1Char('\n'), 0, 0);
        if (id.isEmpty())
            QTest::qWait(200);
    }
    return id;
}

void WindowTest::cleanup()
{
    m_app.terminate();
    if (!m_app.waitForFinished(5000))
        m_app.kill();
}

void WindowTest::showsTheTitledWindowWithTheAppBar()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    m_app.setProcessEnvironment(environment);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    // The bundle test starts the application elsewhere (in a Debian without Qt) through a launcher.
    m_app.start(qEnvironmentVariable("SOLVANE_APP_LAUNCHER", QStringLiteral(APP_EXECUTABLE)), {});
    QVERIFY2(m_app.waitForStarted(), qPrintable(m_app.errorString()));

    const QDeadlineTimer deadline(30000);
    const QString windowId = waitForWindow(QStringLiteral("Solvane Demo"), deadline);
    QVERIFY2(!windowId.isEmpty(), "no visible window titled \"Solvane Demo\" appeared");
    QCOMPARE(xdotool({ QStringLiteral("getwindowname"), windowId }), QStringLiteral("Solvane Demo"));
    // Its icon, as task bars and window switchers read it from the window.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-id"), windowId, QStringLiteral("_NET_WM_ICON") });
    QVERIFY(xprop.waitForFinished(10000));
    const QString icon = QString::fromUtf8(xprop.readAllStandardOutput());
    QVERIFY2(icon.contains(QStringLiteral("Icon (48 x 48)")) && icon.contains(QStringLiteral("Icon (128 x 128)")),
        qPrintable(QStringLiteral("the window carries no icon: ") + icon.left(200)));

    // The update facility's own window comes up too (with no feed served here, to say the check
    // failed); with no window manager it would sit over the page, so it is moved aside.
    const QString dialogId = waitForWindow(QStringLiteral("Software Update"), deadline);
    QVERIFY2(!dialogId.isEmpty(), "the update facility's window did not appear");
    xdotool({ QStringLiteral("windowmove"), dialogId, QStringLiteral("700"), QStringLiteral("0") });

    // The first frames may still be on their way; the app bar's colour is what settles.
    const QColor inversePrimary = QColor::fromRgba(material::lightTonalSpotScheme(0xFF673AB7).at("inversePrimary"));
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = QGuiApplication::primaryScreen()->grabWindow(windowId.toULongLong()).toImage(),
                                 !shot.isNull() && shot.pixelColor(8, 8) == inversePrimary),
        15000);
    shot.save(QStringLiteral("window.png"));
    // The app bar spans the window's width along its top, above the surface-coloured body.
    QCOMPARE(shot.pixelColor(shot.width() - 8, 8), inversePrimary);
    QCOMPARE(shot.pixelColor(shot.width() / 2, 60), inversePrimary);
    QVERIFY(shot.pixelColor(8, 80) != inversePrimary);

    // The button's icon is the "+" glyph of the Material icon font, about as wide as it is tall,
    // not the word "add" that a missing icon font leaves behind.
    const QRect button(shot.width() - 16 - 56, shot.height() - 16 - 56, 56, 56);
    QRect ink;
    for (int y = button.top(); y <= button.bottom(); ++y) {
        for (int x = button.left(); x <= button.right(); ++x) {
            if (shot.pixelColor(x, y).lightness() < 110)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(ink.width() >= 8 && ink.height() >= 8, "the button shows no icon");
    QVERIFY2(ink.width() < ink.height() * 1.4,
        qPrintable(QStringLiteral("the icon is %1 × %2 px: text, not the + glyph").arg(ink.width()).arg(ink.height())));
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
