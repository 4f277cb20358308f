#include "AptPool.h"

#include "FileDescriptor.h"
#include "FileWriting.h"
#include "PathWalk.h"
#include "ProgramRunner.h"
#include "Sha256.h"
#include "UpdateException.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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
        throw UpdateException(QStringLiteral("%1 is not a package dpkg reads: %2")
                                  .arg(path, QString::fromUtf8(show.errors).simplified()));
    const QStringList fields = QString::fromUtf8(show.output).split(QLatin1Char('\n'));
    PackageIdentity identity { fields.value(0), fields.value(1), fields.value(2) };
    if (fields.size() != 4 || !fields.value(3).isEmpty() || !kPackageName.match(identity.name).hasMatch()
        || !kVersion.match(identity.version).hasMatch() || !kArchitecture.match(identity.architecture).hasMatch())
        throw UpdateException(QStringLiteral("%1 names itself in a way Debian does not allow (Package, Version or "
                                             "Architecture: letters, digits and + . ~ - only); it is not published")
                                  .arg(path));
    return identity;
}

// A private copy of the package given at `path`, made through one descriptor that was opened without
// waiting and is a regular file: every later step reads the copy, so a FIFO planted at the path cannot
// hold the tool, and a file swapped there after the checks cannot be what is published.
QString snapshotOf(const QString &path, const QTemporaryDir &snapshots, int index)
{
    const QString fileName = QFileInfo(path).fileName();
    if (hasControlCharacter(path))
        throw UpdateException(QStringLiteral("a package's file name holds a control character: rename it"));
    if (!fileName.endsWith(QLatin1String(".deb")))
        throw UpdateException(QStringLiteral("%1 is not a .deb: give the packages to publish").arg(path));
    FileDescriptor input = openFileToRead(path);
    QFile source;
    if (!source.open(input.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(path, source.errorString()));
    const QString snapshot = snapshots.filePath(QStringLiteral("%1.deb").arg(index));
    FileReplacement copy(snapshot, 0600, FileReplacement::Existing::Refuse);
    copyRemaining(source, path, copy);
    copy.commit();
    return snapshot;
}

QByteArray sha256Of(const QString &path)
{
    const QByteArray digest = Sha256::fileHashHex(path);
    if (digest.isEmpty())
        throw UpdateException(QStringLiteral("%1 cannot be read").arg(path));
    return digest;
}

// A folder of the repository: made when missing, never a link (which would put the files elsewhere).
void ensureFolder(const QString &path, mode_t mode)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno != ENOENT || ::mkdir(QFile::encodeName(path).constData(), mode) != 0)
            throw UpdateException(QStringLiteral("%1 cannot be made: %2").arg(path, systemError()));
        return;
    }
    if (!S_ISDIR(status.st_mode))
        throw UpdateException(QStringLiteral("%1 is not a folder").arg(path));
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
            throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(folders.at(i), systemError()));
        }
        if (status.st_uid != ::geteuid() && status.st_uid != 0)
            throw UpdateException(
                QStringLiteral("%1 belongs to another user, who could slip a package in to be signed: "
                               "keep the repository in folders of your own")
                    .arg(folders.at(i)));
        const bool shared = i >= leaves && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
        if ((status.st_mode & 022) != 0 && !shared)
            throw UpdateException(
                QStringLiteral("%1 can be written by others (mode %2), who could slip a package in to "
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
            throw UpdateException(
                QStringLiteral("%1 is not a package this tool put there: remove it, and publish packages "
                               "with apt publish")
                    .arg(entry.filePath()));
        names.append(entry.fileName());
    }
    return names;
}

} // namespace

AptPool::AptPool(const QString &repository)
    : m_repository(repository)
    , m_pool(repository + QStringLiteral("/pool"))
{
    checkOnlyYoursToWrite(repository);
    struct stat status;
    if (::lstat(QFile::encodeName(repository).constData(), &status) == 0 && !S_ISDIR(status.st_mode))
        throw UpdateException(QStringLiteral("%1 is not a folder").arg(repository));
    const bool poolExists = ::lstat(QFile::encodeName(m_pool).constData(), &status) == 0;
    if (poolExists && !S_ISDIR(status.st_mode))
        throw UpdateException(QStringLiteral("%1 is not a folder").arg(m_pool));
    if (poolExists)
        m_published = poolPackages(m_pool);
    if (!m_snapshots.isValid())
        throw UpdateException(
            QStringLiteral("no private temporary folder can be made: %1").arg(m_snapshots.errorString()));
}

void AptPool::take(const QStringList &debs)
{
    for (int index = 0; index < debs.size(); ++index) {
        const QString &deb = debs.at(index);
        const QString snapshot = snapshotOf(deb, m_snapshots, index);
        const QString poolName = packageIdentity(deb, snapshot).poolName();
        const QString target = m_pool + QLatin1Char('/') + poolName;
        if (m_toAdd.contains(poolName)) {
            if (sha256Of(m_toAdd.value(poolName)) != sha256Of(snapshot))
                throw UpdateException(
                    QStringLiteral("%1 and %2 are both %3, with other contents: give each release its "
                                   "own version")
                        .arg(m_givenAs.value(poolName), deb, poolName));
            continue;
        }
        if (m_published.contains(poolName)) {
            // apt keeps what it downloaded by name and version: other bytes under a published name would
            // fail every installation that has the first.
            if (sha256Of(target) != sha256Of(snapshot))
                throw UpdateException(QStringLiteral("%1 is published already with other contents (%2): give the new "
                                                     "build a new version")
                                          .arg(poolName, deb));
            m_unchanged.append(QStringLiteral("pool/") + poolName);
            continue;
        }
        m_toAdd.insert(poolName, snapshot);
        m_givenAs.insert(poolName, deb);
    }
}

QStringList AptPool::addTaken()
{
    ensureFolder(m_repository, 0755);
    ensureFolder(m_pool, 0755);
    QStringList added;
    for (auto it = m_toAdd.cbegin(); it != m_toAdd.cend(); ++it) {
        copyToServedFile(it.value(), m_pool + QLatin1Char('/') + it.key());
        added.append(QStringLiteral("pool/") + it.key());
    }
    return added;
}
