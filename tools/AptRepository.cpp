#include "AptRepository.h"

#include "AptPool.h"
#include "FileWriting.h"
#include "GnupgHome.h"
#include "ProgramRunner.h"
#include "UpdateException.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

void checkPublicationOptions(int validDays, const QString &origin)
{
    if (validDays < 1 || validDays > 366)
        throw UpdateException(QStringLiteral("--valid-for must be a number of days from 1 to 366"));
    static const QRegularExpression originText(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9 ._+-]{0,63}$"));
    if (!origin.isEmpty() && !originText.match(origin).hasMatch())
        throw UpdateException(QStringLiteral("--origin must be a short name of letters, digits, spaces and . _ + -"));
    for (const DebianProgram &program : { kGpg, kAgent, kGpgv, kFtpArchive, kDpkgDeb })
        foundProgram(program);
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

// The Packages index of the whole pool, written into `staging`; returns how many it lists.
int writeIndex(const QString &repository, const QTemporaryDir &staging)
{
    const ProgramRun packages = runChecked(kFtpArchive, { QStringLiteral("packages"), QStringLiteral("pool") },
        QStringLiteral("to index %1/pool").arg(repository), repository);
    writeServedFile(staging.filePath(QStringLiteral("Packages")), packages.output);
    return int(packages.output.count("\nPackage: ") + (packages.output.startsWith("Package: ") ? 1 : 0));
}

// The Release that names the index in `staging`, with its Date and Valid-Until in `publication`.
void writeRelease(const QTemporaryDir &staging, int validDays, const QString &origin, AptPublication &publication)
{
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
        throw UpdateException(
            QStringLiteral("apt-ftparchive wrote a Release file without a Date and a later Valid-Until; "
                           "install Debian's apt-utils of Debian 12 or later"));
    writeServedFile(staging.filePath(QStringLiteral("Release")), release.output);
}

// Reads the signatures in `staging` back as apt does: gpgv with the public keyring alone.
void verifyAsApt(const GnupgHome &home, const QTemporaryDir &staging)
{
    const QString keyring = staging.filePath(QStringLiteral("check-keyring.gpg"));
    writeServedFile(keyring, home.publicKeyring());
    runChecked(kGpgv,
        { QStringLiteral("--homedir"), staging.path(), QStringLiteral("--keyring"), keyring,
            staging.filePath(QStringLiteral("InRelease")) },
        QStringLiteral("to verify the InRelease file it signed"));
    runChecked(kGpgv,
        { QStringLiteral("--homedir"), staging.path(), QStringLiteral("--keyring"), keyring,
            staging.filePath(QStringLiteral("Release.gpg")), staging.filePath(QStringLiteral("Release")) },
        QStringLiteral("to verify the Release.gpg file it signed"));
}

} // namespace

AptPublication publishAptRepository(
    const QString &repository, const QString &gpgHome, const QStringList &debs, int validDays, const QString &origin)
{
    checkPublicationOptions(validDays, origin);
    const GnupgHome home(gpgHome);
    AptPublication publication;
    publication.fingerprint = home.signingKey();

    // Everything is checked before anything is written.
    AptPool pool(repository);
    pool.take(debs);
    publication.unchanged = pool.unchanged();
    if (pool.isEmpty())
        throw UpdateException(
            QStringLiteral("%1 holds no packages: publish one with apt publish --repository %1 PACKAGE.deb")
                .arg(repository));
    publication.added = pool.addTaken();

    // The index and its Release are made aside, in the repository's own file system, and moved in.
    QTemporaryDir staging(repository + QStringLiteral("/.staging-XXXXXX"));
    if (!staging.isValid())
        throw UpdateException(QStringLiteral("%1 cannot be written: %2").arg(repository, staging.errorString()));
    publication.packages = writeIndex(repository, staging);
    writeRelease(staging, validDays, origin, publication);
    home.signRelease(publication.fingerprint, staging.filePath(QStringLiteral("Release")),
        staging.filePath(QStringLiteral("InRelease")), staging.filePath(QStringLiteral("Release.gpg")));
    verifyAsApt(home, staging);

    // The index first, then what names it; InRelease, which apt reads first, last.
    for (const QString &name : { QStringLiteral("Packages"), QStringLiteral("Release"), QStringLiteral("Release.gpg"),
             QStringLiteral("InRelease") })
        moveInOneStep(staging.filePath(name), repository + QLatin1Char('/') + name);
    return publication;
}
