/*
 * Runs the release tool's apt commands as child processes and judges them from outside, by exit
 * code, printed text and the files they leave. init() gives each test function, and each data row,
 * a fresh temporary folder with a new key and its exported keyring, so no test sees another's
 * state. The tests build packages with makeDeb(), pass them to the tool through publish() or
 * run(), then read the repository back with fileBytes(), releaseField() and gpgvAccepts(). run()
 * also gathers what the tool prints in m_said, which the secret key test searches at its end. The
 * last test works against a second process that keeps swapping the package file while the tool
 * reads it.
 */
#include "ReleaseFixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// solvane-release apt as a publisher runs it, with Debian's own apt-ftparchive, gpg and dpkg-deb:
// what it writes verifies with gpgv against the keyring it exports (as apt checks a source's
// Signed-By), lists exactly the packages given, expires when it says, and what apt must never read
// (a hostile package, a bad validity, a key anyone can read) is refused with nothing written.
class AptRepositoryTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The slots ending in _data
    // are not tests themselves: they fill the table for the slot of the same name without the
    // suffix, so the two must be renamed together.
    void init();
    void publishesARepositoryAptVerifies();
    void refreshSignsANewDateAndValidUntil();
    void validityFitsAReleaseCadence_data();
    void validityFitsAReleaseCadence();
    void adviceKeepsTheKeyWhereReleasesAreSigned();
    void refusesWhatAptMustNotRead_data();
    void refusesWhatAptMustNotRead();
    void keygenTakesOnlyANewHome_data();
    void keygenTakesOnlyANewHome();
    void keygenNamesTheKeyAsGiven_data();
    void keygenNamesTheKeyAsGiven();
    void neverShowsTheSecretKey();
    void publishesThePackageItChecked();

private:
    using Run = ProgramRun;
    Run run(const QStringList &arguments, const QProcessEnvironment &environment = {}) const;
    Run publish(const QStringList &packages, const QStringList &extra = {}) const;
    QString makeDeb(const QString &fileName, const QByteArray &control, const QByteArray &content = "payload") const;
    QByteArray controlOf(const QString &name, const QString &version, const QString &architecture = "all") const;
    QMap<QString, QByteArray> repositoryContents() const;
    QByteArray fileBytes(const QString &path) const;
    bool gpgvAccepts(const QString &signedFile, const QString &detachedData = {}) const;
    QString releaseField(const QString &name) const;

    // Holds everything a test writes: key home, keyring, repository and packages. Replacing it in
    // init() deletes the previous folder with its contents.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_home;
    QString m_keyring;
    // Only a path after init(): the folder does not exist until a publish makes it, so
    // repositoryContents() is empty before that.
    QString m_repository;
    QString m_said; // everything the tool printed
};

namespace {

// Looks a program up on the PATH of the test process. A missing one ends the whole test binary at
// once, because runProgram() would otherwise report it as a failure of the thing under test, such
// as a signature gpgv rejects.
QString program(const char *name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        qFatal("%s is not installed (scripts/install-deps installs it)", name);
    return path;
}

// Runs a helper program and gives its exit code, or -1 if it has not finished within 60 seconds;
// callers compare with 0, so a timeout counts as failure. The process object is local, so a
// program still running at that point is killed when it goes out of scope.
int runProgram(const QString &name, const QStringList &arguments, const QString &folder = {})
{
    QProcess process;
    // An empty folder leaves the program in the test's own working directory; makeDeb() passes its
    // build folder, which lets it name the archive members by relative paths.
    process.setWorkingDirectory(folder);
    process.start(program(qPrintable(name)), arguments);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitCode();
}

// Text that is not such a date, including the empty string releaseField() gives for a missing
// field, yields an invalid QDateTime. secsTo() is 0 with an invalid date on either side, so the
// comparisons with a number of days fail.
QDateTime rfc2822(const QString &text)
{
    return QDateTime::fromString(text, Qt::RFC2822Date);
}

} // namespace

// A check that fails here makes Qt Test skip the test function for that row, so the tests may rely
// on the key and keyring being there.
void AptRepositoryTest::init()
{
    // gpg's agent socket lives in the home: a short path, as on a publisher's machine.
    m_folder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/apt-XXXXXX"));
    QVERIFY(m_folder->isValid());
    m_home = m_folder->filePath(QStringLiteral("key"));
    m_keyring = m_folder->filePath(QStringLiteral("archive-keyring.gpg"));
    m_repository = m_folder->filePath(QStringLiteral("apt"));
    m_said.clear();
    // Standard output carries the key's fingerprint alone, 40 upper-case hexadecimal digits and a
    // line feed, so that a script can take it as it is. The keyring command below must print the
    // same fingerprint, which shows that it exported the key just made.
    const Run keygen = run({ "apt", "keygen", "--gpg-home", m_home, "--name", "Test archive <archive@example.org>" });
    QVERIFY2(keygen.exitCode == 0, qPrintable(keygen.errors));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{40}\n$")).match(keygen.output).hasMatch(),
        qPrintable(keygen.output));
    const Run keyring = run({ "apt", "keyring", "--gpg-home", m_home, "--output", m_keyring });
    QVERIFY2(keyring.exitCode == 0, qPrintable(keyring.errors));
    QCOMPARE(keyring.output, keygen.output);
}

// Every run made through here is added to m_said, errors first. The const_cast lets const helpers
// such as publish() record too; it is valid because the test object itself is not const.
AptRepositoryTest::Run AptRepositoryTest::run(
    const QStringList &arguments, const QProcessEnvironment &environment) const
{
    const Run result = runToEnd(QStringLiteral(RELEASE_TOOL), arguments, 60000, environment);
    const_cast<AptRepositoryTest *>(this)->m_said += result.errors + result.output;
    return result;
}

// Options in extra go before the packages. A test that needs another home, repository or
// environment calls run() with the whole command line instead.
AptRepositoryTest::Run AptRepositoryTest::publish(const QStringList &packages, const QStringList &extra) const
{
    return run(QStringList { "apt", "publish", "--gpg-home", m_home, "--repository", m_repository } + extra + packages);
}

// The least a binary package's control file needs, one field to a line. The refusal test replaces
// single lines of this text, so each field must stay on a line of its own in the form "Name:
// value".
QByteArray AptRepositoryTest::controlOf(const QString &name, const QString &version, const QString &architecture) const
{
    return QStringLiteral("Package: %1\nVersion: %2\nArchitecture: %3\nMaintainer: Test <test@example.org>\n"
                          "Description: a test package\n")
        .arg(name, version, architecture)
        .toUtf8();
}

// A .deb put together by hand (ar, tar) as an attacker could, so that its control file may hold
// what dpkg-deb --build would never write.
QString AptRepositoryTest::makeDeb(const QString &fileName, const QByteArray &control, const QByteArray &content) const
{
    // The build folder is named by a hash, since fileName may hold a slash or a line break.
    // Packages with different names then get separate trees and do not mix their files.
    const QString work = m_folder->filePath(QStringLiteral("build-%1").arg(qHash(fileName)));
    QDir().mkpath(work + QStringLiteral("/control"));
    QDir().mkpath(work + QStringLiteral("/data/usr/share/test"));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("%s cannot be written", qPrintable(path));
    };
    write(work + QStringLiteral("/control/control"), control);
    write(work + QStringLiteral("/data/usr/share/test/file"), content);
    write(work + QStringLiteral("/debian-binary"), "2.0\n");
    // fileName may name a subfolder, as "in/other-name.deb" does, and ar does not create folders.
    QDir().mkpath(QFileInfo(m_folder->filePath(fileName)).path());
    const QString deb = m_folder->filePath(fileName);
    // A .deb is an ar archive whose members must come in this order: the format version, the
    // control archive, the data archive. ar stores them in the order given, so the arguments may
    // not be rearranged.
    if (runProgram("tar", { "-czf", "control.tar.gz", "-C", "control", "./control" }, work) != 0
        || runProgram("tar", { "-czf", "data.tar.gz", "-C", "data", "." }, work) != 0
        || runProgram("ar", { "rc", deb, "debian-binary", "control.tar.gz", "data.tar.gz" }, work) != 0)
        qFatal("%s cannot be made", qPrintable(deb));
    return deb;
}

// A snapshot of the whole tree, from path to bytes, for comparing before and after a run. Hidden
// and system entries are included so that a leftover temporary file or a dangling link shows up as
// a difference too. Whatever is not a regular file gets the marker "(folder)", which makes an
// added or removed empty folder count.
QMap<QString, QByteArray> AptRepositoryTest::repositoryContents() const
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(m_repository, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        contents.insert(path, QFileInfo(path).isFile() ? fileBytes(path) : QByteArray("(folder)"));
    }
    return contents;
}

// A file that is missing or cannot be opened gives the same empty result as an empty file. Tests
// that need the file to exist compare with known contents or look for text in it.
QByteArray AptRepositoryTest::fileBytes(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// gpgv with the exported keyring alone: what apt runs for a source whose Signed-By names it.
bool AptRepositoryTest::gpgvAccepts(const QString &signedFile, const QString &detachedData) const
{
    // gpgv gets the test folder as its home, not the publisher's, so the key has to come from the
    // exported keyring. For a detached signature the order matters: first the signature, then the
    // data it covers.
    QStringList arguments { "--homedir", m_folder->path(), "--keyring", m_keyring, signedFile };
    if (!detachedData.isEmpty())
        arguments.append(detachedData);
    return runProgram("gpgv", arguments) == 0;
}

// Gives the value of the first line that starts with the name, a colon and a space. For "Date" the
// prefix is 4 + 2 = 6 characters long, and the rest of the line is returned. The colon keeps
// "Date" from matching a longer field name. An absent field or an absent Release gives an empty
// string.
QString AptRepositoryTest::releaseField(const QString &name) const
{
    for (const QString &line : QString::fromUtf8(fileBytes(m_repository + "/Release")).split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QStringLiteral(": ")))
            return line.mid(name.size() + 2);
    }
    return {};
}

void AptRepositoryTest::publishesARepositoryAptVerifies()
{
    const QString first = makeDeb("in/hello_1.0_all.deb", controlOf("hello", "1.0"));
    // The file name says nothing of the package, and the version has an epoch, "2:", so the name
    // in the pool can only come from the control file.
    const QString second = makeDeb("in/other-name.deb", controlOf("hello", "2:1.1~rc1-2", "amd64"));
    const Run published = publish({ first, second }, { "--valid-for", "3", "--origin", "Example" });
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
    QVERIFY2(published.output.contains("added pool/hello_1.0_all.deb"), qPrintable(published.output));
    // Named as Debian names it, whatever the file was called; the epoch is not in the name.
    QVERIFY2(published.output.contains("added pool/hello_1.1~rc1-2_amd64.deb"), qPrintable(published.output));
    QCOMPARE(fileBytes(m_repository + "/pool/hello_1.0_all.deb"), fileBytes(first));

    // Signed, both ways apt reads it, by the key of the exported keyring.
    QVERIFY(gpgvAccepts(m_repository + "/InRelease"));
    QVERIFY(gpgvAccepts(m_repository + "/Release.gpg", m_repository + "/Release"));
    const QByteArray inRelease = fileBytes(m_repository + "/InRelease");
    QVERIFY(inRelease.startsWith("-----BEGIN PGP SIGNED MESSAGE-----"));
    // The clear-signed file repeats the Release text byte for byte. This holds as long as no line
    // of it begins with a dash, which clear-signing would escape.
    QVERIFY(inRelease.contains(fileBytes(m_repository + "/Release")));

    // The Release names the index by its hash; the index lists both packages at their place.
    const QByteArray packages = fileBytes(m_repository + "/Packages");
    const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(packages, QCryptographicHash::Sha256).toHex());
    // A checksum line is a space, the hash, the size padded on the left to 16 characters, and the
    // name. An index of 812 bytes is thus written with 13 spaces before the 812, beyond the
    // separating one.
    QVERIFY2(fileBytes(m_repository + "/Release")
                 .contains(QStringLiteral(" %1 %2 Packages\n").arg(sha256).arg(packages.size(), 16).toUtf8()),
        fileBytes(m_repository + "/Release").constData());
    QVERIFY(packages.contains("Filename: pool/hello_1.0_all.deb\n"));
    QVERIFY(packages.contains("Version: 2:1.1~rc1-2\n"));
    // The first entry starts the file and has no line feed before it, so two packages give one
    // match, and 1 + 1 = 2.
    QCOMPARE(packages.count("\nPackage: ") + 1, 2);
    QCOMPARE(releaseField("Origin"), QStringLiteral("Example"));

    // Valid for the days asked, from now.
    const QDateTime date = rfc2822(releaseField("Date"));
    // The minute allows for the time the tool took and works in both directions; the exact check
    // is the next one, between two fields of the same Release.
    QVERIFY(qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    QCOMPARE(date.secsTo(rfc2822(releaseField("Valid-Until"))), 3 * 24 * 3600);

    // Readable by the web server; nothing half-made left beside.
    for (const QString &name :
        QStringList { "InRelease", "Release", "Release.gpg", "Packages", "pool/hello_1.0_all.deb" }) {
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(m_repository + "/" + name).constData(), &status), 0);
        // The mask drops the file type bits that stat() returns along with the permissions.
        QCOMPARE(status.st_mode & 0777, mode_t(0644));
    }
    QStringList entries = QDir(m_repository).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The sort goes by character code, so capitals come before "pool". The list must match
    // exactly, which is how a leftover temporary file, hidden or not, would be noticed.
    entries.sort();
    QCOMPARE(entries, QStringList({ "InRelease", "Packages", "Release", "Release.gpg", "pool" }));

    // Publishing the same file again keeps it, and says so.
    const Run again = publish({ first });
    QVERIFY2(again.exitCode == 0, qPrintable(again.errors));
    QVERIFY2(again.output.contains("kept pool/hello_1.0_all.deb"), qPrintable(again.output));
}

void AptRepositoryTest::refreshSignsANewDateAndValidUntil()
{
    const QString deb = makeDeb("hello_1.0_all.deb", controlOf("hello", "1.0"));
    // Published for 7 days and refreshed for 2, so the 2 days found below cannot be left over from
    // the publish.
    QCOMPARE(publish({ deb }, { "--valid-for", "7" }).exitCode, 0);
    const QByteArray packages = fileBytes(m_repository + "/Packages");
    const QDateTime firstDate = rfc2822(releaseField("Date"));
    QTest::qWait(1100); // the Date counts seconds

    const Run refreshed
        = run({ "apt", "refresh", "--gpg-home", m_home, "--repository", m_repository, "--valid-for", "2" });
    QVERIFY2(refreshed.exitCode == 0, qPrintable(refreshed.errors));
    QVERIFY2(refreshed.output.contains("1 packages"), qPrintable(refreshed.output));
    const QDateTime date = rfc2822(releaseField("Date"));
    QVERIFY(date > firstDate);
    QCOMPARE(date.secsTo(rfc2822(releaseField("Valid-Until"))), 2 * 24 * 3600);
    // A refresh signs a new Release over the same index: the packages list has to stay the same to
    // the byte, while both signed forms must follow the new Release.
    QCOMPARE(fileBytes(m_repository + "/Packages"), packages);
    QVERIFY(gpgvAccepts(m_repository + "/InRelease"));
    QVERIFY(fileBytes(m_repository + "/InRelease").contains(fileBytes(m_repository + "/Release")));
}

// The key is renewed by hand where releases are signed, not by an unattended job: without
// --valid-for the Release lasts a season of releases, and at most a year.
void AptRepositoryTest::validityFitsAReleaseCadence_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("validFor");
    // The validity expected in the finished Release. An empty validFor leaves the option out, so
    // those rows pin the default of 90 days; 366 is the upper end of the accepted range, and the
    // refusal test covers 367.
    QTest::addColumn<int>("days");
    QTest::newRow("publish, by default") << "publish" << QStringList {} << 90;
    QTest::newRow("refresh, by default") << "refresh" << QStringList {} << 90;
    QTest::newRow("refresh, for the longest allowed") << "refresh" << QStringList { "--valid-for", "366" } << 366;
}

void AptRepositoryTest::validityFitsAReleaseCadence()
{
    QFETCH(QString, command);
    QFETCH(QStringList, validFor);
    QFETCH(int, days);
    const QString deb = makeDeb("hello_1.0_all.deb", controlOf("hello", "1.0"));
    // The refresh rows first publish for 1 day, and the comma operator drops that result and keeps
    // the refresh's. The 90 or 366 days found can then only come from the refresh. A publish that
    // failed would still be noticed, as refresh refuses a repository without packages.
    const Run done = command == u"publish"
        ? publish({ deb }, validFor)
        : (publish({ deb }, { "--valid-for", "1" }),
            run(QStringList { "apt", "refresh", "--gpg-home", m_home, "--repository", m_repository } + validFor));
    QVERIFY2(done.exitCode == 0, qPrintable(done.errors));
    const QDateTime date = rfc2822(releaseField("Date"));
    // For the default this is 90 * 24 * 3600 = 7776000 seconds, exact because both fields belong
    // to the same Release.
    QCOMPARE(date.secsTo(rfc2822(releaseField("Valid-Until"))), qint64(days) * 24 * 3600);
    // The report must name the expiry too, in UTC and ISO form (with a T before the time and a Z
    // at the end), since that tells the publisher when the next refresh is due.
    QVERIFY2(done.output.contains(rfc2822(releaseField("Valid-Until")).toUTC().toString(Qt::ISODate)),
        qPrintable(done.output));
}

// Whoever holds the repository's key can have apt install a package of theirs as root on every
// machine with the source: what the tool advises keeps it with the release keys, never on the
// always-on host of the scheduled job.
void AptRepositoryTest::adviceKeepsTheKeyWhereReleasesAreSigned()
{
    const QString home = m_folder->filePath("advised");
    const Run keygen = run({ "apt", "keygen", "--gpg-home", home, "--name", "Advised archive" });
    QVERIFY2(keygen.exitCode == 0, qPrintable(keygen.errors));
    // gpg leaves an agent running for each home it has used. This home is used once, so its agent
    // is stopped here.
    runProgram("gpgconf", { "--homedir", home, "--kill", "gpg-agent" });
    const QString deb = makeDeb("hello_1.0_all.deb", controlOf("hello", "1.0"));
    const Run published = publish({ deb });
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
    const Run refreshed = run({ "apt", "refresh", "--gpg-home", m_home, "--repository", m_repository });
    QVERIFY2(refreshed.exitCode == 0, qPrintable(refreshed.errors));
    // The advice of keygen is read from its errors, because its standard output is kept for the
    // fingerprint; the other reports and the help texts are read from standard output.
    const QMap<QString, QString> advice {
        { "apt keygen's advice", keygen.errors },
        { "apt publish's report", published.output },
        { "apt refresh's report", refreshed.output },
        { "apt keygen --help", run({ "apt", "keygen", "--help" }).output },
        { "apt publish --help", run({ "apt", "publish", "--help" }).output },
        { "apt refresh --help", run({ "apt", "refresh", "--help" }).output },
    };
    for (auto it = advice.cbegin(); it != advice.cend(); ++it) {
        // Wrapped lines and indentation become single spaces, so the phrase is found even where
        // the text breaks in the middle of it.
        const QString text = it.value().simplified();
        QVERIFY2(text.contains("where releases are signed"), qPrintable(it.key() + ": " + text));
        QVERIFY2(!text.contains("scheduled", Qt::CaseInsensitive), qPrintable(it.key() + ": " + text));
    }
}

void AptRepositoryTest::refusesWhatAptMustNotRead_data()
{
    // Picks the branch of the test that prepares the case. An empty setup changes nothing, and one
    // that starts with a control field's name is itself the line to put into the control file.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("arguments"); // after "apt"; {home}, {repository}, {deb}, {folder} expanded
    // 2 stands for a command line that lacks something, 1 for input or surroundings the tool
    // refuses.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");
    const QStringList publishing { "publish", "--gpg-home", "{home}", "--repository", "{repository}" };
    const QString hostile = "names itself in a way Debian does not allow";

    QTest::newRow("no package to publish") << "" << publishing << 2 << "apt publish needs PACKAGE";
    QTest::newRow("a refresh of a repository without packages")
        << "" << QStringList { "refresh", "--gpg-home", "{home}", "--repository", "{repository}" } << 1
        << "{repository} holds no packages";
    QTest::newRow("a file that is not a .deb")
        << "notes.txt" << publishing + QStringList { "{deb}" } << 1 << "{deb} is not a .deb";
    QTest::newRow("a .deb that is no package")
        << "not a package" << publishing + QStringList { "{deb}" } << 1 << "{deb} is not a package dpkg reads";
    QTest::newRow("a missing .deb") << "" << publishing + QStringList { "{folder}/missing.deb" } << 1
                                    << "{folder}/missing.deb cannot be read: No such file or directory";
    QTest::newRow("a package name with a path") << "Package: ../../etc/evil" << publishing + QStringList { "{deb}" }
                                                << 1 << "{deb} is not a package dpkg reads";
    QTest::newRow("a version with a path") << "Version: 1.0/../../../evil" << publishing + QStringList { "{deb}" } << 1
                                           << "{deb} is not a package dpkg reads";
    // Unlike the two rows above, which expect dpkg's reading of the package to fail, this one
    // expects the tool's own check of the name. All three values would otherwise end up in a path
    // below the pool.
    QTest::newRow("an architecture with a path")
        << "Architecture: all/../../evil" << publishing + QStringList { "{deb}" } << 1 << hostile;
    QTest::newRow("a file name with a line break")
        << "line break" << publishing + QStringList { "{deb}" } << 1 << "holds a control character";
    QTest::newRow("other bytes under a published name") << "published" << publishing + QStringList { "{deb}" } << 1
                                                        << "hello_1.0_all.deb is published already with other contents";
    QTest::newRow("a file in the pool the tool did not put there")
        << "foreign file" << publishing + QStringList { "{folder}/hello_1.0_all.deb" } << 1
        << "{repository}/pool/index.html is not a package this tool put there";
    // 0 and 367 lie just outside the range on either side, "a week" is no number, and "-1" must be
    // taken as the option's value and refused as such.
    for (const QString &days : QStringList { "0", "367", "a week", "-1" })
        QTest::newRow(qPrintable("valid for " + days))
            << "" << publishing + QStringList { "--valid-for", days, "{folder}/hello_1.0_all.deb" } << 1
            << "--valid-for must be a number of days from 1 to 366";
    // Written as given, the line feed would end the Origin line and make "Signed-By: x" a field of
    // its own in the signed Release.
    QTest::newRow("an origin that would add a field")
        << "" << publishing + QStringList { "--origin", "Example\nSigned-By: x", "{folder}/hello_1.0_all.deb" } << 1
        << "--origin must be a short name";
    QTest::newRow("apt-ftparchive missing")
        << "no apt-ftparchive" << publishing + QStringList { "{folder}/hello_1.0_all.deb" } << 1
        << "apt-ftparchive is not installed: install Debian's apt-utils (apt-get install apt-utils)";
    QTest::newRow("a key others can read") << "open home" << publishing + QStringList { "{folder}/hello_1.0_all.deb" }
                                           << 1 << "{home} can be read by others (mode 0755): run chmod 700 {home}";
    // Whoever can add a file there between the tool's look at the pool and apt-ftparchive's gets
    // their package indexed and signed.
    QTest::newRow("a repository others can write")
        << "open repository" << publishing + QStringList { "{folder}/hello_1.0_all.deb" } << 1
        << "{repository} can be written by others (mode 0777)";
    QTest::newRow("a pool others can write") << "open pool" << publishing + QStringList { "{folder}/hello_1.0_all.deb" }
                                             << 1 << "{repository}/pool can be written by others (mode 0775)";
    // The repository itself does not exist yet; the refusal concerns the folder above it, where
    // others could put a folder of their own in its place.
    QTest::newRow("a repository in a folder others can write")
        << "open parent"
        << QStringList { "publish", "--gpg-home", "{home}", "--repository", "{folder}/shared/apt",
               "{folder}/hello_1.0_all.deb" }
        << 1 << "{folder}/shared can be written by others (mode 0777)";
    // The test makes this home with mode 0700, so the refusal is for the lack of a key and not for
    // its permissions.
    QTest::newRow("a home without a key") << ""
                                          << QStringList { "publish", "--gpg-home", "{folder}/empty", "--repository",
                                                 "{repository}", "{folder}/hello_1.0_all.deb" }
                                          << 1 << "{folder}/empty holds no secret key";
    QTest::newRow("a keyring of a home without a key")
        << "" << QStringList { "keyring", "--gpg-home", "{folder}/empty", "--output", "{folder}/k.gpg" } << 1
        << "{folder}/empty holds no secret key";
}

// Each row goes the same way: prepare the case, expand the placeholders, take a snapshot, run the
// tool, then check exit code, message and that nothing changed. A new setup needs a branch here,
// or the row runs without any preparation.
void AptRepositoryTest::refusesWhatAptMustNotRead()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    const QString valid = makeDeb("hello_1.0_all.deb", controlOf("hello", "1.0"));
    QVERIFY(QDir().mkdir(m_folder->filePath("empty")));
    QVERIFY(QFile::setPermissions(
        m_folder->filePath("empty"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only a path at first. Rows that use {deb} rely on their branch to write this file or to
    // point deb at another one.
    QString deb = m_folder->filePath("hello_2.0_all.deb");
    if (setup.startsWith(QStringLiteral("Package: ")) || setup.startsWith(QStringLiteral("Version: "))
        || setup.startsWith(QStringLiteral("Architecture: "))) {
        // For "Version: 1.0/../../../evil" the field is "Version", and the multiline pattern
        // replaces the whole line "Version: 2.0" with the setup text; the other lines stay as they
        // were.
        const QString field = setup.section(QLatin1Char(':'), 0, 0);
        QString text = QString::fromUtf8(controlOf("hello", "2.0"));
        text.replace(
            QRegularExpression(QStringLiteral("^%1: .*$").arg(field), QRegularExpression::MultilineOption), setup);
        deb = makeDeb("hostile.deb", text.toUtf8());
    } else if (setup == u"notes.txt") {
        // The file's scope ends with the branch, which closes it and flushes its bytes before the
        // tool runs. The branches below that write a file depend on this as well.
        deb = m_folder->filePath("notes.txt");
        QFile file(deb);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(controlOf("hello", "2.0"));
    } else if (setup == u"not a package") {
        QFile file(deb);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The signature that opens an ar archive, followed by nothing usable: it has the right
        // name and start, and fails only once it is read as a package.
        file.write("!<arch>\nnot really\n");
    } else if (setup == u"line break") {
        // The control file is an ordinary one, so the file name is the only ground for refusing
        // it.
        deb = makeDeb("hello\nPackage: evil.deb", controlOf("hello", "2.0"));
    } else if (setup == u"published") {
        QCOMPARE(publish({ valid }).exitCode, 0);
        // Same name, version and architecture as the published package but other content, so both
        // claim pool/hello_1.0_all.deb. The subfolder keeps it from overwriting the first file.
        deb = makeDeb("rebuilt/hello_1.0_all.deb", controlOf("hello", "1.0"), "other bytes");
    } else if (setup == u"foreign file") {
        QCOMPARE(publish({ valid }).exitCode, 0);
        QFile file(m_repository + "/pool/index.html");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    } else if (setup == u"no apt-ftparchive") {
        // A PATH with every program the work needs but apt-ftparchive.
        const QString bin = m_folder->filePath("bin");
        QVERIFY(QDir().mkdir(bin));
        // program() still searches the test's own PATH; the reduced one is given only to the tool
        // through environment.
        for (const char *name : { "gpg", "gpgv", "gpgconf", "gpg-agent", "dpkg-deb", "tar" })
            QVERIFY(QFile::link(program(name), bin + "/" + QLatin1String(name)));
        environment.insert("PATH", bin);
    } else if (setup == u"open repository" || setup == u"open pool") {
        QCOMPARE(publish({ valid }).exitCode, 0);
        const bool pool = setup == u"open pool";
        // chmod() sets the mode exactly, whereas the mode of a newly made folder is cut down by
        // the umask. The pool case uses 0775 to show that write access for the group alone is
        // enough to refuse.
        QCOMPARE(::chmod(QFile::encodeName(m_repository + (pool ? "/pool" : "")).constData(), pool ? 0775 : 0777), 0);
    } else if (setup == u"open parent") {
        QVERIFY(QDir().mkdir(m_folder->filePath("shared")));
        QCOMPARE(::chmod(QFile::encodeName(m_folder->filePath("shared")).constData(), 0777), 0);
    } else if (setup == u"open home") {
        // Adds read and execute for group and others to the home's 0700, which gives the 0755 the
        // expected message names. Nobody else gains write access: being readable is enough for the
        // refusal.
        QVERIFY(QFile::setPermissions(m_home,
            QFile::permissions(m_home) | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::ExeOther));
    }
    // Takes its text by value because replace() changes it in place. The expected message goes
    // through the same expansion as the arguments, so the paths in both agree.
    const auto expanded = [&](QString text) {
        return text.replace("{home}", m_home)
            .replace("{repository}", m_repository)
            .replace("{deb}", deb)
            .replace("{folder}", m_folder->path());
    };
    // Taken after the setup, so that packages published or files planted by the branches above
    // belong to the state that must stay unchanged.
    const QMap<QString, QByteArray> before = repositoryContents();
    QStringList line { QStringLiteral("apt") };
    for (const QString &argument : arguments)
        line.append(expanded(argument));

    const Run result = run(line, environment);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.errors.contains(expanded(expected)), qPrintable(result.errors));
    // Nothing may be reported as added or kept by a run that is refused; the reason goes to the
    // errors.
    QVERIFY2(result.output.isEmpty(), qPrintable(result.output));
    QCOMPARE(repositoryContents(), before);
    QVERIFY(!QFile::exists(m_folder->filePath("k.gpg")));
}

void AptRepositoryTest::keygenTakesOnlyANewHome_data()
{
    // The rows share one exit code, 1, which the test checks itself. "{folder}/new" does not exist
    // beforehand, and the test makes sure that no key appears there.
    QTest::addColumn<QStringList>("arguments"); // after "apt keygen"
    QTest::addColumn<QString>("expected");
    QTest::newRow("the home of a key already")
        << QStringList { "--gpg-home", "{home}", "--name", "Another" } << "{home} is not empty";
    QTest::newRow("a name of two lines") << QStringList { "--gpg-home", "{folder}/new", "--name", "A\nB" }
                                         << "--name must be a line of text";
    QTest::newRow("no name") << QStringList { "--gpg-home", "{folder}/new", "--name", " " }
                             << "--name must be a line of text";
    QTest::newRow("valid for no years") << QStringList { "--gpg-home", "{folder}/new", "--name", "Archive",
        "--key-valid-for", "0" } << "--key-valid-for must be a number of years from 1 to 20";
    // The tool makes the last folder of the path but not its parents, so a mistyped path is
    // reported and not created.
    QTest::newRow("a home in a missing folder") << QStringList { "--gpg-home", "{folder}/missing/new", "--name",
        "Archive" } << "{folder}/missing/new cannot be made: No such file or directory";
}

void AptRepositoryTest::keygenTakesOnlyANewHome()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    for (QString &argument : arguments)
        argument.replace("{home}", m_home).replace("{folder}", m_folder->path());
    // pubring.kbx is where gpg keeps its public keys. The bytes before and after are compared so
    // that a refused keygen cannot have added a second key to the home in use.
    const QByteArray keys = fileBytes(m_home + "/pubring.kbx");
    const Run result = run(QStringList { "apt", "keygen" } + arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(QString(expected).replace("{home}", m_home).replace("{folder}", m_folder->path())),
        qPrintable(result.errors));
    QCOMPARE(fileBytes(m_home + "/pubring.kbx"), keys);
    QVERIFY(!QFile::exists(m_folder->filePath("new/pubring.kbx")));
}

void AptRepositoryTest::keygenNamesTheKeyAsGiven_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a name") << "Example archive <archive@example.org>";
    // gpg reads its options anywhere on its command line: a name must never be one.
    QTest::newRow("a name like a long option") << "--comment=x";
    QTest::newRow("a name like another home") << "--homedir={folder}/other";
    QTest::newRow("a name like a short option") << "-a";
}

void AptRepositoryTest::keygenNamesTheKeyAsGiven()
{
    QFETCH(QString, name);
    // Only the row with another home holds the placeholder; the other names pass through
    // unchanged.
    name.replace("{folder}", m_folder->path());
    const QString home = m_folder->filePath("named");
    const Run result = run({ "apt", "keygen", "--gpg-home", home, "--name", name });
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    QProcess listing;
    listing.start(program("gpg"), { "--homedir", home, "--batch", "--with-colons", "--list-keys" });
    QVERIFY(listing.waitForFinished(60000));
    QStringList userIds;
    for (const QByteArray &line : listing.readAllStandardOutput().split('\n')) {
        // In gpg's colon format the user ID is the tenth field, index 9 counted from 0. gpg
        // escapes a colon inside a user ID, so a row whose name holds one would need unescaping
        // before the comparison.
        if (line.startsWith("uid:"))
            userIds.append(QString::fromUtf8(line.split(':').value(9)));
    }
    // Stopped before the comparison, because a failing QCOMPARE returns from the function and
    // would leave the agent running.
    runProgram("gpgconf", { "--homedir", home, "--kill", "gpg-agent" });
    // Comparing the whole list also asserts that there is exactly one user ID. A name read as an
    // option would leave the list empty or different.
    QCOMPARE(userIds, QStringList { name });
}

// The secret key stays in its home: the keyring holds public packets only, and nothing the tool
// prints or publishes carries it.
void AptRepositoryTest::neverShowsTheSecretKey()
{
    const QString deb = makeDeb("hello_1.0_all.deb", controlOf("hello", "1.0"));
    QCOMPARE(publish({ deb }).exitCode, 0);
    QCOMPARE(run({ "apt", "refresh", "--gpg-home", m_home, "--repository", m_repository }).exitCode, 0);

    QProcess listing;
    listing.start(program("gpg"), { "--homedir", m_folder->path(), "--batch", "--list-packets", m_keyring });
    QVERIFY(listing.waitForFinished(60000));
    const QByteArray packets = listing.readAllStandardOutput();
    // Shows first that gpg did read the keyring; without it, an empty listing would pass the check
    // for secret packets.
    QVERIFY2(packets.contains(":public key packet:"), packets.constData());
    QVERIFY2(!packets.contains(":secret"), packets.constData());

    // What gpg keeps of the secret key, and its armored export, never appear.
    QDirIterator secrets(m_home + "/private-keys-v1.d", { "*.key" }, QDir::Files);
    // Makes sure there is a secret key in the home at all, so that finding no trace of it below
    // means something.
    QVERIFY(secrets.hasNext());
    QProcess exported;
    // Loopback mode keeps gpg from opening a passphrase dialog, which would leave this run waiting
    // until the timeout.
    exported.start(program("gpg"),
        { "--homedir", m_home, "--batch", "--pinentry-mode", "loopback", "--passphrase", "", "--armor",
            "--export-secret-keys" });
    QVERIFY(exported.waitForFinished(60000));
    const QByteArray armored = exported.readAllStandardOutput();
    // Index 0 is the BEGIN line, 1 the empty line after it and 2 the first line of base64, so 3 is
    // the second. value() gives an empty array if the export is shorter.
    const QByteArray secretBody = armored.split('\n').value(3); // a line of the key itself
    // An empty or very short text would be found in nearly anything, so the search below needs a
    // line long enough not to turn up by chance.
    QVERIFY(secretBody.size() > 40);
    // What leaves the home: the tool's output since init(), keygen included, then every file of
    // the repository and the exported keyring.
    QList<QByteArray> published { m_said.toUtf8() };
    for (const QByteArray &bytes : repositoryContents())
        published.append(bytes);
    published.append(fileBytes(m_keyring));
    for (const QByteArray &bytes : published) {
        // Three forms are looked for: the heading of an armored export, a line of its body, and
        // the opening of the expression in which gpg's agent stores a private key.
        QVERIFY(!bytes.contains("PRIVATE KEY"));
        QVERIFY(!bytes.contains(secretBody));
        QVERIFY(!bytes.contains("(private-key"));
    }
    runProgram("gpgconf", { "--homedir", m_home, "--kill", "gpg-agent" });
}

// Whoever can write the folder a package is given from may swap the file once the tool has looked
// at it: here a racer keeps exchanging the package with a FIFO (which would hold a reader that
// opens it for ever) and with another package. Each run either refuses what it found or publishes
// exactly the package it checked, and none waits.
void AptRepositoryTest::publishesThePackageItChecked()
{
    const QString given = makeDeb("hello_1.0_all.deb", controlOf("hello", "1.0"));
    // Same name and version as the given package, so whichever one the tool reads lands at the
    // same place in the pool and only the bytes tell them apart.
    const QString other = makeDeb("other/hello_1.0_all.deb", controlOf("hello", "1.0"), "other bytes");
    const QString fifo = m_folder->filePath("fifo.deb");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Each exchange is atomic, so the given path always names something. Starting with the package
    // P, the FIFO F and the other package O, the given path goes P, F, O, P, F, O and is back at
    // the start after six exchanges. All three must lie on one file system, as they do in
    // m_folder. The 300 seconds end the loop if the test dies without stopping it.
    const QString racing = QStringLiteral(R"(
import ctypes, sys, time
libc = ctypes.CDLL(None, use_errno=True)
end = time.monotonic() + 300
while time.monotonic() < end:
    libc.renameat2(-100, sys.argv[1].encode(), -100, sys.argv[2].encode(), 2)  # AT_FDCWD, RENAME_EXCHANGE
    libc.renameat2(-100, sys.argv[1].encode(), -100, sys.argv[3].encode(), 2)
)");
    QProcess racer;
    racer.start(QStringLiteral("python3"), { QStringLiteral("-c"), racing, given, fifo, other });
    QVERIFY(racer.waitForStarted());
    // A failing QVERIFY returns from the function, so the racer is stopped by a guard and not by a
    // last statement. The guard is declared after racer and therefore runs before the process
    // object it refers to is destroyed.
    const auto stopRacer = qScopeGuard([&racer] {
        racer.kill();
        racer.waitForFinished(5000);
    });
    int published = 0;
    int refused = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Each run starts with no pool. Otherwise, once one package was published, the other would
        // be refused for having other contents under the same name, and not for what this test is
        // about.
        QDir(m_repository).removeRecursively();
        // Called directly and not through run(), for a limit of 20 seconds in place of 60: a
        // publish takes far less unless it is held up by the FIFO.
        const Run result = runToEnd(QStringLiteral(RELEASE_TOOL),
            { "apt", "publish", "--gpg-home", m_home, "--repository", m_repository, given }, 20000);
        QVERIFY2(result.exitCode == 0 || result.exitCode == 1,
            qPrintable(
                QStringLiteral("run %1 ended with %2: %3").arg(attempt).arg(result.exitCode).arg(result.errors)));
        // A refusal is a valid outcome: the tool may have met the FIFO or noticed the exchange.
        if (result.exitCode == 1) {
            ++refused;
            continue;
        }
        ++published;
        // What was published is one whole package whose bytes the index names.
        const QByteArray bytes = fileBytes(m_repository + "/pool/hello_1.0_all.deb");
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        // The hash is taken from the file in the pool, so it does not matter which package won,
        // only that the index describes the bytes that were stored. A package swapped between
        // check and copy, or a mix of both, would not match.
        QVERIFY2(
            fileBytes(m_repository + "/Packages").contains("SHA256: " + digest), qPrintable(QString::number(attempt)));
    }
    // How the runs divide depends on timing and differs from one machine to the next, so the
    // counts are printed and not checked.
    qInfo("%d runs published, %d refused what they found", published, refused);
}

QTEST_GUILESS_MAIN(AptRepositoryTest)
#include "tst_aptrepository.moc"
