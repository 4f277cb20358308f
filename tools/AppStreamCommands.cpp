/*
 * Provides a command that rewrites the release list of a metainfo file from a signed feed. The
 * feed is checked against a key or a key list before it is parsed, its items are turned into
 * releases, and archives are looked up, measured and hashed through a callback during that step.
 * The new metainfo is built in memory, and only then is the file replaced, so a refusal at an
 * earlier step leaves it untouched. The functions share no state; what they refuse is thrown as an
 * UpdateException for the command's caller to handle.
 */
#include "AppStreamCommands.h"

#include "AppStreamReleases.h"
#include "FeedSignature.h"
#include "FileReading.h"
#include "FileReplacement.h"
#include "PathWalk.h"
#include "RoleSignedFeed.h"
#include "Sha256.h"
#include "SignatureCheck.h"
#include "SigningRoles.h"
#include "UpdateException.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <sys/stat.h>

namespace {

// A component's metainfo is a few kilobytes, its translations and every release included; one
// larger than this is no metainfo, and is not read.
constexpr qint64 kLargestMetainfo = 4 * 1024 * 1024;

// The feed at `path` as installations of the publisher's key (--public-key) or key list
// (--key-list) read it: what software centres are told is only what the publisher signed, never
// a release or a page slipped into the hosted copy, and only while the feed is valid.
Appcast verifiedFeed(const QCommandLineParser &options, const QString &path)
{
    // Equal answers mean that both options were given (true == true) or neither was (false ==
    // false), so this one comparison turns away both mistakes.
    const bool byKeyList = options.isSet(QStringLiteral("key-list"));
    if (byKeyList == options.isSet(QStringLiteral("public-key")))
        throw UpdateException(
            QStringLiteral("metainfo needs the key installations check the feed by: --public-key (the "
                           "release key builds pin) or --key-list (the publisher's key list), one "
                           "of the two"));
    const QByteArray publicKey = options.value(QStringLiteral("public-key")).toLatin1();
    // The key is tested before the feed is read, so a mistyped key is reported as a bad option and
    // not as a feed that fails its check. With --key-list there is no key to test, and the empty
    // reason skips the throw.
    if (const QString why = byKeyList ? QString() : whyPublicKeyIsUnusable(publicKey); !why.isEmpty())
        throw UpdateException(QStringLiteral("--public-key is refused: %1").arg(why));
    // From here on this optional is the mode switch: it holds a value exactly when --key-list was
    // given. The list and the feed are both read outside the try block, so a file that cannot be
    // read is not described as a feed that installations refuse.
    const std::optional<RoleKeyList> keyList
        = byKeyList ? std::optional(readRoleKeyList(options.value(QStringLiteral("key-list")))) : std::nullopt;
    const QByteArray document = readFileAtMost(path, kLargestFeedDocument, QStringLiteral("a feed"));
    // Taken once, so that the feed and its timestamp are judged at the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    try {
        if (!keyList) {
            // The parser gets what the signature check returned, not the document as read, so the
            // check has to come first and nothing is parsed from a feed that fails it.
            Appcast appcast = parseAppcast(verifiedFeedBytes(document, publicKey));
            checkFeedFreshness(appcast, now, QDateTime());
            return appcast;
        }
        const RoleSignedFeed feed = verifiedFeedByRoles(document, keyList->list);
        Appcast appcast = parseAppcast(feed.signedBytes);
        checkFeedFreshness(appcast, now, QDateTime());
        // A feed checked by roles has to pass twice: the appcast's own freshness above, and here
        // that of the timestamp that came with it, judged against the key list.
        checkTimestampFreshness(feed.timestamp, keyList->list, now, QDateTime());
        return appcast;
    } catch (const UpdateException &error) {
        // Passing the three texts to one arg() call fills them in a single pass, so a percent sign
        // followed by a digit in the path or the error is not taken for a placeholder.
        throw UpdateException(
            QStringLiteral("%1 is not listed, as installations that check by %2 refuse it: %3; nothing "
                           "was written")
                .arg(path,
                    keyList ? QStringLiteral("%1 (version %2)").arg(keyList->path).arg(keyList->list.version)
                            : QStringLiteral("that public key"),
                    error.message()));
    }
}

// The archive an item downloads, found in the publisher's folder by the last name of its address
// (as it is published there), checked against the item's length and hashed.
AppStreamArtifact publishedArchive(const QString &folder, const AppcastItem &item)
{
    // Decoded, because the name is looked up on disk: an address ending in My%20App.tar.gz is
    // sought as "My App.tar.gz".
    const QString name = item.enclosureUrl.fileName(QUrl::FullyDecoded);
    // The name comes from the feed and is appended to a folder. An empty name or "." would mean
    // the folder itself, ".." its parent, and a slash some other folder; an address that ends in a
    // slash gives the empty name.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')))
        throw UpdateException(QStringLiteral("The archive of version %1 (%2) has no file name to look for in %3")
                                  .arg(item.version, item.enclosureUrl.toString(), folder));
    const QString path = folder + QLatin1Char('/') + name;
    // The length check and the hash both use this one descriptor, so they concern the same file
    // even if another is put at the path meanwhile.
    const FileDescriptor descriptor = openFileToRead(path);
    struct stat status;
    if (::fstat(descriptor.get(), &status) != 0)
        throw UpdateException(
            QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // Compared before hashing, so a wrong archive is refused without reading it and the message
    // can give both lengths.
    if (status.st_size != item.enclosureLength)
        throw UpdateException(
            QStringLiteral("%1 has %2 bytes, but the feed's item of version %3 says %4: it is not the "
                           "archive published for that version")
                .arg(path)
                .arg(qint64(status.st_size))
                .arg(item.version)
                .arg(item.enclosureLength));
    QFile file;
    // The descriptor stays owned by the object above; without DontCloseHandle, QFile would close
    // it as well.
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    Sha256 hash;
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 read = 0;
    qint64 total = 0;
    // No further than one byte past the length the item says: a file that grows meanwhile is not it.
    while (total <= item.enclosureLength && (read = file.read(block.data(), block.size())) > 0) {
        // Only the bytes just read are hashed, as the rest of the block is uninitialized or left
        // from the previous round. An archive of 2,500,000 bytes takes two blocks of 1,048,576 and
        // one of 402,848, then a read that returns 0 ends the loop.
        hash.addData(QByteArrayView(block.constData(), read));
        total += read;
    }
    // A negative count is a read error; a different total means the file shrank or grew after its
    // length was checked.
    if (read < 0 || total != item.enclosureLength)
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return { item.enclosureUrl, hash.result().toHex(), item.enclosureLength };
}

void runMetainfo(const QCommandLineParser &options, const QStringList &arguments)
{
    const QString feedPath = options.value(QStringLiteral("appcast"));
    const QString archives = options.value(QStringLiteral("archives"));
    const QString metainfoPath = arguments.first();
    // The callback captures the folder by reference, and an exception it throws ends the command
    // before the metainfo is even read.
    const QList<AppStreamRelease> releases = appStreamReleases(verifiedFeed(options, feedPath).items,
        [&](const AppcastItem &item) { return publishedArchive(archives, item); });
    const QByteArray metainfo = withReleases(
        readFileAtMost(metainfoPath, kLargestMetainfo, QStringLiteral("a metainfo file")), releases, metainfoPath);
    FileReplacement replacement(metainfoPath);
    replacement.write(metainfo);
    replacement.commit();
    // An empty list is no error: the file has been rewritten all the same, and the message says
    // why it lists nothing. It also keeps first() from being called on an empty list.
    const QString said = releases.isEmpty()
        ? QStringLiteral("%1 lists no release: the feed has none for Linux in the default channel").arg(metainfoPath)
        : QStringLiteral("%1 lists %2 %3, the newest %4")
              .arg(metainfoPath)
              .arg(releases.size())
              .arg(releases.size() == 1 ? QStringLiteral("release") : QStringLiteral("releases"),
                  releases.first().version);
    const QByteArray line = said.toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

} // namespace

QList<Command> appStreamCommands()
{
    // The key options are left out of the short list of names after the options, since either one
    // will do; verifiedFeed enforces that choice.
    return {
        { QStringLiteral("metainfo"),
            QStringLiteral("list the feed's releases in the application's AppStream metadata"),
            QStringLiteral(
                "Writes the releases of FEED into METAINFO, the application's AppStream metadata, for software "
                "centres: its <releases> element is replaced (or added), everything else is left byte for byte as "
                "it was, and METAINFO is replaced in one step. Listed are the releases every Linux installation of "
                "the default channel may be offered, newest first: each with its version (a pre-release as 1.2.0~rc1, "
                "as AppStream orders it), its date, urgency critical where the item is critical, its page, and its "
                "archive with the archive's address, size and SHA-256. The archives are read from --archives, by "
                "the names they are published under, and each must be as long as its item says. Items of other "
                "channels or systems and deltas are not listed; an announcement is listed without an archive. It "
                "refuses a page that is not https and an "
                "archive address the updater would not download from. FEED is read only as installations read "
                "it: signed by the key of --public-key, or by the release keys of --key-list with a timestamp of its "
                "timestamp keys, and valid now; a feed changed after it was signed (on the server, say) is refused, "
                "and nothing is written. Check the result with appstreamcli validate."),
            { QCommandLineOption(QStringLiteral("appcast"), QStringLiteral("The feed whose releases are listed."),
                  QStringLiteral("FEED")),
                QCommandLineOption(QStringLiteral("archives"),
                    QStringLiteral("The folder that holds the feed's archives as they are published."),
                    QStringLiteral("FOLDER")),
                QCommandLineOption(QStringLiteral("public-key"),
                    QStringLiteral("The release key's public key, as installations are built with it (keygen and "
                                   "public-key print it); or --key-list."),
                    QStringLiteral("KEY")),
                QCommandLineOption(QStringLiteral("key-list"),
                    QStringLiteral("The publisher's newest key list (keys/N.json), for installations that check by "
                                   "it; or --public-key."),
                    QStringLiteral("LIST")) },
            { QStringLiteral("appcast"), QStringLiteral("archives") },
            { { QStringLiteral("METAINFO"), QStringLiteral("The application's metainfo file, rewritten in place.") } },
            QStringLiteral("solvane-release metainfo --appcast dist/appcast.xml --archives dist --public-key KEY "
                           "packaging/org.example.MyApp.metainfo.xml"),
            runMetainfo },
    };
}
