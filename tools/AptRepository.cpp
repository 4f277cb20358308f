#include "AptRepository.h"

#include "FileDescriptor.h"
#include "PathWalk.h"
#include "Sha256.h"
#include "UpdateError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A program of Debian's that the repository is made with, and the package that brings it.
struct DebianProgram
{
    const char *name;
    const char *package;
};

constexpr DebianProgram kGpg { "gpg", "gpg" };
constexpr DebianProgram kGpgv { "gpgv", "gpgv" };
constexpr DebianProgram kGpgconf { "gpgconf", "gpgconf" };
constexpr DebianProgram kAgent { "gpg-agent", "gpg-agent" };
constexpr DebianProgram kFtpArchive { "apt-ftparchive", "apt-utils" };
constexpr DebianProgram kDpkgDeb { "dpkg-deb", "dpkg" };

QString found(const DebianProgram &program)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program.name));
    if (path.isEmpty())
        throw UpdateError(QStringLiteral("%1 is not installed: install Debian's %2 (apt-get install %2)")
                              .arg(QLatin1String(program.name), QLatin1String(program.package)));
    return path;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

struct ProgramRun
{
    int exitCode = 0;
    QByteArray output;
    QByteArray errors;
};

// Runs `program` with an argument list (no shell) and bounded time. What it prints on standard
// error is kept for the message of a failure; none of these programs prints key material there.
ProgramRun runProgram(
    const DebianProgram &program, const QStringList &arguments, const QString &workingFolder = {}, int seconds = 300)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The repository is made as this tool says, not as a configuration in the environment would change it.
    environment.remove(QStringLiteral("APT_CONFIG"));
    environment.remove(QStringLiteral("GNUPGHOME"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(found(program), arguments);
    if (!process.waitForStarted())
        throw UpdateError(
            QStringLiteral("%1 could not be started: %2").arg(QLatin1String(program.name), process.errorString()));
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        process.waitForFinished();
        throw UpdateError(
            QStringLiteral("%1 did not finish within %2 seconds").arg(QLatin1String(program.name)).arg(seconds));
    }
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
        process.readAllStandardError() };
}

ProgramRun runChecked(
    const DebianProgram &program, const QStringList &arguments, const QString &what, const QString &workingFolder = {})
{
    ProgramRun run = runProgram(program, arguments, workingFolder);
    if (run.exitCode != 0)
        throw UpdateError(QStringLiteral("%1 failed %2: %3")
                              .arg(QLatin1String(program.name), what, QString::fromUtf8(run.errors).simplified()));
    return run;
}

// The publisher's GnuPG home: a folder of their own that no one else can read, as gpg wants.
void checkPrivateFolder(const QString &home)
{
    struct stat status;
    if (::lstat(QFile::encodeName(home).constData(), &status) != 0)
        throw UpdateError(QStringLiteral("%1 cannot be read: %2; make the repository's key with apt keygen")
                              .arg(home, systemError()));
    if (!S_ISDIR(status.st_mode))
        throw UpdateError(QStringLiteral("%1 is not a folder: give the GnuPG home that apt keygen made").arg(home));
    if (status.st_uid != ::geteuid())
        throw UpdateError(
            QStringLiteral("%1 belongs to another user: the repository's key must be yours alone").arg(home));
    if ((status.st_mode & 077) != 0)
        throw UpdateError(QStringLiteral("%1 can be read by others (mode %2): run chmod 700 %1")
                              .arg(home)
                              .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0')));
}

QStringList gpgArguments(const QString &home, const QStringList &then)
{
    return QStringList { QStringLiteral("--homedir"), home, QStringLiteral("--batch"), QStringLiteral("--no-tty"),
        QStringLiteral("--pinentry-mode"), QStringLiteral("loopback") }
    + then;
}

// gpg starts an agent for the home, which holds the key; it goes when the work is done.
struct AgentStop
{
    QString home;
    ~AgentStop()
    {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(kGpgconf.name)).isEmpty())
            runProgram(kGpgconf,
                { QStringLiteral("--homedir"), home, QStringLiteral("--kill"), QStringLiteral("gpg-agent") }, {}, 30);
    }
};

QStringList secretKeyFingerprints(const QString &home, QStringList *unusable = nullptr)
{
    const ProgramRun listing = runChecked(kGpg,
        gpgArguments(home, { QStringLiteral("--with-colons"), QStringLiteral("--list-secret-keys") }),
        QStringLiteral("to list the keys of %1").arg(home));
    QStringList fingerprints;
    bool primary = false;
    QChar validity;
    for (const QByteArray &line : listing.output.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.value(0) == "sec") {
            primary = true;
            validity = QLatin1Char(fields.value(1).isEmpty() ? '-' : fields.value(1).at(0));
        } else if (fields.value(0) == "fpr" && primary) {
            primary = false;
            const QString fingerprint = QString::fromLatin1(fields.value(9));
            // Expired, revoked or disabled: apt would refuse its signatures.
            if (validity == u'e' || validity == u'r' || validity == u'd') {
                if (unusable)
                    unusable->append(fingerprint);
            } else {
                fingerprints.append(fingerprint);
            }
        } else if (fields.value(0) == "ssb" || fields.value(0) == "sub") {
            primary = false;
        }
    }
    return fingerprints;
}

QString theSigningKey(const QString &home)
{
    QStringList unusable;
    const QStringList fingerprints = secretKeyFingerprints(home, &unusable);
    if (fingerprints.isEmpty() && !unusable.isEmpty())
        throw UpdateError(QStringLiteral("the repository's key %1 in %2 has expired or is revoked: make a new one with "
                                         "apt keygen in a new home, and ship its keyring in the next package")
                              .arg(unusable.constFirst(), home));
    if (fingerprints.isEmpty())
        throw UpdateError(
            QStringLiteral("%1 holds no secret key: make the repository's key with apt keygen").arg(home));
    if (fingerprints.size() > 1)
        throw UpdateError(QStringLiteral("%1 holds %2 secret keys (%3): keep the repository's key alone in its home")
                              .arg(home)
                              .arg(fingerprints.size())
                              .arg(fingerprints.join(QStringLiteral(", "))));
    return fingerprints.constFirst();
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// The identity of a package as dpkg and apt name it; each part lands in a file name under pool/.
struct PackageIdentity
{
    QString name;
    QString version;
    QString architecture;

    // Debian's own file name for it: the version without its epoch.
    QString poolName() const
    {
        const QString plainVersion = version.section(QLatin1Char(':'), -1);
        return QStringLiteral("%1_%2_%3.deb").arg(name, plainVersion, architecture);
    }
};

const QRegularExpression kPackageName(QStringLiteral("^[a-z0-9][a-z0-9+.-]{1,99}$"));
const QRegularExpression kVersion(QStringLiteral("^([0-9]{1,9}:)?[0-9][A-Za-z0-9.+~-]{0,126}$"));
const QRegularExpression kArchitecture(QStringLiteral("^[a-z0-9][a-z0-9-]{0,31}$"));
const QRegularExpression kPoolName(
    QStringLiteral("^[a-z0-9][a-z0-9+.-]{1,99}_[0-9][A-Za-z0-9.+~-]{0,126}_[a-z0-9][a-z0-9-]{0,31}\\.deb$"));

// What a given package says of itself, read from its snapshot (see snapshotOf); `path` names it as given.
PackageIdentity packageIdentity(const QString &path, const QString &snapshot)
{
    const ProgramRun show = runProgram(kDpkgDeb,
        { QStringLiteral("--show"), QStringLiteral("--showformat=${Package}\\n${Version}\\n${Architecture}\\n"),
            QStringLiteral("--"), snapshot });
    if (show.exitCode != 0)
        throw UpdateError(QStringLiteral("%1 is not a package dpkg reads: %2")
                              .arg(path, QString::fromUtf8(show.errors).simplified()));
    const QStringList fields = QString::fromUtf8(show.output).split(QLatin1Char('\n'));
    PackageIdentity identity { fields.value(0), fields.value(1), fields.value(2) };
    if (fields.size() != 4 || !fields.value(3).isEmpty() || !kPackageName.match(identity.name).hasMatch()
        || !kVersion.match(identity.version).hasMatch() || !kArchitecture.match(identity.architecture).hasMatch())
        throw UpdateError(QStringLiteral("%1 names itself in a way Debian does not allow (Package, Version or "
                                         "Architecture: letters, digits and + . ~ - only); it is not published")
                              .arg(path));
    return identity;
}

// Copies what remains of `input` (named `source` in errors) to `output` (named `target`).
void copyAll(QFileDevice &input, const QString &source, QFileDevice &output, const QString &target)
{
    QByteArray buffer;
    while (!(buffer = input.read(1 << 20)).isEmpty()) {
        if (output.write(buffer) != buffer.size())
            throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(target, output.errorString()));
    }
    if (input.error() != QFileDevice::NoError)
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(source, input.errorString()));
}

// A private copy of the package given at `path`, made through one descriptor that was opened without
// waiting and is a regular file: every later step reads the copy, so a FIFO planted at the path cannot
// hold the tool, and a file swapped there after the checks cannot be what is published.
QString snapshotOf(const QString &path, const QTemporaryDir &snapshots, int index)
{
    const QString fileName = QFileInfo(path).fileName();
    if (hasControlCharacter(path))
        throw UpdateError(QStringLiteral("a package's file name holds a control character: rename it"));
    if (!fileName.endsWith(QLatin1String(".deb")))
        throw UpdateError(QStringLiteral("%1 is not a .deb: give the packages to publish").arg(path));
    FileDescriptor input = openFileToRead(path);
    QFile source;
    if (!source.open(input.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, source.errorString()));
    const QString snapshot = snapshots.filePath(QStringLiteral("%1.deb").arg(index));
    QFile copy(snapshot);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(snapshot, copy.errorString()));
    copyAll(source, path, copy, snapshot);
    if (!copy.flush())
        throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(snapshot, copy.errorString()));
    return snapshot;
}

QByteArray sha256Of(const QString &path)
{
    const QByteArray digest = Sha256::fileHashHex(path);
    if (digest.isEmpty())
        throw UpdateError(QStringLiteral("%1 cannot be read").arg(path));
    return digest;
}

// A folder of the repository: made when missing, never a link (which would put the files elsewhere).
void ensureFolder(const QString &path, mode_t mode)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno != ENOENT || ::mkdir(QFile::encodeName(path).constData(), mode) != 0)
            throw UpdateError(QStringLiteral("%1 cannot be made: %2").arg(path, systemError()));
        return;
    }
    if (!S_ISDIR(status.st_mode))
        throw UpdateError(QStringLiteral("%1 is not a folder").arg(path));
}

// Anyone else who can write the repository, its pool or a folder above them could slip a package
// into the pool between the tool's look at it and apt-ftparchive's index, and have it signed. A
// folder above may be shared where it is sticky (as /tmp is): there no one moves what is not theirs.
// Links on the way are checked where they lead, and in the folder that holds them.
void checkOnlyYoursToWrite(const QString &repository)
{
    QStringList folders { repository + QStringLiteral("/pool"), repository };
    const int leaves = int(folders.size());
    const auto addAbove = [&](const QString &path) {
        for (QString above = QFileInfo(path).path(); !folders.contains(above); above = QFileInfo(above).path())
            folders.append(above);
    };
    const QString absolute = QDir::cleanPath(QFileInfo(repository).absoluteFilePath());
    addAbove(absolute);
    QString existing = absolute;
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/"))
        existing = QFileInfo(existing).path();
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (!real.isEmpty() && !folders.contains(real)) {
        folders.append(real);
        addAbove(real);
    }
    for (qsizetype i = 0; i < folders.size(); ++i) {
        struct stat status;
        if (::stat(QFile::encodeName(folders.at(i)).constData(), &status) != 0) {
            if (errno == ENOENT)
                continue;
            throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(folders.at(i), systemError()));
        }
        if (status.st_uid != ::geteuid() && status.st_uid != 0)
            throw UpdateError(QStringLiteral("%1 belongs to another user, who could slip a package in to be signed: "
                                             "keep the repository in folders of your own")
                                  .arg(folders.at(i)));
        const bool shared = i >= leaves && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
        if ((status.st_mode & 022) != 0 && !shared)
            throw UpdateError(QStringLiteral("%1 can be written by others (mode %2), who could slip a package in to "
                                             "be signed: run chmod go-w %1, or keep the repository in folders of "
                                             "your own")
                                  .arg(folders.at(i))
                                  .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0')));
    }
}

// The packages the pool holds; anything else there is refused, since apt-ftparchive would index it.
QStringList poolPackages(const QString &pool)
{
    QStringList names;
    const QDir folder(pool);
    for (const QFileInfo &entry :
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.isSymLink() || !entry.isFile() || !kPoolName.match(entry.fileName()).hasMatch())
            throw UpdateError(QStringLiteral("%1 is not a package this tool put there: remove it, and publish packages "
                                             "with apt publish")
                                  .arg(entry.filePath()));
        names.append(entry.fileName());
    }
    return names;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)
        || !file.commit())
        throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

// A copy of `source` at `target`, whole or not at all.
void copyInOneStep(const QString &source, const QString &target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(source, input.errorString()));
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(target, output.errorString()));
    copyAll(input, source, output, target);
    output.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!output.commit())
        throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(target, output.errorString()));
}

// A date field of a Release file ("Date: Mon, 04 Jan 2027 05:27:12 +0000").
QDateTime releaseField(const QByteArray &release, const QByteArray &name)
{
    for (const QByteArray &line : release.split('\n')) {
        if (line.startsWith(name + ": "))
            return QDateTime::fromString(QString::fromLatin1(line.mid(name.size() + 2)), Qt::RFC2822Date);
    }
    return {};
}

void moveInto(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(to, systemError()));
}

} // namespace

QString makeAptSigningKey(const QString &gpgHome, const QString &name, int years)
{
    if (name.trimmed().isEmpty() || name.size() > 200 || hasControlCharacter(name))
        throw UpdateError(QStringLiteral("--name must be a line of text, such as \"Example archive "
                                         "<archive@example.org>\""));
    if (years < 1 || years > 20)
        throw UpdateError(QStringLiteral("--key-valid-for must be a number of years from 1 to 20"));
    found(kGpg);
    found(kAgent);
    const QByteArray home = QFile::encodeName(gpgHome);
    if (::mkdir(home.constData(), 0700) != 0) {
        if (errno != EEXIST)
            throw UpdateError(QStringLiteral("%1 cannot be made: %2").arg(gpgHome, systemError()));
        if (!QDir(gpgHome).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            throw UpdateError(
                QStringLiteral("%1 is not empty: give a new folder for the repository's key").arg(gpgHome));
    }
    checkPrivateFolder(gpgHome);
    try {
        AgentStop stop { gpgHome };
        runChecked(kGpg,
            gpgArguments(gpgHome,
                // After "--", gpg takes a name that looks like an option as the user ID it is.
                { QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-generate-key"),
                    QStringLiteral("--"), name, QStringLiteral("ed25519"), QStringLiteral("sign"),
                    QStringLiteral("%1y").arg(years) }),
            QStringLiteral("to make the key in %1").arg(gpgHome));
        return theSigningKey(gpgHome);
    } catch (const UpdateError &) {
        // A home half made would be refused as not empty by the next try.
        QDir(gpgHome).removeRecursively();
        throw;
    }
}

QString aptSigningKeyFingerprint(const QString &gpgHome)
{
    found(kGpg);
    checkPrivateFolder(gpgHome);
    AgentStop stop { gpgHome };
    return theSigningKey(gpgHome);
}

QByteArray aptPublicKeyring(const QString &gpgHome)
{
    found(kGpg);
    checkPrivateFolder(gpgHome);
    AgentStop stop { gpgHome };
    const QString fingerprint = theSigningKey(gpgHome);
    const ProgramRun exported = runChecked(kGpg,
        gpgArguments(gpgHome,
            { QStringLiteral("--export-options"), QStringLiteral("export-minimal"), QStringLiteral("--export"),
                fingerprint }),
        QStringLiteral("to export the public key of %1").arg(gpgHome));
    if (exported.output.isEmpty())
        throw UpdateError(QStringLiteral("gpg exported no public key from %1").arg(gpgHome));
    return exported.output;
}

AptPublication publishAptRepository(
    const QString &repository, const QString &gpgHome, const QStringList &debs, int validDays, const QString &origin)
{
    if (validDays < 1 || validDays > 366)
        throw UpdateError(QStringLiteral("--valid-for must be a number of days from 1 to 366"));
    static const QRegularExpression originText(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9 ._+-]{0,63}$"));
    if (!origin.isEmpty() && !originText.match(origin).hasMatch())
        throw UpdateError(QStringLiteral("--origin must be a short name of letters, digits, spaces and . _ + -"));
    for (const DebianProgram &program : { kGpg, kAgent, kGpgv, kFtpArchive, kDpkgDeb })
        found(program);
    checkPrivateFolder(gpgHome);
    AgentStop stop { gpgHome };
    AptPublication publication;
    publication.fingerprint = theSigningKey(gpgHome);

    // Everything is checked before anything is written.
    const QString pool = repository + QStringLiteral("/pool");
    checkOnlyYoursToWrite(repository);
    struct stat status;
    if (::lstat(QFile::encodeName(repository).constData(), &status) == 0 && !S_ISDIR(status.st_mode))
        throw UpdateError(QStringLiteral("%1 is not a folder").arg(repository));
    const bool poolExists = ::lstat(QFile::encodeName(pool).constData(), &status) == 0;
    if (poolExists && !S_ISDIR(status.st_mode))
        throw UpdateError(QStringLiteral("%1 is not a folder").arg(pool));
    const QStringList published = poolExists ? poolPackages(pool) : QStringList();
    QTemporaryDir snapshots;
    if (!snapshots.isValid())
        throw UpdateError(QStringLiteral("no private temporary folder can be made: %1").arg(snapshots.errorString()));
    QMap<QString, QString> toAdd; // pool name → the snapshot of the given file
    QMap<QString, QString> givenAs; // pool name → the given file, as named
    for (int index = 0; index < debs.size(); ++index) {
        const QString &deb = debs.at(index);
        const QString snapshot = snapshotOf(deb, snapshots, index);
        const QString poolName = packageIdentity(deb, snapshot).poolName();
        const QString target = pool + QLatin1Char('/') + poolName;
        if (toAdd.contains(poolName)) {
            if (sha256Of(toAdd.value(poolName)) != sha256Of(snapshot))
                throw UpdateError(QStringLiteral("%1 and %2 are both %3, with other contents: give each release its "
                                                 "own version")
                                      .arg(givenAs.value(poolName), deb, poolName));
            continue;
        }
        if (published.contains(poolName)) {
            // apt keeps what it downloaded by name and version: other bytes under a published name would
            // fail every installation that has the first.
            if (sha256Of(target) != sha256Of(snapshot))
                throw UpdateError(QStringLiteral("%1 is published already with other contents (%2): give the new "
                                                 "build a new version")
                                      .arg(poolName, deb));
            publication.unchanged.append(QStringLiteral("pool/") + poolName);
            continue;
        }
        toAdd.insert(poolName, snapshot);
        givenAs.insert(poolName, deb);
    }
    if (published.isEmpty() && toAdd.isEmpty())
        throw UpdateError(
            QStringLiteral("%1 holds no packages: publish one with apt publish --repository %1 PACKAGE.deb")
                .arg(repository));

    ensureFolder(repository, 0755);
    ensureFolder(pool, 0755);
    for (auto it = toAdd.cbegin(); it != toAdd.cend(); ++it) {
        copyInOneStep(it.value(), pool + QLatin1Char('/') + it.key());
        publication.added.append(QStringLiteral("pool/") + it.key());
    }

    // The index and its Release are made aside, in the repository's own file system, and moved in.
    QTemporaryDir staging(repository + QStringLiteral("/.staging-XXXXXX"));
    if (!staging.isValid())
        throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(repository, staging.errorString()));
    const ProgramRun packages = runChecked(kFtpArchive, { QStringLiteral("packages"), QStringLiteral("pool") },
        QStringLiteral("to index %1").arg(pool), repository);
    publication.packages
        = int(packages.output.count("\nPackage: ") + (packages.output.startsWith("Package: ") ? 1 : 0));
    writeFile(staging.filePath(QStringLiteral("Packages")), packages.output);

    // apt-ftparchive dates the Release now, and Valid-Until that many seconds later.
    QStringList releaseArguments { QStringLiteral("-o"),
        QStringLiteral("APT::FTPArchive::Release::ValidTime=%1").arg(qint64(validDays) * 24 * 3600) };
    if (!origin.isEmpty())
        releaseArguments += { QStringLiteral("-o"), QStringLiteral("APT::FTPArchive::Release::Origin=%1").arg(origin),
            QStringLiteral("-o"), QStringLiteral("APT::FTPArchive::Release::Label=%1").arg(origin) };
    releaseArguments += { QStringLiteral("release"), QStringLiteral(".") };
    const ProgramRun release
        = runChecked(kFtpArchive, releaseArguments, QStringLiteral("to write the Release file"), staging.path());
    publication.date = releaseField(release.output, "Date");
    publication.validUntil = releaseField(release.output, "Valid-Until");
    if (!publication.date.isValid() || publication.validUntil <= publication.date)
        throw UpdateError(QStringLiteral("apt-ftparchive wrote a Release file without a Date and a later Valid-Until; "
                                         "install Debian's apt-utils of Debian 12 or later"));
    const QString releaseFile = staging.filePath(QStringLiteral("Release"));
    writeFile(releaseFile, release.output);

    const QStringList signer { QStringLiteral("--local-user"), publication.fingerprint + QLatin1Char('!'),
        QStringLiteral("--digest-algo"), QStringLiteral("SHA512") };
    runChecked(kGpg,
        gpgArguments(gpgHome,
            signer
                + QStringList { QStringLiteral("--output"), staging.filePath(QStringLiteral("InRelease")),
                    QStringLiteral("--clearsign"), releaseFile }),
        QStringLiteral("to sign the Release file"));
    runChecked(kGpg,
        gpgArguments(gpgHome,
            signer
                + QStringList { QStringLiteral("--output"), staging.filePath(QStringLiteral("Release.gpg")),
                    QStringLiteral("--armor"), QStringLiteral("--detach-sign"), releaseFile }),
        QStringLiteral("to sign the Release file"));

    // Read back as apt does: gpgv with the public keyring alone.
    const QString keyring = staging.filePath(QStringLiteral("check-keyring.gpg"));
    writeFile(keyring, aptPublicKeyring(gpgHome));
    runChecked(kGpgv,
        { QStringLiteral("--homedir"), staging.path(), QStringLiteral("--keyring"), keyring,
            staging.filePath(QStringLiteral("InRelease")) },
        QStringLiteral("to verify the InRelease file it signed"));
    runChecked(kGpgv,
        { QStringLiteral("--homedir"), staging.path(), QStringLiteral("--keyring"), keyring,
            staging.filePath(QStringLiteral("Release.gpg")), releaseFile },
        QStringLiteral("to verify the Release.gpg file it signed"));

    // The index first, then what names it; InRelease, which apt reads first, last.
    for (const QString &name : { QStringLiteral("Packages"), QStringLiteral("Release"), QStringLiteral("Release.gpg"),
             QStringLiteral("InRelease") })
        moveInto(staging.filePath(name), repository + QLatin1Char('/') + name);
    return publication;
}
