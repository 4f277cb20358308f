/*
 * Installs the built program into a temporary folder, packs that folder with the next executable
 * as a signed archive, and lets an UpdateEngine inside the test process replace the installed
 * files. One test body serves each data row and branches on the button pressed and the transport.
 * The archive has to exist before the feed, which carries its length and signature, and the feed
 * has to be published before the engine checks. Besides the engine's events, the results are read
 * from the installed files, /proc and nginx's request list.
 */
#include "AwaitTask.h"
#include "LoopbackHttpServer.h"
#include "ReleaseFixture.h"
#include "TlsWebServer.h"
#include "UpdateEngine.h"

#include <csignal>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be imported by name, or the linker may drop it and its
// types would be missing at run time.
Q_IMPORT_QML_PLUGIN(Solvane_Updates_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Solvane_MaterialPlugin)

// The whole way: the application installed into a folder, a signed newer build served on
// loopback, "Install Update" pressed in the facility's dialog, and the newer build found in the
// folder and running.
class UpdateEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test by the _data suffix and runs the test once for each row.
    void installsTheNewerBuildThroughTheDialog_data();
    void installsTheNewerBuildThroughTheDialog();
    void cleanup();

private:
    // Compares the /proc/<pid>/exe links with the executable's path and returns the first matching
    // pid, or 0 when none matches.
    static qint64 processRunning(const QString &executable);
    // A member rather than a local, so that cleanup() can still find the process after a failed
    // check has returned early from the test.
    QString m_program;
};

void UpdateEndToEndTest::installsTheNewerBuildThroughTheDialog_data()
{
    // The object name of the button, which findChild looks up in the dialog.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("overTls"); // from nginx over https, as users fetch it
    QTest::newRow("Install Update: installed and relaunched now") << "installButton" << false;
    QTest::newRow("Install on Quit: installed when the application quits, run at the next start")
        << "installOnQuitButton" << false;
    QTest::newRow("Install Update, from nginx over https") << "installButton" << true;
}

void UpdateEndToEndTest::cleanup()
{
    // The relaunched version must not outlive the test, whatever happened.
    if (const qint64 pid = m_program.isEmpty() ? 0 : processRunning(m_program))
        ::kill(pid_t(pid), SIGKILL);
}

qint64 UpdateEndToEndTest::processRunning(const QString &executable)
{
    // The kernel's exe link has symbolic links resolved, so the wanted path needs the same, or a
    // temporary folder reached through a link would not match.
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted)
            return pid.toLongLong();
    }
    return 0;
}

void UpdateEndToEndTest::installsTheNewerBuildThroughTheDialog()
{
    QFETCH(QString, button);
    QFETCH(bool, overTls);
    const bool onQuit = button == u"installOnQuitButton";
    QTemporaryDir folder;
    const QString prefix = folder.filePath(QStringLiteral("solvane-demo"));
    m_program = QDir(prefix).filePath(QStringLiteral("solvane-demo"));
    // The program and its manifest: the bundle's libraries are the system's here, and would only
    // make the archive larger.
    for (const char *component : { "application", "manifest" }) {
        QProcess install;
        install.start(QStringLiteral("cmake"),
            { QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), prefix,
                QStringLiteral("--component"), QLatin1String(component) });
        QVERIFY(install.waitForFinished(60000));
        QCOMPARE(install.exitCode(), 0);
    }

    // The newer build: the installed folder with the next program and its version.
    QList<ArchiveEntry> entries;
    QDirIterator files(prefix, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString name = QDir(prefix).relativeFilePath(path);
        QFile file(name == u"solvane-demo" ? QStringLiteral(NEXT_EXECUTABLE) : path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray content = file.readAll();
        // The quotes are part of the match, so a version 1.0 would be replaced in "1.0" but not
        // inside "1.0.1".
        if (name == u"solvane-manifest.json")
            content.replace("\"" CURRENT_VERSION "\"", "\"" NEXT_VERSION "\"");
        // The program needs its execute bits in the archive, because the unpacked file is started
        // later.
        entries.append(
            { name, content, ArchiveEntry::File, {}, name == u"solvane-demo" ? mode_t(0755) : mode_t(0644) });
    }
    const QByteArray archive = makeTarGz(entries);
    // A new key for each run: it signs both the archive and the feed, and the engine is given its
    // public half.
    const SigningKey key = SigningKey::generate();

    // Served from a folder, by nginx over https or by the loopback server over http.
    QTemporaryDir served;
    // Returns nothing because QVERIFY leaves a failing function with a plain return.
    const auto publish = [&served](const QString &path, const QByteArray &content) {
        QVERIFY(QDir().mkpath(QFileInfo(served.filePath(path)).absolutePath()));
        QFile file(served.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    };
    // Declared before nginx, which is given a pointer to it; locals are destroyed in reverse
    // order, so the authority outlives the server.
    const TestAuthority authority;
    if (overTls)
        authority.trustInThisProcess();
    std::unique_ptr<TlsWebServer> nginx;
    LoopbackHttpServer server;
    if (overTls)
        nginx = std::make_unique<TlsWebServer>(TlsWebServer::Options { served.path(), &authority });
    // Both servers offer the same paths, so the rest of the test need not know which one is in
    // use.
    const auto url = [&](const QString &path) { return nginx ? nginx->url(path) : server.url(path); };
    const QString archivePath = QStringLiteral("/dist/solvane-demo-next.tar.gz");
    // mid(1) drops the leading slash, as QTemporaryDir::filePath accepts only relative names:
    // "/dist/a" becomes "dist/a".
    publish(archivePath.mid(1), archive);
    server.serve(archivePath, { .body = archive, .contentType = "application/gzip" });
    // The raw string is closed around NEXT_VERSION so that the preprocessor expands it. Length and
    // signature are taken from the very bytes served, so the archive must not change after this.
    const QByteArray feed = R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>
<item><title>Next</title><upd:version>)" NEXT_VERSION R"(</upd:version><description>Newer</description>
<enclosure url=")"
        + url(archivePath).toEncoded() + "\" length=\"" + QByteArray::number(archive.size()) + "\" upd:edSignature=\""
        + key.signBase64(archive) + "\"/></item></channel></rss>";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray signedFeed = signFeed(feed, { key }, now, now.addDays(14));
    publish(QStringLiteral("dist/appcast.xml"), signedFeed);
    server.serve(QStringLiteral("/dist/appcast.xml"), { .body = signedFeed });
    SystemClock clock;
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    bool quitAsked = false;
    UpdateEngine::Options options { QStringLiteral("Solvane Demo"), QStringLiteral(CURRENT_VERSION) };
    options.installFolder = prefix;
    options.cacheFolder = folder.filePath(QStringLiteral("cache"));
    options.publicKey = key.publicKeyBase64;
    // Only records the request, since a real quit would end the test process before the results
    // are checked.
    options.quitApplication = [&quitAsked] { quitAsked = true; };
    UpdateEngine facility(clock, settings, options);
    // Attached before the check starts, so that no event is missed.
    QSignalSpy events(&facility, &UpdateEngine::updateEvent);
    facility.setFeedAddress(url(QStringLiteral("/dist/appcast.xml")));
    facility.checkNow(false);
    QTRY_COMPARE(facility.prompt()->stage(), UpdatePrompt::UpdateAvailable);

    QQuickWindow *window = nullptr;
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        if (candidate->title() == u"Software Update")
            window = qobject_cast<QQuickWindow *>(candidate);
    }
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *installButton = window->findChild<QQuickItem *>(button);
    QVERIFY(installButton && installButton->isVisible());
    // mouseClick takes window coordinates, so the button's centre is mapped to the scene: a 100 by
    // 40 button at (200, 300) is clicked at (250, 320).
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
        installButton->mapToScene({ installButton->width() / 2, installButton->height() / 2 }).toPoint());

    if (onQuit) {
        QTRY_COMPARE_WITH_TIMEOUT(facility.stagedVersion(), QStringLiteral(NEXT_VERSION), 30000);
        QVERIFY(!window->isVisible());
        QFile untouched(m_program), newer(QStringLiteral(NEXT_EXECUTABLE));
        QVERIFY(untouched.open(QIODevice::ReadOnly) && newer.open(QIODevice::ReadOnly));
        QVERIFY2(untouched.readAll() != newer.readAll(), "nothing is installed before the quit");
        // The application quits: its windows are gone, then the staged build is swapped in.
        QVERIFY(facility.installStagedUpdate());
        QVERIFY(!quitAsked); // it was quitting anyway; nothing is relaunched
        // The user's next start.
        QVERIFY(QProcess::startDetached(m_program, {}, prefix));
    } else {
        // The installed files are compared below without further waiting, so they must be in place
        // by the time the quit is requested.
        QTRY_VERIFY_WITH_TIMEOUT(quitAsked, 30000);
    }
    QStringList names;
    for (const QList<QVariant> &event : events)
        names.append(event.constFirst().toString());
    // Drops whatever came before the download finished, then requires exactly these two events, so
    // an extra or repeated one fails. If the download event never came, indexOf gives -1, mid
    // returns the whole list and the comparison fails as well.
    QCOMPARE(names.mid(names.indexOf(QStringLiteral("update-downloaded"))),
        (QStringList { QStringLiteral("update-downloaded"), QStringLiteral("before-quit-for-update") }));

    const QString program = m_program;
    QFile installed(program), next(QStringLiteral(NEXT_EXECUTABLE));
    QVERIFY(installed.open(QIODevice::ReadOnly) && next.open(QIODevice::ReadOnly));
    QVERIFY2(installed.readAll() == next.readAll(), "the folder should now hold the newer build");
    QFile manifest(QDir(prefix).filePath(QStringLiteral("solvane-manifest.json")));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    QVERIFY(manifest.readAll().contains("\"" NEXT_VERSION "\""));

    qint64 relaunched = 0;
    // The assignment inside the condition keeps the pid of the successful attempt for the kill
    // below.
    QTRY_VERIFY_WITH_TIMEOUT((relaunched = processRunning(program)) != 0, 15000);
    ::kill(pid_t(relaunched), SIGTERM);
    if (nginx) {
        QStringList fetched;
        for (const TlsWebServer::Request &request : nginx->requests())
            fetched.append(QStringLiteral("%1 %2").arg(request.path).arg(request.status));
        // Exact equality means one request for each file, feed first: a retry or a redirect would
        // show up as an additional entry.
        QCOMPARE(fetched, (QStringList { "/dist/appcast.xml 200", "/dist/solvane-demo-next.tar.gz 200" }));
    }
}

QTEST_MAIN(UpdateEndToEndTest)
#include "tst_update_end_to_end.moc"
