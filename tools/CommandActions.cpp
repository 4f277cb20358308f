#include "CommandActions.h"

#include "AppcastWriter.h"
#include "ArchiveManifest.h"
#include "DeltaArchive.h"
#include "PathWalk.h"
#include "ReleaseKeys.h"
#include "Sha256.h"
#include "UpdateError.h"
#include "UpdateUrlPolicy.h"
#include "VersionComparison.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <sys/stat.h>

namespace {

void print(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

// A file the publisher named, open to read: what is checked, signed and measured is this one
// file, reached once (PathWalk.h), never its name looked up again.
struct NamedFile
{
    QString path;
    FileDescriptor descriptor;
    qint64 size = 0;
};

NamedFile openToRead(const QString &path)
{
    NamedFile file { path, openFileToRead(path) };
    struct stat status;
    if (::fstat(file.descriptor.get(), &status) != 0)
        throw UpdateError(
            QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    file.size = status.st_size;
    return file;
}

QByteArray readWholeFile(const QString &path)
{
    const NamedFile named = openToRead(path);
    QFile file;
    if (!file.open(named.descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return bytes;
}

FeedSigning feedSigning(const QCommandLineParser &options, bool adoptUnsignedFeed = false)
{
    bool validDays = false;
    const qint64 days = options.value(QStringLiteral("valid-for")).toLongLong(&validDays);
    if (!validDays || days < 1 || days > 366)
        throw UpdateError(QStringLiteral("--valid-for must be a number of days from 1 to 366"));
    return { QStringList { options.value(QStringLiteral("private-key")) }
            + options.values(QStringLiteral("also-sign-feed-with")),
        days * 24 * 3600, adoptUnsignedFeed, options.isSet(QStringLiteral("feed-moved")) };
}

// The manifest at the top of a release archive open to read. Clients install only an archive that
// has one, so a file without one is no release archive.
ArchiveManifest releaseArchiveManifest(const NamedFile &archive)
{
    ArchiveManifest read = readArchiveManifest(archive.descriptor.get(), archive.path);
    if (!read.manifest)
        throw UpdateError(QStringLiteral("%1 holds no %2 at its top, so clients would refuse it; build it with the "
                                         "bundle function (solvane_add_update_bundle) and cpack -G TXZ")
                              .arg(archive.path, QLatin1String(InstallManifest::kFileName)));
    return read;
}

// A delta named to appcast, checked to make the version being published.
ReleaseItem::Delta publishedDelta(const QString &path, const ReleaseItem &item, const QString &keyPath)
{
    const NamedFile file = openToRead(path);
    DeltaPlan plan;
    try {
        plan = readDeltaPlan(file.descriptor.get());
    } catch (const UpdateError &error) {
        throw UpdateError(
            QStringLiteral("%1 is not a delta made by solvane-release delta (%2)").arg(path, error.message()));
    }
    if (plan.toVersion != item.version)
        throw UpdateError(QStringLiteral("%1 makes version %2, not %3").arg(path, plan.toVersion, item.version));
    // Published beside the archive.
    const QUrl address = item.url.resolved(QUrl(QFileInfo(path).fileName()));
    return { plan.fromVersion, address, file.size,
        QString::fromLatin1(ReleaseKeys::signFile(keyPath, path, file.descriptor.get())) };
}

} // namespace

void runKeygen(const QCommandLineParser &options, const QStringList &)
{
    // Where each role's key lives: a key kept on a host that never uses it is one more to steal.
    static const QMap<QString, const char *> advice {
        { QStringLiteral("root"),
            "a root key signs the publisher's key lists only: keep it offline, on a machine or medium that is "
            "never connected, each root key with its own holder, and a copy apart from it; name its public key "
            "to key-list new --root-key" },
        { QStringLiteral("release"),
            "a release key signs releases: keep it where releases are signed, off the web server, and keep a copy; "
            "build the application with its public key (-DSOLVANE_UPDATE_PUBLIC_KEY=KEY), or name it to key-list "
            "new --release-key" },
        { QStringLiteral("timestamp"),
            "a timestamp key vouches for the feed's freshness only: keep it on the host of the scheduled job that "
            "signs the feed again, and nowhere else; name its public key to key-list new --timestamp-key" },
    };
    const QString role = options.value(QStringLiteral("role"));
    if (!advice.contains(role))
        throw UpdateError(QStringLiteral("--role must be root, release or timestamp, not %1").arg(role));
    print(ReleaseKeys::generate(options.value(QStringLiteral("private-key"))));
    std::fprintf(stderr, "solvane-release: %s\n", advice.value(role));
}

void runPublicKey(const QCommandLineParser &options, const QStringList &)
{
    print(ReleaseKeys::publicKeyOf(options.value(QStringLiteral("private-key"))));
}

void runSign(const QCommandLineParser &options, const QStringList &arguments)
{
    const NamedFile archive = openToRead(arguments.constFirst());
    print(ReleaseKeys::signFile(options.value(QStringLiteral("private-key")), archive.path, archive.descriptor.get()));
    print(QByteArray::number(archive.size));
}

namespace {

// What appcast and announce alike say of a release: its version and texts, and the controls.
ReleaseItem describedRelease(const QCommandLineParser &options)
{
    ReleaseItem item;
    item.version = options.value(QStringLiteral("release-version"));
    item.shortVersion = options.value(QStringLiteral("short-version"));
    item.title = options.value(QStringLiteral("title"));
    item.critical = options.isSet(QStringLiteral("critical"));
    if (options.isSet(QStringLiteral("notes")))
        item.releaseNotesHtml = QString::fromUtf8(readWholeFile(options.value(QStringLiteral("notes"))));
    item.channel = options.value(QStringLiteral("channel"));
    if (options.isSet(QStringLiteral("link"))) {
        item.link = QUrl(options.value(QStringLiteral("link")), QUrl::StrictMode);
        if (!item.link.isValid() || item.link.isRelative())
            throw UpdateError(
                QStringLiteral("--link must be a whole https address, such as https://example.org/download"));
    }
    return item;
}

// What a feed the command starts says of the application: what the publisher gives, the title
// otherwise `applicationName` (the archive's own name for it).
FeedChannel newFeedChannel(const QCommandLineParser &options, const QString &applicationName)
{
    FeedChannel channel { options.isSet(QStringLiteral("feed-title")) ? options.value(QStringLiteral("feed-title"))
                                                                      : applicationName,
        {}, options.value(QStringLiteral("feed-description")) };
    if (options.isSet(QStringLiteral("feed-link"))) {
        channel.link = QUrl(options.value(QStringLiteral("feed-link")), QUrl::StrictMode);
        if (!channel.link.isValid()
            || (channel.link.scheme() != QLatin1String("https") && channel.link.scheme() != QLatin1String("http")))
            throw UpdateError(QStringLiteral(
                "--feed-link must be the whole address of the application's page, such as https://example.org/app"));
    }
    return channel;
}

void writeItem(const QCommandLineParser &options, const FeedChannel &newChannel, const ReleaseItem &item,
    const FeedSigning &signing)
{
    const QString feed = options.value(QStringLiteral("appcast"));
    const AppcastChange change = writeAppcastItem(feed, newChannel, item, signing);
    if (change.replacedAnItem)
        std::fprintf(stderr, "solvane-release: replaced the item of version %s in %s\n", qPrintable(item.version),
            qPrintable(feed));
    const QStringList channelOptions { QStringLiteral("feed-title"), QStringLiteral("feed-link"),
        QStringLiteral("feed-description") };
    if (!change.startedTheFeed
        && std::any_of(channelOptions.begin(), channelOptions.end(),
            [&options](const QString &name) { return options.isSet(name); }))
        std::fprintf(stderr,
            "solvane-release: %s keeps its channel as it is; --feed-title, --feed-link and --feed-description "
            "describe a new feed only\n",
            qPrintable(feed));
}

} // namespace

void runAppcast(const QCommandLineParser &options, const QStringList &arguments)
{
    const QString keyPath = options.value(QStringLiteral("private-key"));
    const FeedSigning signing = feedSigning(options, options.isSet(QStringLiteral("sign-unsigned-feed")));
    const NamedFile archive = openToRead(arguments.constFirst());

    ReleaseItem item = describedRelease(options);
    // Clients download the archive only to refuse it unless it is this release, whole: refused here.
    const ArchiveManifest contents = releaseArchiveManifest(archive);
    const InstallManifest &manifest = *contents.manifest;
    if (manifest.version != item.version)
        throw UpdateError(QStringLiteral("%1 holds version %2, not the %3 being published")
                              .arg(archive.path, manifest.version, item.version));
    if (!contents.holdsProgram)
        throw UpdateError(QStringLiteral("%1 does not hold its program %2 (a file its owner may run), so clients "
                                         "would refuse it")
                              .arg(archive.path, manifest.executable));
    item.url = QUrl(options.value(QStringLiteral("url")), QUrl::StrictMode);
    if (!item.url.isValid() || item.url.isRelative())
        throw UpdateError(QStringLiteral("--url must be a whole address, such as https://example.org/app.tar.gz"));
    item.length = archive.size;
    item.signature = QString::fromLatin1(ReleaseKeys::signFile(keyPath, archive.path, archive.descriptor.get()));
    item.os = options.value(QStringLiteral("os"));
    for (const QString &delta : options.values(QStringLiteral("delta")))
        item.deltas.append(publishedDelta(delta, item, keyPath));
    const bool hasLink = options.isSet(QStringLiteral("notes-link"));
    if (hasLink && options.isSet(QStringLiteral("notes")))
        throw UpdateError(QStringLiteral("--notes and --notes-link go one or the other: clients show the notes "
                                         "carried in the feed and would never fetch the link"));
    if (hasLink != options.isSet(QStringLiteral("notes-link-file")))
        throw UpdateError(QStringLiteral("--notes-link and --notes-link-file go together: clients show linked notes "
                                         "only when the signed item fixes what the link holds"));
    if (hasLink) {
        const QString link = options.value(QStringLiteral("notes-link"));
        item.releaseNotesLink = QUrl(link, QUrl::StrictMode);
        if (const QString why = whyUpdateUrlIsRefused(item.releaseNotesLink); !why.isEmpty())
            throw UpdateError(QStringLiteral("clients would refuse the address %1: %2").arg(link, why));
        item.releaseNotesSha256 = Sha256::hashHex(readWholeFile(options.value(QStringLiteral("notes-link-file"))));
    }
    if (options.isSet(QStringLiteral("phased-rollout"))) {
        bool valid = false;
        item.phasedRolloutInterval = options.value(QStringLiteral("phased-rollout")).toLongLong(&valid);
        if (!valid || item.phasedRolloutInterval < 1)
            throw UpdateError(QStringLiteral("--phased-rollout must be a number of seconds, such as 86400 for a day"));
    }
    item.minimumAutoupdateVersion = options.value(QStringLiteral("minimum-autoupdate-version"));
    writeItem(options, newFeedChannel(options, manifest.name), item, signing);
}

void runAnnounce(const QCommandLineParser &options, const QStringList &)
{
    ReleaseItem item = describedRelease(options);
    item.informational = true;
    // No archive names the application: a new feed's title is the publisher's to give.
    writeItem(options, newFeedChannel(options, {}), item,
        feedSigning(options, options.isSet(QStringLiteral("sign-unsigned-feed"))));
}

void runRefresh(const QCommandLineParser &options, const QStringList &)
{
    refreshAppcast(options.value(QStringLiteral("appcast")), feedSigning(options));
}

void runDelta(const QCommandLineParser &options, const QStringList &)
{
    // A delta rebuilds one release of an application from the one before it; clients take it only
    // from an older release of the same application.
    const NamedFile from = openToRead(options.value(QStringLiteral("from")));
    const NamedFile to = openToRead(options.value(QStringLiteral("to")));
    const InstallManifest older = *releaseArchiveManifest(from).manifest;
    const InstallManifest newer = *releaseArchiveManifest(to).manifest;
    if (older.name != newer.name)
        throw UpdateError(QStringLiteral("%1 is a release of %2 and %3 one of %4: a delta goes from one release of an "
                                         "application to a later one")
                              .arg(from.path, older.name, to.path, newer.name));
    const std::optional<int> order = compareReleaseVersions(newer.version, older.version);
    if (!order) {
        const bool olderUnordered = !releaseVersionProblem(older.version).isEmpty();
        const NamedFile &archive = olderUnordered ? from : to;
        const QString &version = olderUnordered ? older.version : newer.version;
        throw UpdateError(QStringLiteral("%1 holds version %2, which cannot be ordered (%3), so no installation would "
                                         "take a delta from it or to it")
                              .arg(archive.path, version, releaseVersionProblem(version)));
    }
    if (*order <= 0)
        throw UpdateError(QStringLiteral("%1 holds version %2, which is not newer than the %3 of %4: --to is the "
                                         "later release")
                              .arg(to.path, newer.version, older.version, from.path));
    const WrittenDelta delta = writeDelta(from.path, to.path, options.value(QStringLiteral("output")));
    const DeltaPlan &plan = delta.plan;
    int counts[3] = { 0, 0, 0 };
    for (const DeltaEntry &entry : plan.entries) {
        if (entry.kind == DeltaEntry::File)
            ++counts[entry.source];
    }
    const qint64 whole = delta.newArchiveSize;
    print(QStringLiteral("delta from %1 to %2: %3 files reused, %4 patched, %5 new; %6 bytes, %7% of the archive")
              .arg(plan.fromVersion, plan.toVersion)
              .arg(counts[DeltaEntry::Reuse])
              .arg(counts[DeltaEntry::Patch])
              .arg(counts[DeltaEntry::New])
              .arg(delta.size)
              .arg(whole > 0 ? 100.0 * double(delta.size) / double(whole) : 0.0, 0, 'f', 1)
              .toUtf8());
}
