#include "color/ColorScheme.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Starts the application through a launcher (the bundle inside a Debian, with the compositor's
// socket) and looks at it as the compositor sees it: its own Wayland requests (WAYLAND_DEBUG=client,
// written by the launcher to SOLVANE_APP_LOG), the libraries its process maps, and a screenshot
// taken by weston's screenshooter from the compositor this test is given (WAYLAND_DISPLAY).
class WaylandWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void showsThePageAndTheUpdateDialogAsWaylandWindows();
    void cleanup();

private:
    QProcess m_launcher;
};

namespace {

// The toplevels the program made, by its own requests: each one's last title and parent (libwayland
// 1.21 names objects interface@id, later ones interface#id).
struct Toplevels
{
    QMap<QString, QString> titles;
    QMap<QString, QString> parents;
    QMap<QString, QString> appIds;

    QString named(const QString &title) const { return titles.key(title); }
};

Toplevels readToplevels(const QString &logPath)
{
    static const QRegularExpression title(QStringLiteral(R"re(-> (xdg_toplevel[@#]\d+)\.set_title\("(.*)"\))re"));
    static const QRegularExpression parent(QStringLiteral(R"re(-> (xdg_toplevel[@#]\d+)\.set_parent\((\S*)\))re"));
    static const QRegularExpression appId(QStringLiteral(R"re(-> (xdg_toplevel[@#]\d+)\.set_app_id\("(.*)"\))re"));
    Toplevels toplevels;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return toplevels;
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine());
        if (const auto titleMatch = title.match(line); titleMatch.hasMatch())
            toplevels.titles.insert(titleMatch.captured(1), titleMatch.captured(2));
        else if (const auto parentMatch = parent.match(line); parentMatch.hasMatch())
            toplevels.parents.insert(parentMatch.captured(1), parentMatch.captured(2));
        else if (const auto appIdMatch = appId.match(line); appIdMatch.hasMatch())
            toplevels.appIds.insert(appIdMatch.captured(1), appIdMatch.captured(2));
    }
    return toplevels;
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// A screenshot of the compositor's output, or a null image.
QImage screenshot()
{
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    shooter.setProcessChannelMode(QProcess::ForwardedChannels);
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
        return {};
    const QStringList shots = QDir(folder.path()).entryList({ QStringLiteral("*.png") }, QDir::Files);
    return shots.isEmpty() ? QImage() : QImage(folder.filePath(shots.constFirst()));
}

qsizetype countPixels(const QImage &image, const QColor &colour)
{
    const QRgb wanted = colour.rgb();
    qsizetype count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += (line[x] & 0xFFFFFF) == (wanted & 0xFFFFFF);
    }
    return count;
}

} // namespace

void WaylandWindowTest::cleanup()
{
    m_launcher.terminate();
    if (!m_launcher.waitForFinished(5000))
        m_launcher.kill();
}

void WaylandWindowTest::showsThePageAndTheUpdateDialogAsWaylandWindows()
{
    const QString launcher = qEnvironmentVariable("SOLVANE_APP_LAUNCHER");
    const QString logPath = qEnvironmentVariable("SOLVANE_APP_LOG");
    const QString pidPath = qEnvironmentVariable("SOLVANE_APP_PID_FILE");
    QVERIFY2(!launcher.isEmpty() && !logPath.isEmpty() && !pidPath.isEmpty(),
        "set SOLVANE_APP_LAUNCHER, SOLVANE_APP_LOG and SOLVANE_APP_PID_FILE (bundle_on_wayland.sh does)");
    m_launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    m_launcher.start(launcher, {});
    QVERIFY2(m_launcher.waitForStarted(), qPrintable(m_launcher.errorString()));

    // Both windows as the program asked the compositor for them: the page, and the update dialog
    // as its child (xdg_toplevel.set_parent), which keeps the dialog over the page and lets the
    // desktop move and minimise them together.
    const QString page = QStringLiteral("Solvane Demo");
    const QString dialog = QStringLiteral("Software Update");
    Toplevels toplevels;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (toplevels = readToplevels(logPath), !toplevels.named(page).isEmpty() && !toplevels.named(dialog).isEmpty()),
        qPrintable(QStringLiteral("the program made no Wayland toplevels titled \"%1\" and \"%2\" (see %3)")
                       .arg(page, dialog, logPath)),
        30000);
    QCOMPARE(toplevels.parents.value(toplevels.named(dialog)), toplevels.named(page));
    // Wayland has no window icon: the compositor takes the icon and name from the desktop entry
    // its app_id names (packaging/solvane-demo.desktop).
    QCOMPARE(toplevels.appIds.value(toplevels.named(page)), QStringLiteral("solvane-demo"));
    QCOMPARE(toplevels.appIds.value(toplevels.named(dialog)), QStringLiteral("solvane-demo"));

    // Its process runs on the bundle's Wayland plugin and has not loaded the X11 one.
    const QString pid = readFile(pidPath);
    QVERIFY2(!pid.isEmpty(), "the launcher wrote no process id");
    const QString maps = readFile(QStringLiteral("/proc/%1/maps").arg(pid));
    QVERIFY2(maps.contains(QLatin1String("/opt/solvane-demo/plugins/platforms/libqwayland-")),
        "the program has not loaded the bundle's Wayland platform plugin");
    QVERIFY2(maps.contains(QLatin1String("/opt/solvane-demo/lib/libQt6WaylandClient.so")),
        "the program does not run on the bundle's Qt Wayland client library");
    QVERIFY2(!maps.contains(QLatin1String("libqxcb")), "the program has loaded the X11 platform plugin too");

    // What the compositor shows: the page (its surface, its app bar) and the dialog (its
    // surface) with its filled "Install Update" button, once both have drawn their first frames.
    const auto scheme = material::lightTonalSpotScheme(0xFF673AB7);
    const auto role = [&scheme](const char *name) { return QColor::fromRgba(scheme.at(name)); };
    QImage shot;
    qsizetype pagePixels = 0, dialogPixels = 0, buttonPixels = 0;
    const QDeadlineTimer deadline(20000);
    do {
        QTest::qWait(500);
        shot = screenshot();
        pagePixels = countPixels(shot, role("surface")) + countPixels(shot, role("inversePrimary"));
        dialogPixels = countPixels(shot, role("surfaceContainerHigh"));
        buttonPixels = countPixels(shot, role("primary"));
    } while ((pagePixels < 30000 || dialogPixels < 60000 || buttonPixels < 2000) && !deadline.hasExpired());
    QVERIFY2(!shot.isNull(), "weston-screenshooter took no screenshot (does the compositor run with --debug?)");
    const QString saved = qEnvironmentVariable("SOLVANE_SCREENSHOT", QStringLiteral("wayland-window.png"));
    shot.save(saved);
    qInfo("screenshot %s: page %lld px, dialog %lld px, its button %lld px", qPrintable(saved),
        static_cast<long long>(pagePixels), static_cast<long long>(dialogPixels), static_cast<long long>(buttonPixels));
    QVERIFY2(pagePixels >= 30000, "the screenshot shows no page");
    QVERIFY2(dialogPixels >= 60000, "the screenshot shows no update dialog");
    QVERIFY2(buttonPixels >= 2000, "the update dialog offers no update (no filled button)");
}

QTEST_MAIN(WaylandWindowTest)
#include "tst_wayland_window.moc"
