/*
 * Carries out the solvane-release commands that make keys, sign archives, write and timestamp the
 * update feed, and build deltas. The feed commands share one path: feedSigning turns options into
 * signing settings, checkedFeedKeys holds those keys against the key list, and a described release
 * goes through writeItem into the feed. Archives and deltas are opened once, and the open
 * descriptor is what later checks and signing are given. The checks here report a refusal by
 * throwing UpdateException, and they come before the call that changes the feed. Results go to
 * standard output and advice to standard error, so a script can capture the results alone.
 */
#include "CommandActions.h"

#include "AppcastWriter.h"
#include "ArchiveManifest.h"
#include "DeltaArchive.h"
#include "FeedSignature.h"
#include "FeedTimestamping.h"
#include "FileReading.h"
#include "PathWalk.h"
#include "ReleaseKeys.h"
#include "ReleaseNotes.h"
#include "Sha256.h"
#include "SigningRoles.h"
#include "UpdateException.h"
#include "UpdateUrlPolicy.h"
#include "VersionComparison.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMap>
#include <sys/stat.h>

namespace {

// Takes the line without its newline, which is added here.
void print(const QByteArray &line)
{
    // Written by length, not as a C string, so a zero byte in the line would not cut it short.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

// A file the publisher named, open to read: what is checked, signed and measured is this one
// file, reached once (PathWalk.h), never its name looked up again.
struct NamedFile
{
    // The name as given, used in messages and to tell an installer by its suffix.
    QString path;
    // Lent to the readers with get(), so the NamedFile has to stay in scope while they run.
    FileDescriptor descriptor;
    // In bytes; it becomes the length the feed states for an archive or a delta.
    qint64 size = 0;
};

// Asks the open descriptor for the size, not the path, so the size belongs to the file that is
// later read even if another one takes its name in between.
NamedFile openToRead(const QString &path)
{
    NamedFile file { path, openFileToRead(path) };
    struct stat status;
    if (::fstat(file.descriptor.get(), &status) != 0)
        throw UpdateException(
            QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    file.size = status.st_size;
    return file;
}

// Only the commands that offer --sign-unsigned-feed pass the second argument; refresh leaves it
// false.
FeedSigning feedSigning(const QCommandLineParser &options, bool adoptUnsignedFeed = false)
{
    bool validDays = false;
    // Text that is no whole number, such as "7d" or an empty value, gives 0 and clears validDays.
    // The range is tested before days is turned into seconds, so the product below stays at or
    // under 366 * 86400 = 31622400.
    const qint64 days = options.value(QStringLiteral("valid-for")).toLongLong(&validDays);
    if (!validDays || days < 1 || days > 366)
        throw UpdateException(QStringLiteral("--valid-for must be a number of days from 1 to 366"));
    // The key of --private-key goes first, the additional ones after it in the order given. The
    // validity is handed on in seconds: 30 days become 2592000.
    return { QStringList { options.value(QStringLiteral("private-key")) }
            + options.values(QStringLiteral("also-sign-feed-with")),
        days * 24 * 3600, adoptUnsignedFeed, options.isSet(QStringLiteral("feed-moved")) };
}

// The key list of --key-list, against which the keys that sign releases and the feed are checked
// before anything is signed; none without it, as builds that pin one key check nothing of the kind.
std::optional<RoleKeyList> givenKeyList(const QCommandLineParser &options)
{
    // The empty result is what tells the callers to skip the checks by role, so it must stay
    // distinct from a list that was read.
    if (!options.isSet(QStringLiteral("key-list")))
        return std::nullopt;
    return readRoleKeyList(options.value(QStringLiteral("key-list")));
}

// With --key-list, the keys that sign the feed are release keys of the list, together meet its
// release threshold, and leave room for the timestamp among the feed's trailers.
std::optional<RoleKeyList> checkedFeedKeys(const QCommandLineParser &options, const FeedSigning &signing)
{
    // Returns the list it read so that the caller can name it in the reminder about the timestamp
    // without reading it again.
    std::optional<RoleKeyList> keyList = givenKeyList(options);
    if (!keyList)
        return keyList;
    // The additional keys are checked along with the first, since the threshold is met by all of
    // them together.
    const qsizetype keys = checkedRoleKeys(*keyList, signing.privateKeyPaths, KeyRole::Release);
    // With a threshold of 2, --private-key alone counts 1 and is refused; one more release key
    // from --also-sign-feed-with brings the count to 2 and passes.
    if (keys < keyList->list.release.threshold)
        throw UpdateException(
            QStringLiteral("%1 (version %2) needs %3 of its release keys to sign the feed, and %4 given; "
                           "give the others with --also-sign-feed-with")
                .arg(keyList->path)
                .arg(keyList->list.version)
                .arg(keyList->list.release.threshold)
                .arg(keys));
    // The 1 is the place kept for the timestamp, which is added by a later command. If the limit
    // were 4, three keys would pass, as 3 + 1 is not above 4, and four would be refused.
    if (signing.privateKeyPaths.size() + 1 > kMostFeedSignatures)
        throw UpdateException(QStringLiteral("a feed carries at most %1 signatures, its timestamp one of them: sign it "
                                             "with at most %2 keys")
                                  .arg(kMostFeedSignatures)
                                  .arg(kMostFeedSignatures - 1));
    return keyList;
}

// Installations that check by the key list take the new feed only once its timestamp names it.
void remindOfTheTimestamp(
    const QCommandLineParser &options, const AppcastChange &change, const std::optional<RoleKeyList> &keyList)
{
    // Silent only when no key list was given and no timestamp was lost. A dropped timestamp is
    // reported even without --key-list, because the feed had one that installations may rely on.
    if (!keyList && !change.droppedTheTimestamp)
        return;
    const QString feed = options.value(QStringLiteral("appcast"));
    // The qPrintable calls stay inside the argument list because the bytes they point to live only
    // until the call ends. LIST stands in the suggested command when no key list was given to
    // name.
    std::fprintf(stderr,
        "solvane-release: %s has no timestamp now%s: installations that check by the publisher's key list take it "
        "only once the scheduled job has run solvane-release timestamp on it (with the timestamp key, --appcast %s "
        "--key-list %s); run it now, or upload the feed after its next run\n",
        qPrintable(feed), change.droppedTheTimestamp ? " (the old one named the feed as it was)" : "", qPrintable(feed),
        keyList ? qPrintable(keyList->path) : "LIST");
}

// The manifest at the top of a release archive open to read. Clients install only an archive that
// has one, so a file without one is no release archive.
ArchiveManifest releaseArchiveManifest(const NamedFile &archive)
{
    // What is returned holds a manifest in every case, since an absent one throws below; the
    // callers dereference it without a test of their own.
    ArchiveManifest read = readArchiveManifest(archive.descriptor.get(), archive.path);
    if (!read.manifest)
        throw UpdateException(QStringLiteral("%1 holds no %2 at its top, so clients would refuse it; build it with the "
                                             "bundle function (solvane_add_update_bundle) and cpack -G TXZ")
                                  .arg(archive.path, QLatin1String(InstallManifest::kFileName)));
    return read;
}

// A delta named to appcast, checked to make the version being published.
ReleaseItem::Delta publishedDelta(const QString &path, const ReleaseItem &item, const QString &keyPath)
{
    // The item must have its version and url set before this is called: the version is compared
    // with the delta's, and the delta's address is resolved against the url.
    const NamedFile file = openToRead(path);
    DeltaPlan plan;
    // The reader is given only a descriptor, so its error is caught and thrown again with the
    // path, to show which of several --delta files is at fault.
    try {
        plan = readDeltaPlan(file.descriptor.get());
    } catch (const UpdateException &error) {
        throw UpdateException(
            QStringLiteral("%1 is not a delta made by solvane-release delta (%2)").arg(path, error.message()));
    }
    // Only the version the delta leads to is compared here; the one it starts from is copied into
    // the item as the plan states it.
    if (plan.toVersion != item.version)
        throw UpdateException(QStringLiteral("%1 makes version %2, not %3").arg(path, plan.toVersion, item.version));
    // Published beside the archive.
    const QUrl address = item.url.resolved(QUrl(QFileInfo(path).fileName()));
    // Resolving replaces the last part of the archive's address: an archive at /dl/app-2.tar.xz
    // and a delta file named 1-2.delta give /dl/1-2.delta. The size and the signature are both
    // taken through the descriptor the plan was read from.
    return { plan.fromVersion, address, file.size,
        QString::fromLatin1(ReleaseKeys::signFile(keyPath, path, file.descriptor.get())) };
}

} // namespace

// The role selects the advice and nothing more: generate is given only the path of the private
// key.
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
            "build your application with its public key (your build's setting for the update key, which sets "
            "UpdateFacility::Options::publicKey), or name it to key-list new --release-key" },
        { QStringLiteral("timestamp"),
            "a timestamp key vouches for the feed's freshness only: keep it on the host of the scheduled job that "
            "signs the feed again, and nowhere else; that job runs solvane-release timestamp with it and nothing else; "
            "name its public key to key-list new --timestamp-key" },
    };
    const QString role = options.value(QStringLiteral("role"));
    // Tested before the key is generated, so a mistyped role leaves no key behind. The table's
    // names are the accepted roles, so a new role needs an entry there and a place in this
    // message.
    if (!advice.contains(role))
        throw UpdateException(QStringLiteral("--role must be root, release or timestamp, not %1").arg(role));
    print(ReleaseKeys::generate(options.value(QStringLiteral("private-key"))));
    std::fprintf(stderr, "solvane-release: %s\n", advice.value(role));
}

void runPublicKey(const QCommandLineParser &options, const QStringList &)
{
    print(ReleaseKeys::publicKeyOf(options.value(QStringLiteral("private-key"))));
}

// Prints two lines, the signature and then the size in bytes: the two values a feed item states
// about its archive.
void runSign(const QCommandLineParser &options, const QStringList &arguments)
{
    // The count that comes back is not used: an archive gets one signature here, so the threshold
    // that applies to a feed is not asked for.
    if (const std::optional<RoleKeyList> keyList = givenKeyList(options))
        checkedRoleKeys(*keyList, { options.value(QStringLiteral("private-key")) }, KeyRole::Release);
    // constFirst needs a list that is not empty, so the caller has to have made sure an archive
    // was named.
    const NamedFile archive = openToRead(arguments.constFirst());
    print(ReleaseKeys::signFile(options.value(QStringLiteral("private-key")), archive.path, archive.descriptor.get()));
    print(QByteArray::number(archive.size));
}

namespace {

// What appcast and announce alike say of a release: its version and texts, and the controls.
ReleaseItem describedRelease(const QCommandLineParser &options)
{
    // Leaves the address, length, signature and system unset; appcast fills them in from the
    // archive and its own options, and announce goes without them.
    ReleaseItem item;
    item.version = options.value(QStringLiteral("release-version"));
    item.shortVersion = options.value(QStringLiteral("short-version"));
    item.title = options.value(QStringLiteral("title"));
    item.critical = options.isSet(QStringLiteral("critical"));
    // Read only up to the limit for a whole feed, since the notes are carried inside it.
    if (options.isSet(QStringLiteral("notes")))
        item.releaseNotesHtml = QString::fromUtf8(readFileAtMost(
            options.value(QStringLiteral("notes")), kLargestFeedDocument, QStringLiteral("release notes in a feed")));
    item.channel = options.value(QStringLiteral("channel"));
    if (options.isSet(QStringLiteral("link"))) {
        // StrictMode leaves a malformed address invalid where the default mode would try to mend
        // it, so a typing slip reaches the test below.
        item.link = QUrl(options.value(QStringLiteral("link")), QUrl::StrictMode);
        if (!item.link.isValid() || item.link.isRelative())
            throw UpdateException(
                QStringLiteral("--link must be a whole https address, such as https://example.org/download"));
    }
    return item;
}

// What a feed the command starts says of the application: what the publisher gives, the title
// otherwise `applicationName` (the archive's own name for it).
FeedChannel newFeedChannel(const QCommandLineParser &options, const QString &applicationName)
{
    // Asks whether --feed-title was given, not whether it is empty, so a title given as empty is
    // kept and the application's name does not replace it. The empty middle field is the link, set
    // below when there is one.
    FeedChannel channel { options.isSet(QStringLiteral("feed-title")) ? options.value(QStringLiteral("feed-title"))
                                                                      : applicationName,
        {}, options.value(QStringLiteral("feed-description")) };
    if (options.isSet(QStringLiteral("feed-link"))) {
        channel.link = QUrl(options.value(QStringLiteral("feed-link")), QUrl::StrictMode);
        // A relative address has no scheme and so fails here too, without a test of its own.
        if (!channel.link.isValid()
            || (channel.link.scheme() != QLatin1String("https") && channel.link.scheme() != QLatin1String("http")))
            throw UpdateException(QStringLiteral(
                "--feed-link must be the whole address of the application's page, such as https://example.org/app"));
    }
    return channel;
}

// The common end of appcast and announce. The keys in signing are not checked here, so the caller
// must have run checkedFeedKeys on them first.
void writeItem(const QCommandLineParser &options, const FeedChannel &newChannel, const ReleaseItem &item,
    const FeedSigning &signing, const std::optional<RoleKeyList> &keyList)
{
    const QString feed = options.value(QStringLiteral("appcast"));
    // The feed is changed by this call; what follows only reports on the outcome.
    const AppcastChange change = writeAppcastItem(feed, newChannel, item, signing);
    remindOfTheTimestamp(options, change, keyList);
    if (change.replacedAnItem)
        std::fprintf(stderr, "solvane-release: replaced the item of version %s in %s\n", qPrintable(item.version),
            qPrintable(feed));
    const QStringList channelOptions { QStringLiteral("feed-title"), QStringLiteral("feed-link"),
        QStringLiteral("feed-description") };
    // newChannel is passed in every case but matters only for a feed that is being started, so a
    // publisher who gave one of these options for an existing feed is told that it had no effect.
    if (!change.startedTheFeed
        && std::any_of(channelOptions.begin(), channelOptions.end(),
            [&options](const QString &name) { return options.isSet(name); }))
        std::fprintf(stderr,
            "solvane-release: %s keeps its channel as it is; --feed-title, --feed-link and --feed-description "
            "describe a new feed only\n",
            qPrintable(feed));
}

} // namespace

// Checks and signs everything first and writes the feed in its last statement, so a refusal on the
// way leaves the feed as it was.
void runAppcast(const QCommandLineParser &options, const QStringList &arguments)
{
    const QString keyPath = options.value(QStringLiteral("private-key"));
    const FeedSigning signing = feedSigning(options, options.isSet(QStringLiteral("sign-unsigned-feed")));
    // Comes before the archive is opened, so keys of the wrong role or too few of them are refused
    // before anything is signed.
    const std::optional<RoleKeyList> keyList = checkedFeedKeys(options, signing);
    const NamedFile archive = openToRead(arguments.constFirst());

    ReleaseItem item = describedRelease(options);
    // A Windows installer (an MSI or a setup program) carries no manifest of ours: the installation
    // runs it after the quit, and the publisher names the application (--feed-title) for a new feed.
    const QString lowerName = archive.path.toLower();
    // Decided by the name alone, in lower case so that Setup.EXE counts as well; the contents are
    // not looked at.
    const bool isInstaller = lowerName.endsWith(QLatin1String(".msi")) || lowerName.endsWith(QLatin1String(".exe"));
    // Stays empty for an installer, so that --feed-title is then the only source of a new feed's
    // title.
    QString applicationName;
    if (isInstaller) {
        if (options.value(QStringLiteral("os")) != u"windows")
            throw UpdateException(
                QStringLiteral("%1 is a Windows installer: publish it with --os windows").arg(archive.path));
        if (!options.values(QStringLiteral("delta")).isEmpty())
            throw UpdateException(QStringLiteral("an installer has no deltas: clients run it whole"));
        // Trims the ends and makes each run of blanks one space: "  /S   /quiet " becomes "/S
        // /quiet". A value of blanks alone becomes empty, so it passes the MSI test below as no
        // arguments at all.
        item.installerArguments = options.value(QStringLiteral("installer-arguments")).simplified();
        if (lowerName.endsWith(QLatin1String(".msi")) && !item.installerArguments.isEmpty())
            throw UpdateException(
                QStringLiteral("clients run an MSI with msiexec's own arguments (/qn /norestart and a "
                               "log) and refuse one that brings others: leave out --installer-arguments"));
        if (item.installerArguments.contains(QLatin1Char('"')))
            throw UpdateException(
                QStringLiteral("--installer-arguments are passed one by one, split at blanks, and may hold "
                               "no quote: clients would refuse them"));
        item.perMachine = options.isSet(QStringLiteral("per-machine"));
    } else {
        if (options.isSet(QStringLiteral("installer-arguments")) || options.isSet(QStringLiteral("per-machine")))
            throw UpdateException(QStringLiteral("--installer-arguments and --per-machine are for an MSI or a setup "
                                                 "program (.msi, .exe)"));
        // Clients download the archive only to refuse it unless it is this release, whole: refused here.
        const ArchiveManifest contents = releaseArchiveManifest(archive);
        // The reference points into contents, which lives to the end of this block; what is needed
        // later, the application's name, is copied out below.
        const InstallManifest &manifest = *contents.manifest;
        // Compares the two as text, without any ordering of versions: 1.2 and 1.2.0 count as
        // different and are refused.
        if (manifest.version != item.version)
            throw UpdateException(QStringLiteral("%1 holds version %2, not the %3 being published")
                                      .arg(archive.path, manifest.version, item.version));
        if (!contents.holdsProgram)
            throw UpdateException(
                QStringLiteral("%1 does not hold its program %2 (a file its owner may run), so clients "
                               "would refuse it")
                    .arg(archive.path, manifest.executable));
        applicationName = manifest.name;
    }
    // Has to be set before the deltas are added, since each delta's address is derived from it.
    item.url = QUrl(options.value(QStringLiteral("url")), QUrl::StrictMode);
    if (!item.url.isValid() || item.url.isRelative())
        throw UpdateException(QStringLiteral("--url must be a whole address, such as https://example.org/app.tar.gz"));
    // Length and signature come from the descriptor whose manifest was checked, so the item
    // describes that same file.
    item.length = archive.size;
    item.signature = QString::fromLatin1(ReleaseKeys::signFile(keyPath, archive.path, archive.descriptor.get()));
    item.os = options.value(QStringLiteral("os"));
    // Each delta is signed with the key that signs the archive; the keys of --also-sign-feed-with
    // sign the feed only.
    for (const QString &delta : options.values(QStringLiteral("delta")))
        item.deltas.append(publishedDelta(delta, item, keyPath));
    const bool hasLink = options.isSet(QStringLiteral("notes-link"));
    if (hasLink && options.isSet(QStringLiteral("notes")))
        throw UpdateException(QStringLiteral("--notes and --notes-link go one or the other: clients show the notes "
                                             "carried in the feed and would never fetch the link"));
    // True when exactly one of the two options is given; both or neither passes.
    if (hasLink != options.isSet(QStringLiteral("notes-link-file")))
        throw UpdateException(
            QStringLiteral("--notes-link and --notes-link-file go together: clients show linked notes "
                           "only when the signed item fixes what the link holds"));
    if (hasLink) {
        const QString link = options.value(QStringLiteral("notes-link"));
        item.releaseNotesLink = QUrl(link, QUrl::StrictMode);
        // An empty answer means the address is accepted; otherwise it is the reason, which goes
        // into the message.
        if (const QString why = whyUpdateUrlIsRefused(item.releaseNotesLink); !why.isEmpty())
            throw UpdateException(QStringLiteral("clients would refuse the address %1: %2").arg(link, why));
        // The hash is taken from the local file and the link is not fetched here, so the publisher
        // must serve exactly these bytes at the link.
        item.releaseNotesSha256 = Sha256::hashHex(readFileAtMost(options.value(QStringLiteral("notes-link-file")),
            ReleaseNotes::kLargestLinkedDocument, QStringLiteral("a linked release notes document")));
    }
    if (options.isSet(QStringLiteral("phased-rollout"))) {
        bool valid = false;
        item.phasedRolloutInterval = options.value(QStringLiteral("phased-rollout")).toLongLong(&valid);
        // Refuses 0 and negative numbers as well as text such as "1d"; without the option the
        // interval keeps the item's default.
        if (!valid || item.phasedRolloutInterval < 1)
            throw UpdateException(
                QStringLiteral("--phased-rollout must be a number of seconds, such as 86400 for a day"));
    }
    item.minimumAutoupdateVersion = options.value(QStringLiteral("minimum-autoupdate-version"));
    // The channel is built before writeItem starts, so a refused --feed-link stops the command
    // while the feed is still unchanged.
    writeItem(options, newFeedChannel(options, applicationName), item, signing, keyList);
}

// Follows the same order as appcast, keys first and the feed last, with no archive to open or
// sign.
void runAnnounce(const QCommandLineParser &options, const QStringList &)
{
    const FeedSigning signing = feedSigning(options, options.isSet(QStringLiteral("sign-unsigned-feed")));
    const std::optional<RoleKeyList> keyList = checkedFeedKeys(options, signing);
    ReleaseItem item = describedRelease(options);
    // Marks the item as one without a download, as its address, length and signature stay unset.
    item.informational = true;
    // No archive names the application: a new feed's title is the publisher's to give.
    writeItem(options, newFeedChannel(options, {}), item, signing, keyList);
}

void runRefresh(const QCommandLineParser &options, const QStringList &)
{
    const FeedSigning signing = feedSigning(options);
    const std::optional<RoleKeyList> keyList = checkedFeedKeys(options, signing);
    // The refresh is an argument of the reminder, so it runs first and the reminder speaks of the
    // result; if it throws, no reminder is printed.
    remindOfTheTimestamp(options, refreshAppcast(options.value(QStringLiteral("appcast")), signing), keyList);
}

// Unlike the other feed commands it cannot go without a key list: the list says which keys may
// sign a timestamp and how many are needed, and the timestamp names its version.
void runTimestamp(const QCommandLineParser &options, const QStringList &)
{
    bool validDays = false;
    const qint64 days = options.value(QStringLiteral("valid-for")).toLongLong(&validDays);
    if (!validDays || days < 1 || days * 24 * 3600 > kLongestTimestampValiditySeconds)
        throw UpdateException(
            QStringLiteral("--valid-for must be a number of days from 1 to %1: installations refuse a "
                           "timestamp valid for longer")
                .arg(kLongestTimestampValiditySeconds / (24 * 3600)));
    // Gathered as for the feed, the first key and then the others, with the days as seconds: 7
    // days become 604800.
    const FeedTimestamping timestamping { QStringList { options.value(QStringLiteral("private-key")) }
            + options.values(QStringLiteral("also-sign-with")),
        days * 24 * 3600 };
    const RoleKeyList keyList = readRoleKeyList(options.value(QStringLiteral("key-list")));
    const qsizetype keys = checkedRoleKeys(keyList, timestamping.privateKeyPaths, KeyRole::Timestamp);
    // With a threshold of 1 the key of --private-key is enough; with 2, one key is refused until
    // --also-sign-with brings another.
    if (keys < keyList.list.timestamp.threshold)
        throw UpdateException(
            QStringLiteral("%1 (version %2) needs %3 of its timestamp keys to sign a timestamp, and %4 "
                           "given; give the others with --also-sign-with")
                .arg(keyList.path)
                .arg(keyList.list.version)
                .arg(keyList.list.timestamp.threshold)
                .arg(keys));
    const QString feed = options.value(QStringLiteral("appcast"));
    // Reached only once the keys have met the threshold. The line printed below takes the list
    // version and the end of validity from the timestamp returned, not from the options.
    const FeedTimestamp timestamp = timestampFeed(feed, keyList, timestamping);
    print(QStringLiteral("timestamped %1 under key list version %2, valid until %3")
              .arg(feed)
              .arg(timestamp.keyListVersion)
              .arg(writeUtcSecond(timestamp.validUntil))
              .toUtf8());
}

// Refuses in a fixed order: two different applications, then versions that cannot be ordered, then
// a pair that does not go forward. The delta is written only after all three.
void runDelta(const QCommandLineParser &options, const QStringList &)
{
    // A delta rebuilds one release of an application from the one before it; clients take it only
    // from an older release of the same application.
    const NamedFile from = openToRead(options.value(QStringLiteral("from")));
    const NamedFile to = openToRead(options.value(QStringLiteral("to")));
    // Copied out of the result, which is a temporary that ends with this statement; a reference
    // into it would be left dangling.
    const InstallManifest older = *releaseArchiveManifest(from).manifest;
    const InstallManifest newer = *releaseArchiveManifest(to).manifest;
    if (older.name != newer.name)
        throw UpdateException(
            QStringLiteral("%1 is a release of %2 and %3 one of %4: a delta goes from one release of an "
                           "application to a later one")
                .arg(from.path, older.name, to.path, newer.name));
    // Empty when the two cannot be ordered. Otherwise the sign tells how the newer stands to the
    // older, so the order of the arguments matters to the test below.
    const std::optional<int> order = compareReleaseVersions(newer.version, older.version);
    if (!order) {
        // Finds which archive to name in the message. The older one is tried first, so it is the
        // one named when neither version can be ordered; if it has no problem, the newer one is at
        // fault.
        const bool olderUnordered = !releaseVersionProblem(older.version).isEmpty();
        const NamedFile &archive = olderUnordered ? from : to;
        const QString &version = olderUnordered ? older.version : newer.version;
        throw UpdateException(
            QStringLiteral("%1 holds version %2, which cannot be ordered (%3), so no installation would "
                           "take a delta from it or to it")
                .arg(archive.path, version, releaseVersionProblem(version)));
    }
    // Zero is refused too: two archives of the same version give no delta.
    if (*order <= 0)
        throw UpdateException(QStringLiteral("%1 holds version %2, which is not newer than the %3 of %4: --to is the "
                                             "later release")
                                  .arg(to.path, newer.version, older.version, from.path));
    // From the files checked above, not their paths again: what is there now may be another.
    const WrittenDelta delta = writeDelta({ from.descriptor.get(), from.path }, { to.descriptor.get(), to.path },
        options.value(QStringLiteral("output")));
    const DeltaPlan &plan = delta.plan;
    // Indexed by DeltaEntry's source values Reuse, Patch and New, so a further source value would
    // need a larger array and a place in the summary.
    int counts[3] = { 0, 0, 0 };
    for (const DeltaEntry &entry : plan.entries) {
        // Entries of another kind are left out, so the three numbers add up to the files of the
        // plan and not to all its entries.
        if (entry.kind == DeltaEntry::File)
            ++counts[entry.source];
    }
    // The delta's size is given as a share of the whole new archive: 1500000 bytes against
    // 12000000 print as 12.5%. A size of zero prints 0.0 and avoids the division.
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
