/*
 * Installs generated, signed releases from a loopback server into a temporary application folder,
 * and checks which version is there afterwards and what is left beside it. init() writes version
 * 1.0.0 and records its digest; each test builds a Release, describes it with offer(), and runs
 * Installer either in this process or through the install_probe program. The probe serves where
 * the install must be killed, stopped, traced or run as another user. Several tests change owners,
 * mount images or call setpriv, which takes root.
 */
#include "AwaitTask.h"
#include "CuttingRelay.h"
#include "DeltaArchive.h"
#include "Installer.h"
#include "LoopbackHttpServer.h"
#include "ReleaseFixture.h"
#include "Sha256.h"
#include "UpdateException.h"
#include "WorkFolder.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What stands where this user's own folder for lock files goes, in the user's cache folder.
enum class OwnLockFolder { NoCacheFolder, Missing, Private, Link, AnotherUsers, OpenToOthers };
} // namespace
// Lets the enum be the type of a test data column, which QTest stores and fetches through the
// meta-type system.
Q_DECLARE_METATYPE(OwnLockFolder)

// Installing a release into an application folder: real archives, real signatures, a real
// server. Whatever goes wrong, the installed folder stays byte-identical and runnable, and
// nothing is left beside it.
class InstallerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void installsAndReplacesTheFolder();
    void installsADownloadThatDroppedAndStartedAgain();
    void faultsLeaveTheInstalledVersion_data();
    void faultsLeaveTheInstalledVersion();
    void refusesFoldersItDoesNotOwn_data();
    void refusesFoldersItDoesNotOwn();
    void cancelledDownloadLeavesNothing();
    void killedAtAnyStepLeavesARunnableVersion_data();
    void killedAtAnyStepLeavesARunnableVersion();
    void unwritableFolderIsRefused();
    void cleanUpRemovesOnlyItsOwnAbandonedFolders();
    void cleanUpRemovesPathsPastTheSystemLimit();
    void aSecondInstanceLeavesALiveInstallAlone();
    void theLockHoldsAfterTheSwap();
    void anotherUserCannotHoldInstallsBack();
    void anotherUserCannotTakeTheLocksName_data();
    void anotherUserCannotTakeTheLocksName();
    void writesReachTheDiskBeforeTheSwapAndTheSwapBeforeTheRemoval_data();
    void writesReachTheDiskBeforeTheSwapAndTheSwapBeforeTheRemoval();
    void aPowerCutLeavesOneWholeVersion_data();
    void aPowerCutLeavesOneWholeVersion();
    void asAUserWithoutPrivileges_data();
    void asAUserWithoutPrivileges();
    void prefersADeltaAndFallsBackToTheArchive_data();
    void prefersADeltaAndFallsBackToTheArchive();
    void refusesAVersionThatIsNotNewer_data();
    void refusesAVersionThatIsNotNewer();
    void installsWhatWasStagedOnlyWhenAsked_data();
    void installsWhatWasStagedOnlyWhenAsked();

private:
    // What the server hands out and what the feed says about it. They are kept apart so that a
    // test can falsify the signature, the length or the content while the other two stay true.
    struct Release
    {
        QByteArray archive;
        QByteArray signature;
        qint64 length;
    };
    Release release(const QList<ArchiveEntry> &entries, const SigningKey &key) const;
    // Version 1.1.0 as a feed would offer it, downloaded from /app.tar.gz on the server.
    static AppcastItem offer(const LoopbackHttpServer &server, const Release &release);
    // The work folders beside the application's folder, by name and in sorted order.
    QStringList leftovers() const;
    void expectUntouched() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    // The application's folder. Its parent is the test's own temporary folder, where the installer
    // puts its work folders, so they can be listed without meeting those of anything else.
    QString m_root;
    // Digest of version 1.0.0 as init() wrote it. A test that changes the installed folder itself
    // has to take a digest of its own.
    QByteArray m_installedDigest;
    SigningKey m_key;
    QNetworkAccessManager m_network;
};

// Runs before each test function and before each data row, so no row sees what an earlier one
// installed.
void InstallerTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // QTemporaryDir makes its folder 0700. The hex digits are Qt's owner, user, group and other
    // permissions, so 0x7755 stands for 0755: the processes run as user 65534 can then reach the
    // application's folder and read it, but not add to its parent.
    QFile::setPermissions(m_folder->path(), QFile::Permissions(0x7755));
    m_root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(m_root, applicationFolder(QStringLiteral("1.0.0")));
    m_installedDigest = folderDigest(m_root);
    // With a new key pair for each test, a signature made by any other generated key has to fail.
    m_key = SigningKey::generate();
}

// Signs the packed bytes, the same ones the server sends, and not the files inside them.
InstallerTest::Release InstallerTest::release(const QList<ArchiveEntry> &entries, const SigningKey &key) const
{
    const QByteArray archive = makeTarGz(entries);
    return { archive, key.signBase64(archive), archive.size() };
}

// Gives a truthful offer. The tests that need a false one change the item afterwards.
AppcastItem InstallerTest::offer(const LoopbackHttpServer &server, const Release &release)
{
    AppcastItem item;
    item.version = QStringLiteral("1.1.0");
    item.enclosureUrl = server.url(QStringLiteral("/app.tar.gz"));
    item.enclosureLength = release.length;
    item.edSignature = QString::fromLatin1(release.signature);
    return item;
}

// Hidden entries are asked for because the names begin with a dot. The filter matches part of a
// name, so entries that merely resemble a work folder are listed as well; the clean-up test relies
// on that to see them survive.
QStringList InstallerTest::leftovers() const
{
    return QDir(m_folder->path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QStringLiteral(".solvane-demo.update-"));
}

// A failed comparison returns from this helper and not from the test, which still ends as failed.
// Running the program shows that the folder works as well as matches.
void InstallerTest::expectUntouched() const
{
    QCOMPARE(folderDigest(m_root), m_installedDigest);
    QCOMPARE(runProgram(QDir(m_root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.0.0"));
    QCOMPARE(leftovers(), QStringList());
}

void InstallerTest::installsAndReplacesTheFolder()
{
    LoopbackHttpServer server;
    QList<ArchiveEntry> entries = applicationFolder(QStringLiteral("1.1.0"));
    // A file that 1.0.0 lacks, to show that the folder was replaced as a whole and not just its
    // program.
    entries.append({ QStringLiteral("share/new-in-1.1.txt"), "new" });
    const Release next = release(entries, m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive, .contentType = "application/gzip" });

    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    QList<Installer::Step> steps;
    // The signal comes while install() runs, so the connection has to be there before the call.
    connect(&installer, &Installer::stepReached, this, [&steps](Installer::Step step) { steps.append(step); });
    const AppcastItem item = offer(server, next);
    const QString executable = awaitTask(installer.install(item));

    // The installer answers with the path inside the canonical folder. Where the temporary folder
    // is reached through a link, a path built from m_root alone would be a different text for the
    // same file.
    QCOMPARE(executable, QDir(QFileInfo(m_root).canonicalFilePath()).filePath(QStringLiteral("solvane-demo")));
    QCOMPARE(runProgram(executable), QStringLiteral("solvane-demo 1.1.0"));
    QVERIFY(QFile::exists(QDir(m_root).filePath(QStringLiteral("share/new-in-1.1.txt"))));
    QCOMPARE(leftovers(), QStringList());
    // The steps that the kill test lists by name, each reported once: Downloading, Verifying,
    // Unpacking, Checking, Swapping and CleaningUp.
    QCOMPARE(steps.size(), 6);
}

// The signature is checked as the bytes are stored: a download that drops half-way and is read
// again from the start (this server names no validator to resume on) is checked over the second
// answer alone, and installs.
void InstallerTest::installsADownloadThatDroppedAndStartedAgain()
{
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive, .contentType = "application/gzip" });
    AppcastItem item = offer(server, next);
    // The relay stands between the installer and the server and is set to half the archive's size.
    // Changing the port alone leaves path, length and signature as offered, so the download
    // differs in the break and nothing else.
    CuttingRelay relay(quint16(item.enclosureUrl.port()), next.archive.size() / 2);
    item.enclosureUrl.setPort(relay.port());

    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    // Shortens the pause before the download is taken up again, so the test does not wait for the
    // ordinary one.
    installer.downloadLimits.firstResumePause = std::chrono::milliseconds(50);
    const QString executable = awaitTask(installer.install(item));

    QCOMPARE(runProgram(executable), QStringLiteral("solvane-demo 1.1.0"));
    // The server saw the download that broke off and the one that replaced it. One request would
    // mean that nothing was cut.
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(leftovers(), QStringList());
}

// The test tells its branches apart by the fault's text, so the wording matters. Names that
// contain "link", other than "hardlink" and "symlink", also get the chain of folders below, and a
// name that begins with "length " carries the announced length after it, as in "length -5". The
// second column is a fragment of the expected message, so that a refusal by a different check
// fails the row.
void InstallerTest::faultsLeaveTheInstalledVersion_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("signed by another key") << "other key"
                                           << "signature does not match";
    QTest::newRow("corrupted signature") << "corrupt signature"
                                         << "signature does not match";
    QTest::newRow("malformed signature") << "malformed signature"
                                         << "signature is malformed";
    QTest::newRow("no signature") << "no signature"
                                  << "gives it no signature";
    QTest::newRow("shorter than announced") << "short"
                                            << "but the feed announced";
    QTest::newRow("longer than announced") << "long"
                                           << "larger than the";
    QTest::newRow("cut off mid-body") << "cut"
                                      << "closed the connection before the answer was complete";
    QTest::newRow("absolute path") << "absolute"
                                   << "has an absolute path";
    QTest::newRow("dot-dot") << "dotdot"
                             << "climbs out of the folder";
    QTest::newRow("symlink out of the folder") << "symlink"
                                               << "outside the application's folder";
    QTest::newRow("hard link") << "hardlink"
                               << "hard link";
    QTest::newRow("device file") << "device"
                                 << "device or other special file";
    QTest::newRow("program outside the folder") << "program outside"
                                                << "names its program outside the folder";
    QTest::newRow("no executable") << "no executable"
                                   << "does not hold the application's program";
    QTest::newRow("other application") << "other name"
                                       << "is for other-app";
    QTest::newRow("other version than offered") << "other version"
                                                << "holds version 1.2.0, not the 1.1.0";
    QTest::newRow("too large unpacked") << "huge"
                                        << "takes the unpacked size past 1 MiB";
    QTest::newRow("not an archive") << "garbage"
                                    << "The update archive";
    QTest::newRow("no key in this build") << "no key"
                                          << "this build has no update key";
    // Links that look inside one at a time but leave the folder when followed as the system
    // follows them: "up" is a link to the top, so "up/.." is above the application's folder.
    QTest::newRow("chained links climb out") << "chained links"
                                             << "is a link that leads outside";
    // A chain that reaches the folder's parent and comes back in through the work folder's own
    // name: inside while the folder has that name, outside once it is swapped in.
    QTest::newRow("a chain back in through the work folder's name") << "link through the work folder"
                                                                    << "is a link that leads outside";
    QTest::newRow("manifest is a chained link out") << "manifest link"
                                                    << "is a link";
    QTest::newRow("manifest is a link inside") << "manifest link inside"
                                               << "is a link or not a regular file";
    QTest::newRow("dangling link") << "dangling"
                                   << "is not in the update";
    QTest::newRow("too many files") << "many files"
                                    << "takes the number of files past 100";
    QTest::newRow("path deeper than allowed") << "deep path"
                                              << "has a path longer than";
    QTest::newRow("path longer than allowed") << "long path"
                                              << "has a path longer than";
    // Refused before a byte is downloaded.
    QTest::newRow("no length") << "length -1"
                               << "does not give its length";
    QTest::newRow("zero length") << "length 0"
                                 << "does not give its length";
    QTest::newRow("negative length") << "length -5"
                                     << "does not give its length";
    QTest::newRow("larger than any update") << "length huge"
                                            << "more than the 2048 MiB";
    QTest::newRow("one byte at a time") << "trickle"
                                        << "sending too slowly";
}

void InstallerTest::faultsLeaveTheInstalledVersion()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    LoopbackHttpServer server;
    // Starts from a release that would install. Entry 0 is the manifest and entry 1 the program,
    // which the branches below rely on when they replace the one or remove the other.
    QList<ArchiveEntry> entries = applicationFolder(QStringLiteral("1.1.0"));
    if (fault == u"absolute")
        entries.append({ QStringLiteral("/tmp/solvane-evil"), "x" });
    else if (fault == u"dotdot")
        entries.append({ QStringLiteral("share/../../evil"), "x" });
    else if (fault == u"symlink")
        entries.append({ QStringLiteral("share/etc"), {}, ArchiveEntry::Symlink, QStringLiteral("../../../etc") });
    else if (fault == u"hardlink")
        entries.append({ QStringLiteral("share/passwd"), {}, ArchiveEntry::Hardlink, QStringLiteral("/etc/passwd") });
    else if (fault == u"device")
        entries.append({ QStringLiteral("share/null"), {}, ArchiveEntry::CharacterDevice });
    else if (fault == u"no executable")
        entries.removeAt(1);
    else if (fault == u"other name")
        entries[0].content.replace("\"solvane-demo\", \"version\"", "\"other-app\", \"version\"");
    else if (fault == u"other version")
        entries[0].content.replace("1.1.0", "1.2.0");
    else if (fault == u"program outside")
        entries[0].content.replace("\"executable\": \"solvane-demo\"", "\"executable\": \"../unpacked/solvane-demo\"");
    else if (fault == u"huge")
        entries.append({ QStringLiteral("share/zeros"), QByteArray(3 * 1024 * 1024, '\0') });
    // Taken as text from share/, the path goes four names down and five up, which ends at the
    // application's top folder and looks harmless. Followed on disk, "up" is itself a link to the
    // top, so the five steps up start there and end far above the folder.
    const QString climbOut = QStringLiteral("a/b/c/up/../../../../..");
    // The plain hard link and symlink rows need no chain, and adding one would give them a second
    // link to be judged by.
    if (fault.contains(u"link") && fault != u"hardlink" && fault != u"symlink") {
        entries.append({ QStringLiteral("share/a/b/c"), {}, ArchiveEntry::Directory, {}, 0755 });
        // From share/a/b/c, four steps up pass b, a and share and arrive at the top folder. The
        // link on its own therefore stays inside.
        entries.append({ QStringLiteral("share/a/b/c/up"), {}, ArchiveEntry::Symlink, QStringLiteral("../../../..") });
    }
    // In the second branch, "up/.." is the work folder, and "unpacked" is the name the new version
    // has there before the swap. As text the path stays under share/a/b/c; on disk it leaves the
    // folder and comes back in.
    if (fault == u"chained links")
        entries.append({ QStringLiteral("share/escape"), {}, ArchiveEntry::Symlink, climbOut });
    else if (fault == u"link through the work folder")
        entries.append({ QStringLiteral("share/program"), {}, ArchiveEntry::Symlink,
            QStringLiteral("a/b/c/up/../unpacked/solvane-demo") });
    else if (fault == u"manifest link")
        entries[0] = { QStringLiteral("solvane-manifest.json"), {}, ArchiveEntry::Symlink,
            QStringLiteral("share/") + climbOut + QStringLiteral("/manifest.json") };
    else if (fault == u"manifest link inside") {
        // The manifest's content has to be copied before entry 0 is overwritten with the link. The
        // link then leads to a valid manifest inside the folder, so being a link is the one thing
        // that can be held against it.
        entries.append({ QStringLiteral("share/real-manifest.json"), entries[0].content });
        entries[0] = { QStringLiteral("solvane-manifest.json"), {}, ArchiveEntry::Symlink,
            QStringLiteral("share/a/b/c/up/share/real-manifest.json") };
    } else if (fault == u"dangling")
        entries.append({ QStringLiteral("share/nothing"), {}, ArchiveEntry::Symlink, QStringLiteral("missing") });
    else if (fault == u"many files")
        for (int i = 0; i < 150; ++i)
            entries.append({ QStringLiteral("share/f%1").arg(i), "x" });
    else if (fault == u"deep path")
        entries.append({ QStringLiteral("share/") + QStringLiteral("d/").repeated(40) + QStringLiteral("f"), "x" });
    else if (fault == u"long path")
        entries.append({ QStringLiteral("share/") + QString(250, QLatin1Char('n')) + QStringLiteral("/")
                + QString(250, QLatin1Char('n')) + QStringLiteral("/") + QString(250, QLatin1Char('n'))
                + QStringLiteral("/") + QString(250, QLatin1Char('n')) + QStringLiteral("/")
                + QString(250, QLatin1Char('n')) + QStringLiteral("/f"),
            "x" });
    // For "other key" the signature is genuine, but its public half is not the one the installer
    // is given.
    Release next = release(entries, fault == u"other key" ? SigningKey::generate() : m_key);
    if (fault == u"garbage") {
        // Signed with the right key and announced with the right length, so the bytes pass both
        // checks and are refused on being unpacked.
        next.archive = QByteArray(5000, 'g');
        next = { next.archive, m_key.signBase64(next.archive), next.archive.size() };
    }
    // The response is built after the garbage branch, so that it sends the bytes that were signed
    // last.
    LoopbackHttpServer::Response response { .body = next.archive, .contentType = "application/gzip" };
    if (fault == u"cut")
        response.cutAfter = next.archive.size() / 2;
    if (fault == u"trickle")
        response.trickleMs = 100;
    server.serve(QStringLiteral("/app.tar.gz"), response);

    AppcastItem item = offer(server, next);
    // Ten bytes more in the feed than on the server make the download come out short; ten fewer
    // make it run past what was announced.
    item.enclosureLength += fault == u"short" ? 10 : fault == u"long" ? -10 : 0;
    // Without a length there is nothing to hold the download to; without a signature that can be
    // checked, nothing to check it against as it arrives.
    const bool refusedBeforeDownload
        = fault.startsWith(u"length ") || fault == u"malformed signature" || fault == u"no signature";
    // "huge" would parse as 0 and end up as the zero-length row, so it has a branch of its own: 3
    // GiB is 3072 MiB, above the 2048 MiB named in the message.
    if (fault == u"length huge")
        item.enclosureLength = qint64(3) * 1024 * 1024 * 1024;
    else if (fault.startsWith(u"length "))
        item.enclosureLength = fault.mid(7).toLongLong();
    // One bit is flipped in the decoded bytes and the result is encoded again. It is still base64
    // of the right length, so it gets past the check for malformed signatures and has to fail the
    // verification itself.
    if (fault == u"corrupt signature") {
        QByteArray raw = QByteArray::fromBase64(next.signature);
        raw[10] = char(raw[10] ^ 0x01);
        item.edSignature = QString::fromLatin1(raw.toBase64());
    } else if (fault == u"malformed signature") {
        item.edSignature = QStringLiteral("not base64 at all!");
    } else if (fault == u"no signature") {
        item.edSignature.clear();
    }

    Installer installer(m_network, m_root, fault == u"no key" ? QByteArray() : m_key.publicKeyBase64);
    // Lowered limits let small archives go past them: the 3 MiB of zeros exceeds 1 MiB, and the
    // 150 extra files exceed 100. The good release has to stay below both.
    installer.extractionLimits.maximumBytes = 1024 * 1024;
    installer.extractionLimits.maximumEntries = 100;
    // A full window of 500 ms has to bring at least 1000 bytes, so the trickled answer is given up
    // soon instead of running on to its end.
    installer.downloadLimits.minimumBytesPerWindow = 1000;
    installer.downloadLimits.rateWindow = std::chrono::milliseconds(500);
    // QFAIL returns without throwing, so a release that does install is not mistaken for a refusal
    // by the handler.
    try {
        awaitTask(installer.install(item));
        QFAIL("the faulty release was installed");
    } catch (const UpdateException &error) {
        // A cut may also end as a short answer, when the connection's close comes before the
        // reply's error; refused as short then.
        QVERIFY2(error.message().contains(expected)
                || (fault == u"cut" && error.message().contains(QLatin1String("but the feed announced"))),
            qPrintable(error.message()));
    }
    // Holds for all rows, whichever step refused: same bytes, a program that still runs, and no
    // work folder left.
    expectUntouched();
    // An empty request list shows that the item was judged by its fields before the server was
    // contacted.
    if (refusedBeforeDownload)
        QCOMPARE(server.requests(), QStringList());
    // The place that the absolute entry names, where it would land if its path were used as it
    // stands.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/solvane-evil")));
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("evil"))));
}

void InstallerTest::refusesFoldersItDoesNotOwn_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no manifest") << "bare"
                                 << "was not installed from this application's own package";
    QTest::newRow("/usr") << "/usr"
                          << "is shared with other software";
    QTest::newRow("/usr/local") << "/usr/local"
                                << "is shared with other software";
    QTest::newRow("home") << QDir::homePath() << "is shared with other software";
}

void InstallerTest::refusesFoldersItDoesNotOwn()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    if (folder == u"bare") {
        folder = m_folder->filePath(QStringLiteral("bare"));
        // mid(1) leaves out entry 0, the manifest. The other files are the same as in a proper
        // installation.
        writeFolder(folder, applicationFolder(QStringLiteral("1.0.0")).mid(1));
    }
    // Only a folder made by the test is read through. Digests of /usr or of the home folder would
    // take long and could change meanwhile for other reasons.
    const QByteArray before = folder.startsWith(m_folder->path()) ? folderDigest(folder) : QByteArray();
    Installer installer(m_network, folder, m_key.publicKeyBase64);
    // The reason can be asked for without starting an install, and install() has to refuse as well
    // for callers that did not ask.
    QVERIFY2(installer.whyInstallIsRefused().contains(expected), qPrintable(installer.whyInstallIsRefused()));
    QVERIFY_THROWS_EXCEPTION(UpdateException, awaitTask(installer.install(AppcastItem {})));
    if (!before.isEmpty())
        QCOMPARE(folderDigest(folder), before);
}

void InstallerTest::cancelledDownloadLeavesNothing()
{
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    // The ten-second delay keeps the answer away until the cancellation has been dealt with.
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive, .delayMs = 10000 });
    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    const AppcastItem item = offer(server, next);

    // Cancel, as the dialog's button does, while the download is under way.
    const CancelToken cancel;
    // The coroutine runs up to its first wait when it is called, and the task is kept so that its
    // end can be awaited further down. Awaiting it here would wait for the download itself.
    QCoro::Task<QString> installing = installer.install(item, cancel);
    // Waits for the request, so that the cancellation meets a download already under way and not
    // one still being prepared.
    QTRY_COMPARE(server.requests().size(), 1);
    QCOMPARE(leftovers().size(), 1); // the download's folder beside the application's
    cancel.cancel();
    QVERIFY_THROWS_EXCEPTION(UpdateException, awaitTask(std::move(installing)));
    expectUntouched();
}

// Gives 14 rows: five steps before the swap, the one after it, and "Staged", each with and without
// a delta. The names have to equal the keys of Installer::Step, because the probe compares them as
// text; a misspelt one is never reached. "Staged" is not a step but a word that the probe treats
// on its own.
void InstallerTest::killedAtAnyStepLeavesARunnableVersion_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("withDelta");
    QTest::addColumn<QString>("runningAfter");
    for (const bool withDelta : { false, true }) {
        for (const char *step : { "Downloading", "Verifying", "Unpacking", "Checking", "Swapping" })
            QTest::addRow("%s%s", step, withDelta ? ", delta" : "") << step << withDelta << "solvane-demo 1.0.0";
        QTest::addRow("CleaningUp%s", withDelta ? ", delta" : "")
            << "CleaningUp" << withDelta << "solvane-demo 1.1.0"; // the swap was done
        // Downloaded and verified for "Install on Quit", then killed before the quit.
        QTest::addRow("Staged%s", withDelta ? ", delta" : "") << "Staged" << withDelta << "solvane-demo 1.0.0";
    }
}

// Runs the install in the probe, which sends itself SIGKILL at the step, so no destructor or
// handler gets to tidy up. What is then on disk has to be a whole version, and a later Installer
// has to be able to remove the rest.
void InstallerTest::killedAtAnyStepLeavesARunnableVersion()
{
    QFETCH(QString, step);
    QFETCH(bool, withDelta);
    QFETCH(QString, runningAfter);
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    QProcess probe;
    if (withDelta) {
        // Killed at "Unpacking" it dies while rebuilding the new folder from the delta.
        QTemporaryDir work;
        // The older archive holds the same files that init() put into the installed folder, so the
        // delta made from it fits.
        QFile older(work.filePath(QStringLiteral("old.tar.gz"))), newer(work.filePath(QStringLiteral("new.tar.gz")));
        QVERIFY(older.open(QIODevice::WriteOnly) && newer.open(QIODevice::WriteOnly));
        older.write(makeTarGz(applicationFolder(QStringLiteral("1.0.0"))));
        newer.write(next.archive);
        // Both files are closed before writeDelta() opens them by name; content still in Qt's
        // buffers would be missing from what it reads.
        older.close();
        newer.close();
        writeDelta(older.fileName(), newer.fileName(), work.filePath(QStringLiteral("update.delta")));
        QFile deltaFile(work.filePath(QStringLiteral("update.delta")));
        QVERIFY(deltaFile.open(QIODevice::ReadOnly));
        const QByteArray delta = deltaFile.readAll();
        server.serve(QStringLiteral("/app.delta"), { .body = delta });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The probe splits this at the spaces and uses it only when there are exactly three parts.
        // Neither the address nor the number nor the base64 signature contains a space.
        environment.insert(QStringLiteral("SOLVANE_PROBE_DELTA"),
            QStringLiteral("%1 %2 %3")
                .arg(server.url(QStringLiteral("/app.delta")).toString())
                .arg(delta.size())
                .arg(QString::fromLatin1(m_key.signBase64(delta))));
        probe.setProcessEnvironment(environment);
    }
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(INSTALL_PROBE),
        { m_root, server.url(QStringLiteral("/app.tar.gz")).toString(), QString::number(next.length),
            QString::fromLatin1(next.signature), QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0"),
            step });
    QVERIFY(probe.waitForStarted());
    // Polls with the event loop running instead of blocking in waitForFinished(), because the
    // server that the probe downloads from lives in this process.
    QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 20000);
    // QProcess reports death by a signal as CrashExit. A normal exit would mean that the step was
    // not reached and that the checks below looked at a finished install.
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);

    const QString program = QDir(m_root).filePath(QStringLiteral("solvane-demo"));
    QCOMPARE(runProgram(program), runningAfter);
    // A program that still reports 1.0.0 could sit among changed files, so before the swap the
    // whole folder has to be the same too.
    if (runningAfter.endsWith(QLatin1String("1.0.0")))
        QCOMPARE(folderDigest(m_root), m_installedDigest);
    if (withDelta) // the delta was used, not the archive
        QVERIFY(!server.requests().contains(QStringLiteral("/app.tar.gz")));
    // The next install (or check) clears what the killed one left.
    Installer(m_network, m_root, m_key.publicKeyBase64).removeLeftovers();
    QCOMPARE(leftovers(), QStringList());
}

void InstallerTest::unwritableFolderIsRefused()
{
    // As a user who may read the folder but not change it.
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    QProcess probe;
    // Switching to another user takes root, and the public mode set in init() is what lets that
    // user reach the folder at all.
    probe.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral(INSTALL_PROBE), m_root, server.url(QStringLiteral("/app.tar.gz")).toString(),
            QString::number(next.length), QString::fromLatin1(next.signature),
            QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0") });
    // Blocking is fine here: the refusal comes from the folder's permissions, before the probe
    // needs the server.
    QVERIFY(probe.waitForFinished(20000));
    // 3 is the probe's exit code for an UpdateException. A crash or a usage error would give
    // another.
    QCOMPARE(probe.exitCode(), 3);
    QVERIFY2(probe.readAllStandardError().contains("You cannot change"), "the refusal should say why");
    expectUntouched();
}

// Plants folders that each miss one thing that makes a work folder this installation's own, next
// to one that has them all, and checks that the last alone is removed.
void InstallerTest::cleanUpRemovesOnlyItsOwnAbandonedFolders()
{
    // What another user may plant beside the application's folder, under the work folders' name.
    const QDir parent(m_folder->path());
    // Stands for data elsewhere that a careless removal could reach through a link. It has its own
    // temporary folder, so nothing but a followed link leads there.
    QTemporaryDir victim;
    writeFolder(victim.path(), { { QStringLiteral("precious.txt"), "keep me" } });
    QVERIFY(QFile::link(victim.path(), parent.filePath(QStringLiteral(".solvane-demo.update-link01"))));
    // The name fits and the owner too, but there is no marker.
    const QString unmarked = parent.filePath(QStringLiteral(".solvane-demo.update-unmrkd"));
    writeFolder(unmarked, { { QStringLiteral("file"), "not made by the facility" } });
    const QString foreign = parent.filePath(QStringLiteral(".solvane-demo.update-frgn01"));
    writeFolder(foreign, { { QLatin1String(WorkFolder::kMarkerName), {} }, { QStringLiteral("file"), "x" } });
    // Carries the marker but belongs to user 65534. Giving a folder away takes root.
    QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
    // A marker that is a link does not make a folder the facility's either.
    const QString linkedMarker = parent.filePath(QStringLiteral(".solvane-demo.update-lnkmrk"));
    writeFolder(linkedMarker, { { QStringLiteral("file"), "x" } });
    QVERIFY(QFile::link(victim.filePath(QStringLiteral("precious.txt")),
        QDir(linkedMarker).filePath(QLatin1String(WorkFolder::kMarkerName))));
    // And one that an install killed half-way left, with a link inside that must not be followed.
    const QString abandoned = parent.filePath(QStringLiteral(".solvane-demo.update-abndn1"));
    writeFolder(
        abandoned, { { QLatin1String(WorkFolder::kMarkerName), {} }, { QStringLiteral("unpacked/file"), "x" } });
    // Removing the folder has to take the link itself away and leave what it leads to.
    QVERIFY(QFile::link(victim.path(), QDir(abandoned).filePath(QStringLiteral("unpacked/victim"))));
    // The abandoned work folder of another installation, whose folder's name starts as this one's
    // work folders do: not this installation's to clear.
    const QString otherInstallations = parent.filePath(QStringLiteral(".solvane-demo.update-x.update-abc123"));
    // An application folder called "solvane-demo.update-x" would have work folders named
    // ".solvane-demo.update-x.update-" plus a suffix. That begins just like this installation's
    // ".solvane-demo.update-", so comparing the beginning of the name is not enough.
    writeFolder(otherInstallations, { { QLatin1String(WorkFolder::kMarkerName), {} } });

    Installer(m_network, m_root, m_key.publicKeyBase64).removeLeftovers();

    // The list is in the sorted order that leftovers() returns. The abandoned folder is the one
    // entry missing from it.
    QCOMPARE(leftovers(),
        QStringList({ QStringLiteral(".solvane-demo.update-frgn01"), QStringLiteral(".solvane-demo.update-link01"),
            QStringLiteral(".solvane-demo.update-lnkmrk"), QStringLiteral(".solvane-demo.update-unmrkd"),
            QStringLiteral(".solvane-demo.update-x.update-abc123") }));
    // The planted link is still a link to the same place, and the file behind it exists, so it was
    // neither removed nor followed.
    QCOMPARE(QFileInfo(parent.filePath(QStringLiteral(".solvane-demo.update-link01"))).symLinkTarget(), victim.path());
    QVERIFY(QFile::exists(victim.filePath(QStringLiteral("precious.txt"))));
    QVERIFY(QFile::exists(QDir(unmarked).filePath(QStringLiteral("file"))));
    QVERIFY(QFile::exists(QDir(foreign).filePath(QStringLiteral("file"))));
    QCOMPARE(folderDigest(m_root), m_installedDigest);
}

void InstallerTest::cleanUpRemovesPathsPastTheSystemLimit()
{
    // Made through descriptors, as an archive unpacker can, deeper than any path can name.
    const QString abandoned = m_folder->filePath(QStringLiteral(".solvane-demo.update-deep01"));
    QVERIFY(QDir().mkpath(abandoned));
    // Each step below hands the system a single 200-byte name relative to an open folder, so no
    // call sees the whole path, however deep it gets.
    int folder = ::open(QFile::encodeName(abandoned).constData(), O_RDONLY | O_DIRECTORY);
    const QByteArray name(200, 'd');
    for (int level = 0; level < 30; ++level) { // 30 × 201 bytes: past PATH_MAX (4096)
        QVERIFY(::mkdirat(folder, name.constData(), 0700) == 0);
        const int child = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        // The child is opened before its parent is closed, so one descriptor at a time carries the
        // walk down, and the last one is the folder that receives the file.
        folder = child;
    }
    ::close(::openat(folder, "file", O_WRONLY | O_CREAT, 0600));
    ::close(folder);
    QVERIFY(!QDir(abandoned).removeRecursively()); // removal by path cannot take it all
    // The marker is written after the attempt above, which deletes whatever it can reach and might
    // have taken an earlier marker with it. Without one the folder would not count as the
    // facility's.
    writeFolder(abandoned, { { QLatin1String(WorkFolder::kMarkerName), {} } });

    Installer(m_network, m_root, m_key.publicKeyBase64).removeLeftovers();
    QCOMPARE(leftovers(), QStringList());
}

void InstallerTest::aSecondInstanceLeavesALiveInstallAlone()
{
    // The first copy installs in a process of its own; its download is held up at the server.
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    // The delay leaves a second and a half for the other copy's clean-up and refused install while
    // the first is still waiting for its answer.
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive, .delayMs = 1500 });
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(INSTALL_PROBE),
        { m_root, server.url(QStringLiteral("/app.tar.gz")).toString(), QString::number(next.length),
            QString::fromLatin1(next.signature), QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0") });
    // Once the request has arrived, the first copy is past its own checks, holds its lock and has
    // made its work folder.
    QTRY_COMPARE(server.requests().size(), 1);
    QCOMPARE(leftovers().size(), 1);

    // The second copy's check clears left-overs and its install is refused, saying why.
    Installer second(m_network, m_root, m_key.publicKeyBase64);
    // The folder has a marker and the right owner, so the lock held by the running process is what
    // has to protect it.
    second.removeLeftovers();
    QCOMPARE(leftovers().size(), 1);
    try {
        awaitTask(second.install(offer(server, next)));
        QFAIL("two installs ran at once");
    } catch (const UpdateException &error) {
        QVERIFY2(error.message().contains(QLatin1String("Another copy of this application is installing")),
            qPrintable(error.message()));
    }

    // The refused attempt must not have disturbed the first copy, which goes on to finish
    // normally.
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, 20000);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(runProgram(QDir(m_root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.1.0"));
    QCOMPARE(leftovers(), QStringList());
}

void InstallerTest::theLockHoldsAfterTheSwap()
{
    // The first copy is held just after its swap, while it clears the previous version.
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    QProcess first;
    // "stop" makes the probe raise SIGSTOP instead of SIGKILL, so it stays alive with its lock
    // held and its old version not yet removed.
    first.start(QStringLiteral(INSTALL_PROBE),
        { m_root, server.url(QStringLiteral("/app.tar.gz")).toString(), QString::number(next.length),
            QString::fromLatin1(next.signature), QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0"),
            QStringLiteral("CleaningUp"), QStringLiteral("stop") });
    // The new version answering under the application's name shows that the swap is done. It is
    // the sign to go on, since the stopped process reports nothing itself.
    QTRY_VERIFY_WITH_TIMEOUT(
        runProgram(QDir(m_root).filePath(QStringLiteral("solvane-demo"))) == QStringLiteral("solvane-demo 1.1.0"),
        20000);

    Installer second(m_network, m_root, m_key.publicKeyBase64);
    // The folder now holds 1.1.0, yet the refusal has to speak of the other copy: the lock is what
    // turns this install away while the first is still at work.
    try {
        awaitTask(second.install(offer(server, next)));
        QFAIL("a second install ran while the first was still clearing up");
    } catch (const UpdateException &error) {
        QVERIFY2(error.message().contains(QLatin1String("Another copy")), qPrintable(error.message()));
    }
    second.removeLeftovers();
    QCOMPARE(leftovers().size(), 1); // the first one's, still live

    ::kill(pid_t(first.processId()), SIGCONT);
    // The download is long over, so the probe no longer needs this process's event loop and
    // waiting for it may block.
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(leftovers(), QStringList());
}

// Any user who may read the application's folder can lock it; the install's lock is one only this
// user's processes can take.
void InstallerTest::anotherUserCannotHoldInstallsBack()
{
    QProcess otherUser;
    // User 65534 takes a lock on the application's folder itself and keeps it for up to a minute,
    // far longer than the install needs.
    otherUser.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral("flock"), m_root, QStringLiteral("sleep"), QStringLiteral("60") });
    // Ends the other process on each way out of the test, including a failed check, so that it
    // does not hold the folder past the test.
    const auto endOtherUser = qScopeGuard([&otherUser] {
        otherUser.kill();
        otherUser.waitForFinished();
    });
    QVERIFY(otherUser.waitForStarted());
    // Held once this user's own try fails.
    QTRY_COMPARE(
        QProcess::execute(QStringLiteral("flock"), { QStringLiteral("--nonblock"), m_root, QStringLiteral("true") }),
        1);

    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    const QString executable = awaitTask(installer.install(offer(server, next)));
    QCOMPARE(runProgram(executable), QStringLiteral("solvane-demo 1.1.0"));
    // Still running after the install, so the lock was there throughout and the install did not
    // simply outwait it.
    QCOMPARE(otherUser.state(), QProcess::Running);
}

// The second column says whether the lock can be taken in the user's own folder. The first three
// rows have that folder to use or to make; in the rest something stands under its name that others
// could control or that leads elsewhere.
void InstallerTest::anotherUserCannotTakeTheLocksName_data()
{
    QTest::addColumn<OwnLockFolder>("ownFolder");
    QTest::addColumn<bool>("installs");
    QTest::newRow("no cache folder yet") << OwnLockFolder::NoCacheFolder << true;
    QTest::newRow("no lock folder yet") << OwnLockFolder::Missing << true;
    QTest::newRow("this user's, 0700") << OwnLockFolder::Private << true;
    // Not a folder of this user's own: the name beside the folder is taken, so the install is refused.
    QTest::newRow("a link to a folder of this user's") << OwnLockFolder::Link << false;
    QTest::newRow("another user's") << OwnLockFolder::AnotherUsers << false;
    QTest::newRow("open to others") << OwnLockFolder::OpenToOthers << false;
}

// Another user who may write the folder that holds the application's (sticky, as /tmp is) makes
// the lock file's predictable name there first, with no runtime folder to fall back on: the lock
// is taken in this user's own folder instead, and only there.
void InstallerTest::anotherUserCannotTakeTheLocksName()
{
    QFETCH(OwnLockFolder, ownFolder);
    QFETCH(bool, installs);
    // Looked up under /run/user by user number and not through the environment, which the test
    // changes later on. Rows that install do not depend on this folder, so only those expecting a
    // refusal are skipped.
    const QByteArray runtimeFolder = "/run/user/" + QByteArray::number(::geteuid());
    if (!installs && QFileInfo::exists(QFile::decodeName(runtimeFolder)))
        QSKIP(qPrintable(QStringLiteral("this user has a runtime folder (%1), where the lock is taken when no other "
                                        "folder serves: run the test where the user has none")
                             .arg(QFile::decodeName(runtimeFolder))));
    // Anyone may now create a file in the folder, while the sticky bit keeps users from removing
    // or renaming one another's.
    QVERIFY(::chmod(QFile::encodeName(m_folder->path()).constData(), 01777) == 0);
    // The name is ".solvane-update-", the first 32 hex digits of the SHA-256 of the canonical
    // path, and ".lock". It has to be worked out just as the installer does it; with any other
    // result the planted file would be in nobody's way and the test would show nothing.
    const QString lockName
        = QStringLiteral(".solvane-update-%1.lock")
              .arg(QString::fromLatin1(
                  Sha256::hashHex(QFile::encodeName(QFileInfo(m_root).canonicalFilePath())).left(32)));
    const QString planted = QDir(m_folder->path()).filePath(lockName);
    // Created by user 65534 itself, as another user would do it, which also proves that the
    // folder's mode allows it.
    QCOMPARE(QProcess::execute(QStringLiteral("setpriv"),
                 { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QStringLiteral("touch"), planted }),
        0);
    QCOMPARE(QFileInfo(planted).ownerId(), 65534u);

    QTemporaryDir home;
    const QString cache = home.filePath(QStringLiteral("cache"));
    // The name under which the installer keeps its lock folder in the cache folder. What stands
    // there is the subject of each row.
    const QString own = QDir(cache).filePath(QStringLiteral("solvane-update-locks"));
    if (ownFolder != OwnLockFolder::NoCacheFolder)
        QVERIFY(QDir().mkpath(cache));
    // The target of the link row. It is a proper private folder of this user's, so being reached
    // through a link is the one thing wrong with it.
    QTemporaryDir elsewhere; // this user's, 0700
    switch (ownFolder) {
    case OwnLockFolder::NoCacheFolder:
    case OwnLockFolder::Missing:
        break;
    case OwnLockFolder::Private:
        QVERIFY(::mkdir(QFile::encodeName(own).constData(), 0700) == 0);
        break;
    case OwnLockFolder::Link:
        QVERIFY(QFile::link(elsewhere.path(), own));
        break;
    case OwnLockFolder::AnotherUsers:
        QVERIFY(::mkdir(QFile::encodeName(own).constData(), 0700) == 0);
        QVERIFY(::chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
        break;
    case OwnLockFolder::OpenToOthers:
        QVERIFY(::mkdir(QFile::encodeName(own).constData(), 0700) == 0);
        // mkdir() has its mode cut by the umask: with 022, asking for 0777 gives 0755. chmod() is
        // not cut, so the folder really is open to others.
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0777) == 0);
        break;
    }
    // The environment belongs to the whole process, so the old values are read before anything is
    // changed.
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    // Puts both variables back on each way out, since later tests use the same process. A variable
    // that was empty is unset again.
    const auto restoreEnvironment = qScopeGuard([&] {
        for (const auto &[name, value] :
            { std::pair { "XDG_CACHE_HOME", cacheBefore }, { "XDG_RUNTIME_DIR", runtimeBefore } }) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });
    // Both variables have to be in place before the installer looks for a folder for its lock.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    qunsetenv("XDG_RUNTIME_DIR");

    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    QString executable, refusal;
    // The refusal is kept as text and judged below, because for half of the rows it is the
    // expected outcome and for the others its wording explains the failure.
    try {
        executable = awaitTask(installer.install(offer(server, next)));
    } catch (const UpdateException &error) {
        refusal = error.message();
    }
    if (installs) {
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(runProgram(executable), QStringLiteral("solvane-demo 1.1.0"));
        // The lock file is in the user's own folder under the same name that was taken beside the
        // application's.
        const QFileInfo lock(QDir(own).filePath(lockName));
        QVERIFY(lock.isFile());
        QCOMPARE(lock.ownerId(), ::geteuid());
        struct stat status;
        // lstat() and not stat(), so a link would be seen as a link and not as the folder behind
        // it.
        QVERIFY(::lstat(QFile::encodeName(own).constData(), &status) == 0);
        QCOMPARE(status.st_uid, ::geteuid());
        // In the first two rows the installer made this folder itself, so this also checks the
        // mode it gives. The mask keeps the permission and sticky bits and drops the file type.
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
    } else {
        // The message has to name both places that were tried, so that the user can tell which
        // folder to put right.
        QVERIFY2(refusal.contains(own) && refusal.contains(m_folder->path()), qPrintable(refusal));
        expectUntouched();
        // A lock file made through the link would be found here.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }
    QCOMPARE(QFileInfo(planted).ownerId(), 65534u); // left as it was
}

// Both ways of filling the new folder are traced, since unpacking an archive and rebuilding from a
// delta each have to get their files onto the disk.
void InstallerTest::writesReachTheDiskBeforeTheSwapAndTheSwapBeforeTheRemoval_data()
{
    QTest::addColumn<bool>("delta");
    QTest::newRow("the full archive") << false;
    QTest::newRow("a delta") << true;
}

// The installer's own system calls, as strace sees them: everything of the new folder is on disk
// (an fsync of each of its files and folders, and nothing else) before the exchange, and the
// exchange (an fsync of the folder that holds the application's) before the first removal of the
// old version.
void InstallerTest::writesReachTheDiskBeforeTheSwapAndTheSwapBeforeTheRemoval()
{
    QFETCH(bool, delta);
    LoopbackHttpServer server;
    const QList<ArchiveEntry> older = applicationFolder(QStringLiteral("1.0.0"));
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (delta) {
        const QString deltaPath = m_folder->filePath(QStringLiteral("update.delta"));
        const QString olderArchive = m_folder->filePath(QStringLiteral("older.tar.gz"));
        const QString newerArchive = m_folder->filePath(QStringLiteral("newer.tar.gz"));
        // Each file closes at the end of its turn of the loop, so both archives are complete on
        // disk when writeDelta() reads them.
        for (const auto &[path, bytes] :
            { std::pair { olderArchive, makeTarGz(older) }, { newerArchive, next.archive } }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        writeDelta(olderArchive, newerArchive, deltaPath);
        QFile deltaFile(deltaPath);
        QVERIFY(deltaFile.open(QIODevice::ReadOnly));
        const QByteArray deltaBytes = deltaFile.readAll();
        server.serve(QStringLiteral("/app.delta"), { .body = deltaBytes });
        environment.insert(QStringLiteral("SOLVANE_PROBE_DELTA"),
            QStringLiteral("%1 %2 %3")
                .arg(server.url(QStringLiteral("/app.delta")).toString())
                .arg(deltaBytes.size())
                .arg(QString::fromLatin1(m_key.signBase64(deltaBytes))));
    }
    // LeakSanitizer cannot look at a process that strace traces.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    const QString log = m_folder->filePath(QStringLiteral("calls"));
    QProcess traced;
    traced.setProcessEnvironment(environment);
    traced.setProcessChannelMode(QProcess::ForwardedChannels);
    // -f follows the threads and puts a process number in front of each line, and -y prints the
    // path behind each descriptor. The searches below depend on both. The filter keeps the log to
    // calls that sync, rename or remove.
    traced.start(QStringLiteral("strace"),
        { QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
            QStringLiteral("-e"), QStringLiteral("trace=syncfs,fsync,fdatasync,sync,renameat2,unlinkat,rmdir"),
            QStringLiteral(INSTALL_PROBE), m_root, server.url(QStringLiteral("/app.tar.gz")).toString(),
            QString::number(next.length), QString::fromLatin1(next.signature),
            QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0") });
    QTRY_VERIFY_WITH_TIMEOUT(traced.state() == QProcess::NotRunning, 30000);
    QCOMPARE(traced.exitCode(), 0);
    QCOMPARE(runProgram(QDir(m_root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.1.0"));

    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = calls.readAll().split('\n');
    // Index of the first line at or after `from` that matches, or -1. The order of events is then
    // judged by comparing these indexes.
    const auto firstLine = [&lines](qsizetype from, const std::function<bool(const QByteArray &)> &matches) {
        for (qsizetype at = from; at < lines.size(); ++at) {
            if (matches(lines.at(at)))
                return at;
        }
        return qsizetype(-1);
    };
    const QByteArray parent = QFile::encodeName(m_folder->path());
    // The swap is one renameat2() call that exchanges both names at once, so there is no moment at
    // which the application's folder is missing. Calls that failed are passed over.
    const qsizetype exchange = firstLine(0, [](const QByteArray &line) {
        return line.contains("renameat2(") && line.contains("RENAME_EXCHANGE") && line.endsWith("= 0");
    });
    QVERIFY2(exchange >= 0, calls.fileName().toUtf8());
    // Where the fsync named `named` (its descriptor's path) returned 0: on its line, or, where
    // threads sync at once, on the line of its thread where strace shows it resumed; -1 if never.
    const auto synced = [&](const QByteArray &named) {
        const qsizetype start = firstLine(0, [&named](const QByteArray &line) {
            return line.contains("fsync(") && line.contains(named)
                && (line.endsWith("= 0") || line.endsWith("<unfinished ...>"));
        });
        if (start < 0 || lines.at(start).endsWith("= 0"))
            return start;
        // Keeps the space after the process number, so that thread 12 does not match the lines of
        // thread 123.
        const QByteArray thread = lines.at(start).left(lines.at(start).indexOf(' ') + 1);
        // A thread has one call open at a time, so the next resumed fsync of this thread is the
        // one that was begun above.
        const qsizetype resumed = firstLine(start + 1, [&thread](const QByteArray &line) {
            return line.startsWith(thread) && line.contains("<... fsync resumed>");
        });
        return resumed >= 0 && lines.at(resumed).endsWith("= 0") ? resumed : -1;
    };
    // Each file and folder of the new version, by its name in the work folder then (the exchange's
    // first path), was synced on its own before the exchange.
    const QByteArray exchanged = lines.at(exchange);
    // The text between the first two quotation marks is the first path of the exchange, which is
    // the new version's folder under the name it had in the work folder. The check after it fails
    // if the arguments were the other way round.
    const qsizetype quote = exchanged.indexOf('"');
    const QByteArray unpacked = exchanged.mid(quote + 1, exchanged.indexOf('"', quote + 1) - quote - 1);
    QVERIFY2(unpacked.contains(".solvane-demo.update-"), exchanged.constData());
    // Begins with an empty name, which stands for the new folder itself. Its own fsync is needed
    // for the names directly in it.
    QStringList written { QString() };
    // Walks the application's folder after the install. It is the same folder that was exchanged
    // in, so the relative paths are those the entries had in the work folder.
    QDirIterator entries(
        m_root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        // Links are left out, as a link has no content of its own to open and sync.
        if (!entry.isSymLink())
            written.append(QDir(m_root).relativeFilePath(entry.filePath()));
    }
    // Guards against an empty walk, with which the loop below would pass without checking
    // anything.
    QVERIFY(written.size() > 3);
    for (const QString &path : written) {
        // The angle brackets are the ones strace puts around a descriptor's path. With both of
        // them included, "unpacked" does not match the line of "unpacked/share".
        const QByteArray named = "<" + unpacked + (path.isEmpty() ? QByteArray() : "/" + QFile::encodeName(path)) + ">";
        const qsizetype newFolderSynced = synced(named);
        QVERIFY2(newFolderSynced >= 0 && newFolderSynced < exchange,
            qPrintable(QStringLiteral("the new folder was not on disk before the exchange: %1 was not synced")
                           .arg(path.isEmpty() ? QStringLiteral("the folder itself") : path)));
    }
    // Nothing else the file system holds is written out with it (syncfs, sync).
    const QRegularExpression wholeFileSystem(QStringLiteral(R"(^(\d+\s+)?(syncfs|sync)\()"));
    // The pattern is tied to the start of the line, after the optional process number, so "fsync("
    // is not taken for "sync(".
    const qsizetype wholeSynced = firstLine(
        0, [&](const QByteArray &line) { return wholeFileSystem.match(QString::fromUtf8(line)).hasMatch(); });
    QVERIFY2(wholeSynced < 0, wholeSynced < 0 ? "" : lines.at(wholeSynced).constData());
    // Searched from the exchange onwards: a sync of the parent folder before it says nothing about
    // whether the exchange is on disk.
    const qsizetype exchangeSynced = firstLine(exchange, [&parent](const QByteArray &line) {
        return line.contains("fsync(") && line.contains("<" + parent + ">") && line.endsWith("= 0");
    });
    // Removals before the exchange do not count, since the old version is still under its own name
    // then.
    const qsizetype firstRemoval = firstLine(exchange, [](const QByteArray &line) {
        return (line.contains("unlinkat(") || line.contains("rmdir(")) && line.endsWith("= 0");
    });
    // Also fails on -1, when nothing was removed at all; the comparison after it would then have
    // no meaning.
    QVERIFY2(firstRemoval > exchange, "the old version was not removed");
    QVERIFY2(exchangeSynced > exchange && exchangeSynced < firstRemoval,
        "the exchange was not on disk before the old version was removed");
}

// Up to the exchange the old version has to be found, and after it the new one. The rows on either
// side of the exchange are the ones where the order of syncs decides.
void InstallerTest::aPowerCutLeavesOneWholeVersion_data()
{
    QTest::addColumn<QString>("cutAt"); // the install's step, or "done"
    QTest::addColumn<QString>("whole"); // the version then found
    QTest::newRow("while it unpacks") << "Unpacking"
                                      << "1.0.0";
    QTest::newRow("just before the exchange") << "Swapping"
                                              << "1.0.0";
    QTest::newRow("just after the exchange") << "CleaningUp"
                                             << "1.1.0";
    QTest::newRow("once the install has ended") << "done"
                                                << "1.1.0";
}

// A power cut on a real ext4 file system: the install runs into a loop-mounted image, which is
// copied at a chosen step without unmounting (what reached the disk by then, after the journal's
// next commit), then checked with e2fsck and mounted. The application's folder is one version,
// every file whole: never the files of the new one left empty by delayed allocation.
void InstallerTest::aPowerCutLeavesOneWholeVersion()
{
    QFETCH(QString, cutAt);
    QFETCH(QString, whole);
    if (::geteuid() != 0)
        QSKIP("mounting a file system image needs root");
    // Gives the program's exit code, or -1 if it did not start, crashed or took more than a
    // minute, so that comparing with 0 covers all of these.
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const QString image = m_folder->filePath(QStringLiteral("disk.img"));
    const QString mounted = m_folder->filePath(QStringLiteral("disk"));
    const QString copy = m_folder->filePath(QStringLiteral("cut.img"));
    const QString copyMounted = m_folder->filePath(QStringLiteral("cut"));
    QVERIFY(QDir().mkpath(mounted) && QDir().mkpath(copyMounted));
    // The image is sparse and takes up room only as it is written.
    QCOMPARE(run(QStringLiteral("truncate"), { QStringLiteral("--size=64M"), image }), 0);
    QCOMPARE(run(QStringLiteral("mkfs.ext4"), { QStringLiteral("-q"), QStringLiteral("-F"), image }), 0);
    // The journal commits every second, so that a cut a few seconds after a step finds what an
    // ordinary desktop's would after its five.
    QCOMPARE(
        run(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("loop,commit=1"), image, mounted }), 0);
    // Unmounts both images on each way out, so that the temporary folder can be deleted. Where the
    // copy was not mounted yet, its umount fails and the result is ignored.
    const auto unmount = qScopeGuard([&] {
        run(QStringLiteral("umount"), { copyMounted });
        run(QStringLiteral("umount"), { mounted });
    });

    // Each version with files large enough to be written late, each of its own contents.
    const auto version = [](const QString &number) {
        QList<ArchiveEntry> entries = applicationFolder(number);
        // The seed depends on the version alone, so each call gives the same bytes for the same
        // number. The installed folder, the archive and the expected digests come from separate
        // calls and have to agree.
        QRandomGenerator random(number == u"1.0.0" ? 1 : 2);
        // Eight files of 512 KiB make 4 MiB of noise for each version, which is more than the
        // small application files would leave waiting to be written.
        for (int index = 0; index < 8; ++index) {
            QByteArray content(512 * 1024, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
            entries.append({ QStringLiteral("share/data%1.bin").arg(index), content });
        }
        return entries;
    };
    const QString root = QDir(mounted).filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, version(QStringLiteral("1.0.0")));
    // Puts the old version on disk before the install begins, so a cut can only lose what the
    // install wrote.
    QCOMPARE(run(QStringLiteral("sync"), {}), 0);
    // The digests come from folders outside the image, written by the same helper, and serve as
    // the measure for whatever is found after the cut.
    QMap<QString, QByteArray> expected;
    for (const QString &number : { QStringLiteral("1.0.0"), QStringLiteral("1.1.0") }) {
        const QString folder = m_folder->filePath(number);
        writeFolder(folder, version(number));
        expected.insert(number, folderDigest(folder));
    }
    // Shows that the digest does not depend on the file system the folder is on. A later mismatch
    // is then down to the cut.
    QCOMPARE(folderDigest(root), expected.value(QStringLiteral("1.0.0")));

    LoopbackHttpServer server;
    const Release next = release(version(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    QStringList arguments { root, server.url(QStringLiteral("/app.tar.gz")).toString(), QString::number(next.length),
        QString::fromLatin1(next.signature), QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0") };
    // Without a step the probe runs to its end; with one it stops there and keeps the file system
    // mounted and in use.
    if (cutAt != u"done")
        arguments << cutAt << QStringLiteral("stop");
    QProcess installing;
    installing.setProcessChannelMode(QProcess::ForwardedChannels);
    installing.start(QStringLiteral(INSTALL_PROBE), arguments);
    // Declared after the unmount guard and therefore run before it. A probe still stopped inside
    // the image would keep it busy and the unmount would fail.
    const auto endInstall = qScopeGuard([&installing] {
        installing.kill();
        installing.waitForFinished();
    });
    QVERIFY(installing.waitForStarted());
    if (cutAt == u"done") {
        QTRY_VERIFY_WITH_TIMEOUT(installing.state() == QProcess::NotRunning, 30000);
        QCOMPARE(installing.exitCode(), 0);
    } else {
        // In /proc/PID/stat the state letter follows the program's name in parentheses, and T
        // means stopped by a signal. The process number alone would not tell a stopped probe from
        // a running one.
        const auto stopped = [&installing] {
            QFile status(QStringLiteral("/proc/%1/stat").arg(installing.processId()));
            return status.open(QIODevice::ReadOnly) && status.readAll().contains(") T ");
        };
        QTRY_VERIFY_WITH_TIMEOUT(stopped(), 30000);
    }
    // With a commit each second, 2.5 seconds let the journal commit at least once after the step.
    // Copying at once could miss the dangerous state, in which the rename is on disk but the data
    // is not.
    QTest::qWait(2500);
    // The copy is taken while the image is still mounted, so it holds what a disk would after
    // losing power and not what an orderly unmount writes out.
    QCOMPARE(run(QStringLiteral("cp"), { QStringLiteral("--sparse=always"), image, copy }), 0);
    // Not until the copy exists: a probe that went on or ended earlier could change what is
    // copied.
    installing.kill();

    const int checked = run(QStringLiteral("e2fsck"), { QStringLiteral("-f"), QStringLiteral("-y"), copy });
    // e2fsck exits with 0 when it found nothing and with 1 when it corrected errors. Higher codes
    // mean that errors remain or that the check itself failed.
    QVERIFY2(checked == 0 || checked == 1, qPrintable(QStringLiteral("e2fsck exited with %1").arg(checked)));
    QCOMPARE(run(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("loop"), copy, copyMounted }), 0);
    const QString found = QDir(copyMounted).filePath(QStringLiteral("solvane-demo"));
    // Compares the whole folder, not just the program, so that a large file left empty or cut
    // short is noticed even where the program still runs.
    QVERIFY2(folderDigest(found) == expected.value(whole),
        qPrintable(QStringLiteral("the folder after the cut is not version %1 whole: %2")
                       .arg(whole, runProgram(QDir(found).filePath(QStringLiteral("solvane-demo"))))));
}

void InstallerTest::asAUserWithoutPrivileges_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");
    // Root lists and removes any folder; an ordinary user cannot, which an archive can use.
    QTest::newRow("a folder nobody may list hides a link out") << "hidden link" << 3 << "is a link";
    // The empty text is contained in any output, so for the rows that install, the exit code is
    // what decides.
    QTest::newRow("a read-only folder in the installed version") << "read-only installed" << 0 << "";
    QTest::newRow("a read-only folder in the update") << "read-only update" << 0 << "";
}

void InstallerTest::asAUserWithoutPrivileges()
{
    QFETCH(QString, fault);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    LoopbackHttpServer server;
    QList<ArchiveEntry> entries = applicationFolder(QStringLiteral("1.1.0"));
    if (fault == u"hidden link") {
        // Mode 0111 lets a user pass through the folder but not list it, so a check that walks the
        // folders would not see the links in it.
        entries.append({ QStringLiteral("share/hid"), {}, ArchiveEntry::Directory, {}, 0111 });
        // "a" leads back to its own folder. Ten times "a/" therefore counts as ten levels as text
        // but moves nowhere on disk.
        entries.append({ QStringLiteral("share/hid/a"), {}, ArchiveEntry::Symlink, QStringLiteral(".") });
        // Counted as text, ten levels down and eleven up end in share/, inside the folder.
        // Followed on disk, all eleven steps up start at share/hid and lead out of the
        // application's folder.
        entries.append({ QStringLiteral("share/hid/e"), {}, ArchiveEntry::Symlink,
            QStringLiteral("a/a/a/a/a/a/a/a/a/a/") + QStringLiteral("../").repeated(11)
                + QStringLiteral("etc/passwd") });
    } else if (fault == u"read-only update") {
        entries.append({ QStringLiteral("share/locked"), {}, ArchiveEntry::Directory, {}, 0555 });
        // The file comes after its folder, whose 0555 mode would keep an ordinary user from
        // creating anything in it if it were applied at once.
        entries.append({ QStringLiteral("share/locked/file"), "x" });
    } else {
        // Adds to the folder that init() wrote. The recorded digest no longer fits after this, but
        // this row installs and is not compared with it.
        writeFolder(m_root, { { QStringLiteral("share/locked/file"), "x" } });
        // 0x5555 is read and execute for everyone. Without write permission on the folder its
        // owner cannot delete the file in it, which is what removing the old version has to cope
        // with.
        QFile::setPermissions(QDir(m_root).filePath(QStringLiteral("share/locked")), QFile::Permissions(0x5555));
    }
    const Release next = release(entries, m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    // The parent folder goes to user 65534 too, so that the probe may create its work folder and
    // swap there. This has to come after the last change to the files.
    QVERIFY(QProcess::execute(
                QStringLiteral("chown"), { QStringLiteral("-R"), QStringLiteral("65534:65534"), m_folder->path() })
        == 0);
    QProcess probe;
    probe.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral(INSTALL_PROBE), m_root, server.url(QStringLiteral("/app.tar.gz")).toString(),
            QString::number(next.length), QString::fromLatin1(next.signature),
            QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0") });
    QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 20000);
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    QVERIFY2(probe.exitCode() == exitCode, qPrintable(errors));
    QVERIFY2(errors.contains(expected), qPrintable(errors));
    // Whatever happened, nothing of the install stays beside the folder, for that user either.
    QCOMPARE(leftovers(), QStringList());
    if (exitCode == 0) {
        // The archive gave the folder mode 0555; the installed one has to be writable by its
        // owner.
        if (fault == u"read-only update") // and the next update can take it away again
            QVERIFY(QFileInfo(QDir(m_root).filePath(QStringLiteral("share/locked"))).permissions() & QFile::WriteOwner);
    } else {
        expectUntouched();
    }
}

// In each row the release ends up installed. The second column says whether the delta did it or
// the full archive had to take over.
void InstallerTest::prefersADeltaAndFallsBackToTheArchive_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("deltaUsed");
    QTest::newRow("the delta fits") << "" << true;
    QTest::newRow("an installed file was changed") << "changed installed" << false;
    QTest::newRow("the delta's signature is another key's") << "other key" << false;
    QTest::newRow("the delta is damaged") << "damaged" << false;
    QTest::newRow("the delta is not on the server") << "missing" << false;
    QTest::newRow("the delta is longer than announced") << "longer" << false;
    QTest::newRow("the delta is from another version") << "other version" << false;
}

void InstallerTest::prefersADeltaAndFallsBackToTheArchive()
{
    QFETCH(QString, fault);
    QFETCH(bool, deltaUsed);
    // The installed 1.0.0 is the one the delta was made from: the same files as its archive.
    QTemporaryDir work;
    // Returns the path of the saved file, which is closed and complete when the lambda returns.
    const auto save = [&work](const QString &name, const QByteArray &content) {
        QFile file(work.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    };
    QList<ArchiveEntry> newer = applicationFolder(QStringLiteral("1.1.0"));
    newer.append({ QStringLiteral("share/new-in-1.1.txt"), "new" });
    const Release next = release(newer, m_key);
    const QString deltaPath = work.filePath(QStringLiteral("update.delta"));
    writeDelta(save(QStringLiteral("old.tar.gz"), makeTarGz(applicationFolder(QStringLiteral("1.0.0")))),
        save(QStringLiteral("new.tar.gz"), next.archive), deltaPath);
    QFile deltaFile(deltaPath);
    QVERIFY(deltaFile.open(QIODevice::ReadOnly));
    QByteArray delta = deltaFile.readAll();
    // Done before the delta is signed below, so the signature covers the damaged bytes and holds.
    // The damage has to be noticed when the delta is read or applied.
    if (fault == u"damaged")
        delta[delta.size() - 700] = char(delta[delta.size() - 700] ^ 0x5a);

    LoopbackHttpServer server;
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive, .contentType = "application/gzip" });
    // In the "longer" row the server sends four bytes more than the length announced further down.
    if (fault != u"missing")
        server.serve(QStringLiteral("/app.delta"), { .body = delta + (fault == u"longer" ? "more" : "") });
    AppcastItem item = offer(server, next);
    // The full archive keeps its good signature in this row; only the delta is signed by a key
    // that the installer does not know.
    const SigningKey signer = fault == u"other key" ? SigningKey::generate() : m_key;
    // For "other version" the delta is offered for 0.9.0 while 1.0.0 is installed, so it does not
    // apply, although its bytes would fit.
    item.deltas.append({ fault == u"other version" ? QStringLiteral("0.9.0") : QStringLiteral("1.0.0"),
        server.url(QStringLiteral("/app.delta")), delta.size(), QString::fromLatin1(signer.signBase64(delta)) });
    // One file no longer matches what the delta was made from. The full archive does not depend on
    // the installed files and still works.
    if (fault == u"changed installed")
        writeFolder(m_root, { { QStringLiteral("share/applications/solvane-demo.desktop"), "changed by hand" } });

    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    QList<Installer::Path> paths;
    connect(&installer, &Installer::pathTaken, this, [&paths](Installer::Path path) { paths.append(path); });
    const QString executable = awaitTask(installer.install(item));

    QCOMPARE(runProgram(executable), QStringLiteral("solvane-demo 1.1.0"));
    QVERIFY(QFile::exists(QDir(m_root).filePath(QStringLiteral("share/new-in-1.1.txt"))));
    // One path is reported for each install, so a delta that was tried and given up is not among
    // them.
    QCOMPARE(paths, QList<Installer::Path> { deltaUsed ? Installer::Path::Delta : Installer::Path::Full });
    // The full archive is fetched only when the delta could not be used.
    QCOMPARE(server.requests().contains(QStringLiteral("/app.tar.gz")), !deltaUsed);
    // A delta for another version is not even requested. One that is missing on the server is
    // asked for in vain, and that request is counted.
    QCOMPARE(server.requests().contains(QStringLiteral("/app.delta")), fault != u"other version");
    // The reason is kept when a delta was tried and failed. It stays empty after a success, and
    // also when no delta matched the installed version.
    QCOMPARE(installer.lastDeltaFailure.isEmpty(), deltaUsed || fault == u"other version");
    QCOMPARE(leftovers(), QStringList());
}

// The first column is what happens between staging and the end of the application; the second is
// the version that has to run afterwards.
void InstallerTest::installsWhatWasStagedOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("runningAfter");
    QTest::newRow("installed at quit") << "install"
                                       << "solvane-demo 1.1.0";
    QTest::newRow("the application ends without installing") << "drop"
                                                             << "solvane-demo 1.0.0";
    QTest::newRow("another copy installed a version meanwhile") << "replaced"
                                                                << "solvane-demo 1.0.5";
    QTest::newRow("the staged folder was changed meanwhile") << "tampered"
                                                             << "solvane-demo 1.0.0";
}

// "Install on Quit": the release is downloaded and verified at once, the installed folder stays
// as it is until the quit, and then the staged release is checked again before the swap.
void InstallerTest::installsWhatWasStagedOnlyWhenAsked()
{
    QFETCH(QString, then);
    QFETCH(QString, runningAfter);
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    // Held by a pointer so that the test can destroy it at a chosen moment, as the end of the
    // application would.
    auto installer = std::make_unique<Installer>(m_network, m_root, m_key.publicKeyBase64);
    const AppcastItem item = offer(server, next);
    awaitTask(installer->stage(item));
    QCOMPARE(installer->stagedVersion(), QStringLiteral("1.1.0"));
    // Staging must not touch the installed folder; the one visible change is a single work folder
    // beside it.
    QCOMPARE(folderDigest(m_root), m_installedDigest);
    QCOMPARE(leftovers().size(), 1);
    // Staged and locked: another copy's clean-up leaves it alone.
    Installer(m_network, m_root, m_key.publicKeyBase64).removeLeftovers();
    QCOMPARE(leftovers().size(), 1);

    QString executable;
    if (then == u"install") {
        // installStaged() returns the program's path directly and is not a task to await.
        executable = installer->installStaged();
        QCOMPARE(runProgram(executable), runningAfter);
    } else if (then == u"replaced") {
        // Version 1.0.5 is older than the staged 1.1.0, so the order of versions would allow the
        // swap. It is refused because the installed version is no longer the one that was there
        // when the release was staged.
        writeFolder(m_root, applicationFolder(QStringLiteral("1.0.5")));
        QVERIFY_THROWS_EXCEPTION(UpdateException, installer->installStaged());
    } else if (then == u"tampered") {
        // There is exactly one work folder at this point, as checked above, and it holds the
        // staged release.
        const QString staged = QDir(m_folder->path()).filePath(leftovers().constFirst());
        // Searched for by name, so the test does not depend on how the work folder is laid out
        // inside.
        QDirIterator manifests(
            staged, { QStringLiteral("solvane-manifest.json") }, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(manifests.hasNext());
        QFile manifest(manifests.next());
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Still valid JSON with the right version, but for another application. The signature was
        // checked on the downloaded archive and cannot show a change made to the unpacked files
        // since.
        manifest.write(R"({"name": "other-app", "version": "1.1.0", "executable": "solvane-demo"})");
        manifest.close();
        QVERIFY_THROWS_EXCEPTION(UpdateException, installer->installStaged());
    }
    if (then != u"drop") // installed or refused, it is staged no more
        QCOMPARE(installer->stagedVersion(), QString());
    // Destroying the installer is what clears the staged release in the "drop" row, where nothing
    // else has touched it.
    installer.reset();
    QCOMPARE(runProgram(QDir(m_root).filePath(QStringLiteral("solvane-demo"))), runningAfter);
    QCOMPARE(leftovers(), QStringList()); // the staged release, or the version it replaced, is gone
}

// Each installed version is tried with install() and with stage(), as both have to refuse on their
// own.
void InstallerTest::refusesAVersionThatIsNotNewer_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("staged");
    QTest::addColumn<QString>("reason");
    // Shared by the rows in which the versions can be compared. The last pair of rows has a
    // message of its own.
    const QString notOlder = QStringLiteral("which is not older than 1.1.0; nothing was installed");
    for (const bool staged : { false, true }) {
        QTest::addRow("the same version installed meanwhile%s", staged ? ", staged" : "")
            << "1.1.0" << staged << notOlder;
        QTest::addRow("a newer version installed meanwhile%s", staged ? ", staged" : "")
            << "1.2.0" << staged << notOlder;
        // What follows the plus sign does not count in the comparison, and 1.1 equals 1.1.0, so
        // this is the same version as the one offered.
        QTest::addRow("another build of the same version installed meanwhile%s", staged ? ", staged" : "")
            << "1.1+20261215" << staged << notOlder;
        // The space in "1.1.0 (7)" makes the version impossible to order. It then counts as not
        // known to be older, and the install is refused instead of risking a step back.
        QTest::addRow("an installed version that cannot be ordered%s", staged ? ", staged" : "")
            << "1.1.0 (7)" << staged
            << "Version 1.1.0 is not known to be newer than the installed version 1.1.0 (7): 1.1.0 (7) cannot be "
               "ordered (it holds the character U+0020";
    }
}

// Another copy, or the person, may have installed the offered version or a newer one since this
// copy read its feed: nothing is downloaded, nothing is swapped back.
void InstallerTest::refusesAVersionThatIsNotNewer()
{
    QFETCH(QString, installed);
    QFETCH(bool, staged);
    QFETCH(QString, reason);
    // Written over the 1.0.0 from init(), whose digest is out of date from here on; the test takes
    // its own in the next line.
    writeFolder(m_root, applicationFolder(installed));
    const QByteArray before = folderDigest(m_root);
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    const AppcastItem item = offer(server, next);
    try {
        if (staged)
            awaitTask(installer.stage(item));
        else
            awaitTask(installer.install(item));
        QFAIL("the version was installed");
    } catch (const UpdateException &error) {
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
    // The check comes before the download, so the server must not have been asked for anything.
    QCOMPARE(server.requests(), QStringList());
    QCOMPARE(folderDigest(m_root), before);
    // A refused stage() must leave nothing behind that a later quit could install.
    QCOMPARE(installer.stagedVersion(), QString());
    QCOMPARE(leftovers(), QStringList());
}

// Runs the tests with a QCoreApplication: the event loop that downloads and coroutines need is
// there, and no display is required.
QTEST_GUILESS_MAIN(InstallerTest)
#include "tst_installer.moc"
