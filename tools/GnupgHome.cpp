/*
 * Runs gpg on a folder of its own to make, find, export and use the one key that signs the apt
 * repository. makeSigningKey prepares the folder, generates the key and reads its fingerprint
 * back; later runs open the folder through the public constructor, which checks it first. The gpg
 * calls take their arguments from gpgArguments, so they work on m_path and not on the user's usual
 * keyring. signingKey picks the key for publicKeyring, while signRelease takes the fingerprint
 * from its caller.
 */
#include "GnupgHome.h"

#include "ProgramRunner.h"
#include "UpdateException.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void checkPrivateFolder(const QString &home)
{
    // lstat does not follow links, so a symbolic link to a good folder is refused as not a folder.
    struct stat status;
    if (::lstat(QFile::encodeName(home).constData(), &status) != 0)
        throw UpdateException(QStringLiteral("%1 cannot be read: %2; make the repository's key with apt keygen")
                                  .arg(home, systemError()));
    if (!S_ISDIR(status.st_mode))
        throw UpdateException(QStringLiteral("%1 is not a folder: give the GnuPG home that apt keygen made").arg(home));
    if (status.st_uid != ::geteuid())
        throw UpdateException(
            QStringLiteral("%1 belongs to another user: the repository's key must be yours alone").arg(home));
    // Any group or other bit refuses the home: 0750 & 077 leaves 050, and the message shows the
    // mode in octal as 0750.
    if ((status.st_mode & 077) != 0)
        throw UpdateException(QStringLiteral("%1 can be read by others (mode %2): run chmod 700 %1")
                                  .arg(home)
                                  .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0')));
}

// A new home, or an empty folder of this user's, mode 0700.
void makeEmptyHome(const QString &home)
{
    // mkdir both tests and makes, so no other process can slip in between. A folder that exists
    // already must hold nothing, hidden entries included, and still pass the owner and mode check
    // below.
    if (::mkdir(QFile::encodeName(home).constData(), 0700) != 0) {
        if (errno != EEXIST)
            throw UpdateException(QStringLiteral("%1 cannot be made: %2").arg(home, systemError()));
        if (!QDir(home).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            throw UpdateException(
                QStringLiteral("%1 is not empty: give a new folder for the repository's key").arg(home));
    }
    checkPrivateFolder(home);
}

} // namespace

QString GnupgHome::makeSigningKey(const QString &path, const QString &name, int years)
{
    if (name.trimmed().isEmpty() || name.size() > 200 || hasControlCharacter(name))
        throw UpdateException(QStringLiteral("--name must be a line of text, such as \"Example archive "
                                             "<archive@example.org>\""));
    if (years < 1 || years > 20)
        throw UpdateException(QStringLiteral("--key-valid-for must be a number of years from 1 to 20"));
    // Looked up before the folder is made, so a missing program leaves nothing behind.
    foundProgram(kGpg);
    foundProgram(kAgent);
    // Outside the try: a folder refused here, perhaps full of other files, must not reach the
    // catch that deletes it.
    makeEmptyHome(path);
    try {
        // Its scope ends with the try block, so on a failure the destructor stops the agent before
        // the catch removes the folder under it.
        const GnupgHome home(path, Checked {});
        runChecked(kGpg,
            home.gpgArguments(
                // After "--", gpg takes a name that looks like an option as the user ID it is.
                { QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-generate-key"),
                    QStringLiteral("--"), name, QStringLiteral("ed25519"), QStringLiteral("sign"),
                    QStringLiteral("%1y").arg(years) }),
            QStringLiteral("to make the key in %1").arg(path));
        return home.signingKey();
    } catch (const UpdateException &) {
        // A home half made would be refused as not empty by the next try.
        QDir(path).removeRecursively();
        throw;
    }
}

GnupgHome::GnupgHome(const QString &path)
    : m_path(path)
{
    foundProgram(kGpg);
    checkPrivateFolder(path);
}

GnupgHome::GnupgHome(const QString &path, Checked)
    : m_path(path)
{
}

GnupgHome::~GnupgHome()
{
    // This lookup only answers yes or no, as an exception must not leave a destructor; without
    // gpgconf the agent is left running.
    if (!QStandardPaths::findExecutable(QString::fromLatin1(kGpgconf.name)).isEmpty())
        runProgram(kGpgconf,
            { QStringLiteral("--homedir"), m_path, QStringLiteral("--kill"), QStringLiteral("gpg-agent") }, {}, 30);
}

// `then` goes last, since gpg wants its options before the command and the command's operands
// after it.
QStringList GnupgHome::gpgArguments(const QStringList &then) const
{
    return QStringList { QStringLiteral("--homedir"), m_path, QStringLiteral("--batch"), QStringLiteral("--no-tty"),
        QStringLiteral("--pinentry-mode"), QStringLiteral("loopback") }
    + then;
}

// Reads gpg's colon listing line by line. A "sec" line opens a primary key and gives its validity
// in field 1; the next "fpr" line gives its fingerprint in field 9. A subkey has an "fpr" line
// too, skipped because `primary` is false by then: of sec, fpr, ssb, fpr just the first fpr is
// taken. `unusable` must not be null.
QStringList GnupgHome::secretKeyFingerprints(QStringList *unusable) const
{
    const ProgramRun listing
        = runChecked(kGpg, gpgArguments({ QStringLiteral("--with-colons"), QStringLiteral("--list-secret-keys") }),
            QStringLiteral("to list the keys of %1").arg(m_path));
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
            if (validity == u'e' || validity == u'r' || validity == u'd')
                unusable->append(fingerprint);
            else
                fingerprints.append(fingerprint);
        } else if (fields.value(0) == "ssb" || fields.value(0) == "sub") {
            primary = false;
        }
    }
    return fingerprints;
}

QString GnupgHome::signingKey() const
{
    QStringList unusable;
    const QStringList fingerprints = secretKeyFingerprints(&unusable);
    // Asked first, so an expired key is not reported as no key at all. An expired key beside a
    // usable one does not matter.
    if (fingerprints.isEmpty() && !unusable.isEmpty())
        throw UpdateException(
            QStringLiteral("the repository's key %1 in %2 has expired or is revoked: make a new one with "
                           "apt keygen in a new home, and ship its keyring in the next package")
                .arg(unusable.constFirst(), m_path));
    if (fingerprints.isEmpty())
        throw UpdateException(
            QStringLiteral("%1 holds no secret key: make the repository's key with apt keygen").arg(m_path));
    if (fingerprints.size() > 1)
        throw UpdateException(
            QStringLiteral("%1 holds %2 secret keys (%3): keep the repository's key alone in its home")
                .arg(m_path)
                .arg(fingerprints.size())
                .arg(fingerprints.join(QStringLiteral(", "))));
    return fingerprints.constFirst();
}

QByteArray GnupgHome::publicKeyring() const
{
    const ProgramRun exported = runChecked(kGpg,
        gpgArguments({ QStringLiteral("--export-options"), QStringLiteral("export-minimal"), QStringLiteral("--export"),
            signingKey() }),
        QStringLiteral("to export the public key of %1").arg(m_path));
    // A run that ends without error but exports nothing must not pass for a keyring.
    if (exported.output.isEmpty())
        throw UpdateException(QStringLiteral("gpg exported no public key from %1").arg(m_path));
    return exported.output;
}

void GnupgHome::signRelease(
    const QString &fingerprint, const QString &release, const QString &inRelease, const QString &releaseGpg) const
{
    // The '!' makes gpg sign with exactly this key and not with a subkey it would choose.
    const QStringList signer { QStringLiteral("--local-user"), fingerprint + QLatin1Char('!'),
        QStringLiteral("--digest-algo"), QStringLiteral("SHA512") };
    runChecked(kGpg,
        gpgArguments(
            signer + QStringList { QStringLiteral("--output"), inRelease, QStringLiteral("--clearsign"), release }),
        QStringLiteral("to sign the Release file"));
    runChecked(kGpg,
        gpgArguments(signer
            + QStringList { QStringLiteral("--output"), releaseGpg, QStringLiteral("--armor"),
                QStringLiteral("--detach-sign"), release }),
        QStringLiteral("to sign the Release file"));
}
