/*
 * Carries out the release tool's commands: each run function takes the parsed options, does its
 * work through the key, feed and delta calls, and ends by printing a result, writing a feed or
 * throwing UpdateError. The two commands that add a release to a feed build a ReleaseItem from a
 * shared base, then pass it with a FeedSigning to one common writer. That write comes last, once
 * the options and input files have passed their checks. Archives and deltas are opened once, and
 * the same descriptor serves for measuring, reading and signing.
 */
#include "Verbs.h"

#include "AppcastWriter.h"
#include "DeltaArchive.h"
#include "PathWalk.h"
#include "ReleaseKeys.h"
#include "Sha256.h"
#include "UpdateError.h"
#include "UpdateUrlPolicy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// Results go to stdout, while the notice in writeItem goes to stderr, so output captured by a
// script holds results only.
void print(const QByteArray &line)
{
    // The length is passed and no format string is involved, so a percent sign, as in runDelta's
    // line, is written as it stands.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

// A file the publisher named, open to read: what is checked, signed and measured is this one
// file, reached once (PathWalk.h), never its name looked up again.
struct NamedFile
{
    QString path;
    // Must stay alive while anything still uses the number that get() returns.
    FileDescriptor descriptor;
    qint64 size = 0;
};

// The size comes from the open descriptor, so it describes the file that was opened even if
// another takes its name between the two calls.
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
    // DontCloseHandle leaves the descriptor open when the QFile is destroyed, because named still
    // holds it.
    if (!file.open(named.descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got and cannot report a failure itself, so this check tells a
    // broken read from a file that is short or empty.
    if (file.error() != QFileDevice::NoError)
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return bytes;
}

// The main key comes first in the list, followed by the extra ones, which sign the feed but not
// archives or deltas.
FeedSigning feedSigning(const QCommandLineParser &options, bool adoptUnsignedFeed = false)
{
    bool validDays = false;
    const qint64 days = options.value(QStringLiteral("valid-for")).toLongLong(&validDays);
    if (!validDays || days < 1 || days > 366)
        throw UpdateError(QStringLiteral("--valid-for must be a number of days from 1 to 366"));
    // The period is passed on in seconds: 30 days become 2592000.
    return { QStringList { options.value(QStringLiteral("private-key")) }
            + options.values(QStringLiteral("also-sign-feed-with")),
        days * 24 * 3600, adoptUnsignedFeed, options.isSet(QStringLiteral("feed-moved")) };
}

// A delta named to appcast, checked to make the version being published.
ReleaseItem::Delta publishedDelta(const QString &path, const ReleaseItem &item, const QString &keyPath)
{
    const NamedFile file = openToRead(path);
    DeltaPlan plan;
    try {
        plan = readDeltaPlan(file.descriptor.get());
    } catch (const UpdateError &error) {
        // Rethrown with the path, since several deltas can be named in one run and the publisher
        // must know which one failed.
        throw UpdateError(
            QStringLiteral("%1 is not a delta made by solvane-release delta (%2)").arg(path, error.message()));
    }
    // The versions are compared as exact text, so a delta that makes 1.2 is refused for a release
    // called 1.2.0.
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
    print(ReleaseKeys::generate(options.value(QStringLiteral("private-key"))));
}

void runPublicKey(const QCommandLineParser &options, const QStringList &)
{
    print(ReleaseKeys::publicKeyOf(options.value(QStringLiteral("private-key"))));
}

// Prints the signature, then the size in bytes, each on its own line: the values runAppcast stores
// as signature and length. The argument list must not be empty, as constFirst requires an element.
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
        // Text without a scheme, such as example.org/download, parses as a valid relative URL, so
        // validity alone would let it through.
        if (!item.link.isValid() || item.link.isRelative())
            throw UpdateError(
                QStringLiteral("--link must be a whole https address, such as https://example.org/download"));
    }
    return item;
}

// Replacing an existing item is not an error; the publisher is only told of it.
void writeItem(const QString &feed, const ReleaseItem &item, const FeedSigning &signing)
{
    const AppcastChange change = writeAppcastItem(feed, QStringLiteral("Solvane Demo"), item, signing);
    if (change.replacedAnItem)
        std::fprintf(stderr, "solvane-release: replaced the item of version %s in %s\n", qPrintable(item.version),
            qPrintable(feed));
}

} // namespace

void runAppcast(const QCommandLineParser &options, const QStringList &arguments)
{
    const QString keyPath = options.value(QStringLiteral("private-key"));
    const QString feed = options.value(QStringLiteral("appcast"));
    // Built before the archive is opened, so a bad --valid-for stops the command before anything
    // is read or signed.
    const FeedSigning signing = feedSigning(options, options.isSet(QStringLiteral("sign-unsigned-feed")));
    const NamedFile archive = openToRead(arguments.constFirst());

    ReleaseItem item = describedRelease(options);
    item.url = QUrl(options.value(QStringLiteral("url")), QUrl::StrictMode);
    if (!item.url.isValid() || item.url.isRelative())
        throw UpdateError(QStringLiteral("--url must be a whole address, such as https://example.org/app.tar.gz"));
    item.length = archive.size;
    item.signature = QString::fromLatin1(ReleaseKeys::signFile(keyPath, archive.path, archive.descriptor.get()));
    item.os = options.value(QStringLiteral("os"));
    // The item's version and url must be set by now: publishedDelta compares against the one and
    // resolves against the other.
    for (const QString &delta : options.values(QStringLiteral("delta")))
        item.deltas.append(publishedDelta(delta, item, keyPath));
    const bool hasLink = options.isSet(QStringLiteral("notes-link"));
    if (hasLink && options.isSet(QStringLiteral("notes")))
        throw UpdateError(QStringLiteral("--notes and --notes-link go one or the other: clients show the notes "
                                         "carried in the feed and would never fetch the link"));
    // The inequality is true when exactly one of the two options is given; both or neither pass.
    if (hasLink != options.isSet(QStringLiteral("notes-link-file")))
        throw UpdateError(QStringLiteral("--notes-link and --notes-link-file go together: clients show linked notes "
                                         "only when the signed item fixes what the link holds"));
    if (hasLink) {
        const QString link = options.value(QStringLiteral("notes-link"));
        item.releaseNotesLink = QUrl(link, QUrl::StrictMode);
        // An empty answer means the address is accepted; otherwise the text says why clients would
        // refuse it.
        if (const QString why = whyUpdateUrlIsRefused(item.releaseNotesLink); !why.isEmpty())
            throw UpdateError(QStringLiteral("clients would refuse the address %1: %2").arg(link, why));
        // The hash is taken from the local file, not fetched from the link, so the link must serve
        // exactly these bytes.
        item.releaseNotesSha256 = Sha256::hashHex(readWholeFile(options.value(QStringLiteral("notes-link-file"))));
    }
    if (options.isSet(QStringLiteral("phased-rollout"))) {
        bool valid = false;
        item.phasedRolloutInterval = options.value(QStringLiteral("phased-rollout")).toLongLong(&valid);
        // Zero, negative numbers and text are refused; leaving the option out keeps the item's
        // default interval.
        if (!valid || item.phasedRolloutInterval < 1)
            throw UpdateError(QStringLiteral("--phased-rollout must be a number of seconds, such as 86400 for a day"));
    }
    item.minimumAutoupdateVersion = options.value(QStringLiteral("minimum-autoupdate-version"));
    writeItem(feed, item, signing);
}

// No archive is involved, so the item's address, length, signature and deltas keep their defaults.
void runAnnounce(const QCommandLineParser &options, const QStringList &)
{
    ReleaseItem item = describedRelease(options);
    item.informational = true;
    writeItem(options.value(QStringLiteral("appcast")), item,
        feedSigning(options, options.isSet(QStringLiteral("sign-unsigned-feed"))));
}

// No item is added, and feedSigning's default leaves adoption of an unsigned feed off.
void runRefresh(const QCommandLineParser &options, const QStringList &)
{
    refreshAppcast(options.value(QStringLiteral("appcast")), feedSigning(options));
}

void runDelta(const QCommandLineParser &options, const QStringList &)
{
    const WrittenDelta delta = writeDelta(options.value(QStringLiteral("from")), options.value(QStringLiteral("to")),
        options.value(QStringLiteral("output")));
    const DeltaPlan &plan = delta.plan;
    int counts[3] = { 0, 0, 0 };
    for (const DeltaEntry &entry : plan.entries) {
        // Only file entries are counted, and their source is the index, so Reuse, Patch and New
        // must stay within 0 to 2.
        if (entry.kind == DeltaEntry::File)
            ++counts[entry.source];
    }
    const qint64 whole = delta.newArchiveSize;
    // A delta of 1500000 bytes for an archive of 12000000 prints 12.5%; an archive size of zero
    // prints 0.0% instead of dividing by zero.
    print(QStringLiteral("delta from %1 to %2: %3 files reused, %4 patched, %5 new; %6 bytes, %7% of the archive")
              .arg(plan.fromVersion, plan.toVersion)
              .arg(counts[DeltaEntry::Reuse])
              .arg(counts[DeltaEntry::Patch])
              .arg(counts[DeltaEntry::New])
              .arg(delta.size)
              .arg(whole > 0 ? 100.0 * double(delta.size) / double(whole) : 0.0, 0, 'f', 1)
              .toUtf8());
}
