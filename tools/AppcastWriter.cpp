/*
 * Adds or replaces one release in an appcast feed, or renews the feed's validity, and signs the
 * outcome. Both entry points at the end follow the same path: read the feed, let checkedAppcast()
 * compare it with what the first key last signed there, edit the DOM document, stamp the times,
 * then hand the serialized bytes to signAndSave(). The checks come before the feed is replaced and
 * report by throwing UpdateException. SigningRecord ties the runs together: it keeps the hash of
 * what was last written, which the next run compares.
 */
#include "AppcastWriter.h"

#include "Appcast.h"
#include "FeedDate.h"
#include "FeedFile.h"
#include "FeedSignature.h"
#include "FileReading.h"
#include "FileReplacement.h"
#include "PathWalk.h"
#include "ReleaseKeys.h"
#include "Sha256.h"
#include "UpdateException.h"
#include "UpdateUrlPolicy.h"
#include "VersionComparison.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Lookups go by this string and not by the prefix upd, so a feed that binds another prefix to it
// is read alike. Changing it would hide the versions and channels of existing items from the code
// below.
const QString kNamespace = QStringLiteral("urn:solvane:update");
// The longest step of a phased rollout the tool writes, and clients take as given: a year.
constexpr qint64 kLongestRolloutSeconds = 366LL * 24 * 3600;

// Looks for the version element first and falls back to the attribute on the item's own enclosure.
QString itemVersion(const QDomElement &item)
{
    const QDomElement element = item.elementsByTagNameNS(kNamespace, QStringLiteral("version")).item(0).toElement();
    if (!element.isNull())
        return element.text().trimmed();
    return item.firstChildElement(QStringLiteral("enclosure")).attributeNS(kNamespace, QStringLiteral("version"));
}

QDomElement textElement(QDomDocument &document, const QString &name, const QString &text, bool inNamespace = false)
{
    QDomElement element = inNamespace ? document.createElementNS(kNamespace, QStringLiteral("upd:") + name)
                                      : document.createElement(name);
    // The text goes in as a text node, so characters such as an ampersand are escaped when the
    // document is serialized, and callers pass it raw.
    element.appendChild(document.createTextNode(text));
    return element;
}

// Builds a feed with a channel but no item and no times; writeAppcastItem() adds those by the same
// steps as for a feed it has read. Only the title is required: a link or description that is not
// given leaves no element.
QDomDocument startAppcast(const QString &path, const FeedChannel &newChannel)
{
    if (newChannel.title.trimmed().isEmpty())
        throw UpdateException(
            QStringLiteral("%1 is a new feed, and its channel needs a title: name the application with "
                           "--feed-title")
                .arg(path));
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement rss = document.createElement(QStringLiteral("rss"));
    rss.setAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    rss.setAttribute(QStringLiteral("xmlns:upd"), kNamespace);
    QDomElement channel = document.createElement(QStringLiteral("channel"));
    channel.appendChild(textElement(document, QStringLiteral("title"), newChannel.title));
    if (newChannel.link.isValid())
        channel.appendChild(
            textElement(document, QStringLiteral("link"), QString::fromUtf8(newChannel.link.toEncoded())));
    if (!newChannel.description.isEmpty())
        channel.appendChild(textElement(document, QStringLiteral("description"), newChannel.description));
    rss.appendChild(channel);
    document.appendChild(rss);
    return document;
}

// The media type of an archive, by its name.
QString archiveType(const QString &name)
{
    // The Windows endings match in any case, the others only in lower case: Setup.MSI is
    // application/x-msi, while app.tar.XZ falls through to application/octet-stream. An unknown
    // ending does not stop the release.
    if (name.endsWith(QLatin1String(".xz")))
        return QStringLiteral("application/x-xz");
    if (name.endsWith(QLatin1String(".msi"), Qt::CaseInsensitive))
        return QStringLiteral("application/x-msi");
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return QStringLiteral("application/vnd.microsoft.portable-executable");
    if (name.endsWith(QLatin1String(".zst")))
        return QStringLiteral("application/zstd");
    if (name.endsWith(QLatin1String(".gz")) || name.endsWith(QLatin1String(".tgz")))
        return QStringLiteral("application/gzip");
    return QStringLiteral("application/octet-stream");
}

// Optional fields that are empty, zero or false leave no element at all. checkReadBack() later
// compares the parsed item with the same `release`, so a field written differently here needs the
// matching change there.
QDomElement makeItem(QDomDocument &document, const ReleaseItem &release)
{
    QDomElement item = document.createElement(QStringLiteral("item"));
    item.appendChild(textElement(document, QStringLiteral("title"),
        release.title.isEmpty() ? QStringLiteral("Version ") + release.version : release.title));
    // The C locale keeps day and month names English whatever the machine's language, and the time
    // is already in UTC, so the offset can be a quoted literal.
    item.appendChild(textElement(document, QStringLiteral("pubDate"),
        QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss '+0000'"))));
    item.appendChild(textElement(document, QStringLiteral("version"), release.version, true));
    if (!release.shortVersion.isEmpty())
        item.appendChild(textElement(document, QStringLiteral("shortVersionString"), release.shortVersion, true));
    if (release.releaseNotesLink.isValid()) {
        item.appendChild(textElement(document, QStringLiteral("releaseNotesLink"),
            QString::fromUtf8(release.releaseNotesLink.toEncoded()), true));
        item.appendChild(textElement(
            document, QStringLiteral("releaseNotesSha256"), QString::fromLatin1(release.releaseNotesSha256), true));
    }
    if (!release.minimumSystemVersion.isEmpty())
        item.appendChild(
            textElement(document, QStringLiteral("minimumSystemVersion"), release.minimumSystemVersion, true));
    if (release.critical)
        item.appendChild(document.createElementNS(kNamespace, QStringLiteral("upd:criticalUpdate")));
    if (release.link.isValid())
        item.appendChild(textElement(document, QStringLiteral("link"), QString::fromUtf8(release.link.toEncoded())));
    if (!release.channel.isEmpty())
        item.appendChild(textElement(document, QStringLiteral("channel"), release.channel, true));
    if (release.phasedRolloutInterval > 0)
        item.appendChild(textElement(
            document, QStringLiteral("phasedRolloutInterval"), QString::number(release.phasedRolloutInterval), true));
    if (!release.minimumAutoupdateVersion.isEmpty())
        item.appendChild(
            textElement(document, QStringLiteral("minimumAutoupdateVersion"), release.minimumAutoupdateVersion, true));
    if (release.informational)
        item.appendChild(document.createElementNS(kNamespace, QStringLiteral("upd:informationalUpdate")));
    // Escaped text, not a CDATA section: no text the notes hold can end them early.
    if (!release.releaseNotesHtml.isEmpty())
        item.appendChild(textElement(document, QStringLiteral("description"), release.releaseNotesHtml));
    if (release.informational)
        return item; // announced with its page only
    QDomElement enclosure = document.createElement(QStringLiteral("enclosure"));
    enclosure.setAttribute(QStringLiteral("url"), QString::fromUtf8(release.url.toEncoded()));
    enclosure.setAttribute(QStringLiteral("length"), QString::number(release.length));
    // Only the path is looked at, so a query, as in app.tar.xz?id=1, does not hide the ending.
    enclosure.setAttribute(QStringLiteral("type"), archiveType(release.url.path()));
    if (!release.os.isEmpty())
        enclosure.setAttributeNS(kNamespace, QStringLiteral("upd:os"), release.os);
    enclosure.setAttributeNS(kNamespace, QStringLiteral("upd:edSignature"), release.signature);
    if (!release.installerArguments.isEmpty())
        enclosure.setAttributeNS(kNamespace, QStringLiteral("upd:installerArguments"), release.installerArguments);
    if (release.perMachine)
        enclosure.setAttributeNS(kNamespace, QStringLiteral("upd:installScope"), QStringLiteral("perMachine"));
    item.appendChild(enclosure);
    // Delta enclosures sit inside a parent of their own and not directly in the item, so
    // itemVersion(), which takes the first child enclosure, still finds the full archive.
    if (!release.deltas.isEmpty()) {
        QDomElement deltas = document.createElementNS(kNamespace, QStringLiteral("upd:deltas"));
        for (const ReleaseItem::Delta &delta : release.deltas) {
            QDomElement element = document.createElement(QStringLiteral("enclosure"));
            element.setAttribute(QStringLiteral("url"), QString::fromUtf8(delta.url.toEncoded()));
            element.setAttribute(QStringLiteral("length"), QString::number(delta.length));
            element.setAttribute(QStringLiteral("type"), QStringLiteral("application/x-solvane-delta"));
            element.setAttributeNS(kNamespace, QStringLiteral("upd:deltaFrom"), delta.fromVersion);
            element.setAttributeNS(kNamespace, QStringLiteral("upd:edSignature"), delta.signature);
            deltas.appendChild(element);
        }
        item.appendChild(deltas);
    }
    return item;
}

// Runs before the feed is even read, so a bad argument changes nothing. Later tests lean on
// earlier ones: the two versions are put in order only once both are known to be well formed.
void refuseWhatClientsWouldMisread(const ReleaseItem &release)
{
    if (!isReleaseVersion(release.version))
        throw UpdateException(
            QStringLiteral("%1 is not a release version: use numbers separated by dots, without leading "
                           "zeros, optionally followed by a1, b1 or rc1 (such as 1.2.3 or 1.2.3rc1)")
                .arg(release.version));
    if (!release.informational)
        if (const QString why = whyUpdateUrlIsRefused(release.url); !why.isEmpty())
            throw UpdateException(
                QStringLiteral("clients would refuse the address %1: %2").arg(release.url.toString(), why));
    // Clients send people only to an https page.
    if (release.link.isValid()
        && (release.link.scheme() != QLatin1String("https") || !whyUpdateUrlIsRefused(release.link).isEmpty()))
        throw UpdateException(
            QStringLiteral("clients would not open the page %1: give an https address").arg(release.link.toString()));
    if (release.informational && !release.link.isValid())
        throw UpdateException(
            QStringLiteral("an announcement needs the page people download the release from (--link)"));
    // One to 64 characters, the first a letter or digit: beta and rc.2 pass, .beta and -beta do
    // not. An empty channel is the default one and skips the test.
    static const QRegularExpression channelName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    if (!release.channel.isEmpty() && !channelName.match(release.channel).hasMatch())
        throw UpdateException(
            QStringLiteral("%1 is not a channel name: use letters, digits, dots, dashes and underscores, "
                           "such as beta")
                .arg(release.channel));
    if (!release.minimumAutoupdateVersion.isEmpty() && !isReleaseVersion(release.minimumAutoupdateVersion))
        throw UpdateException(QStringLiteral("--minimum-autoupdate-version %1 is not a release version")
                                  .arg(release.minimumAutoupdateVersion));
    if (!release.minimumAutoupdateVersion.isEmpty() && !release.link.isValid())
        throw UpdateException(
            QStringLiteral("--minimum-autoupdate-version sends older installations to the release's page: "
                           "give it with --link"));
    // Equal versions pass: for release 1.3.0 a minimum of 1.3.0 is accepted and one of 1.4.0
    // refused.
    if (!release.minimumAutoupdateVersion.isEmpty()
        && compareReleaseVersions(release.minimumAutoupdateVersion, release.version) > 0)
        throw UpdateException(
            QStringLiteral("--minimum-autoupdate-version %1 is above the release's own version %2, so no "
                           "installation could take it automatically")
                .arg(release.minimumAutoupdateVersion, release.version));
    // Zero passes: it stands for no phased rollout, and makeItem() then writes no element. The
    // upper bound is 366 × 86400 = 31622400 seconds for each group.
    if (release.phasedRolloutInterval < 0 || release.phasedRolloutInterval > kLongestRolloutSeconds)
        throw UpdateException(
            QStringLiteral("--phased-rollout must be a number of seconds from 1 to 31622400 (a year): "
                           "each of the seven groups waits that long after the one before"));
    for (const ReleaseItem::Delta &delta : release.deltas) {
        if (const QString why = whyUpdateUrlIsRefused(delta.url); !why.isEmpty())
            throw UpdateException(
                QStringLiteral("clients would refuse the delta's address %1: %2").arg(delta.url.toString(), why));
    }
    // Matched exactly, so Linux with a capital is refused. An empty os passes and leaves the
    // attribute out of the enclosure.
    static const QStringList systems { QStringLiteral("linux"), QStringLiteral("windows") };
    if (!release.os.isEmpty() && !systems.contains(release.os))
        throw UpdateException(
            QStringLiteral("--os %1 is not a system clients know: use linux or windows").arg(release.os));
}

// A release that orders below one published before it would never be offered to anyone who took
// the earlier one, and would be offered as an upgrade to no one: almost surely a mistake.
void refuseOrderingBelowEarlierItems(const QDomElement &channel, const ReleaseItem &release, const QString &path)
{
    // The new item is already in the channel when this runs: it meets itself in the loop, compares
    // as equal and passes. Taking the time once measures the whole channel against the same
    // moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (QDomElement other = channel.firstChildElement(QStringLiteral("item")); !other.isNull();
         other = other.nextSiblingElement(QStringLiteral("item"))) {
        // Only an item that everyone offered this release also sees: one of no channel, or of its own.
        const QString otherChannel
            = other.elementsByTagNameNS(kNamespace, QStringLiteral("channel")).item(0).toElement().text().trimmed();
        // A beta release is held against beta items and items without a channel, a release without
        // a channel only against others without one.
        if (!otherChannel.isEmpty() && otherChannel != release.channel)
            continue;
        const QString version = itemVersion(other);
        const QString date = other.firstChildElement(QStringLiteral("pubDate")).text().trimmed();
        const QDateTime published = parseFeedDate(date);
        // An unreadable date counts as already published, the stricter reading. With 1.3.0 dated
        // yesterday, 1.2.5 is refused; with 1.3.0 dated tomorrow it passes, as that item does not
        // count as published yet.
        const bool earlier = !published.isValid() || published <= now;
        // Clients leave out an item whose version they cannot order, so it holds nothing back.
        const std::optional<int> order = compareReleaseVersions(release.version, version);
        if (earlier && order && *order < 0)
            throw UpdateException(
                QStringLiteral("version %1 orders below version %2, published earlier in %3%4; clients "
                               "that have %2 would never take it")
                    .arg(release.version, version, path,
                        published.isValid() ? QStringLiteral(" (%1)").arg(date) : QString()));
    }
}

bool sameDeltas(const QList<AppcastDelta> &read, const QList<ReleaseItem::Delta> &meant)
{
    // Comparing the sizes first keeps the index below within both lists. Order counts as well as
    // content, since makeItem() writes the deltas in list order.
    if (read.size() != meant.size())
        return false;
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (read[i].fromVersion != meant[i].fromVersion || read[i].url != meant[i].url
            || read[i].length != meant[i].length || read[i].edSignature != meant[i].signature)
            return false;
    }
    return true;
}

// What clients will read from `bytes` must be what was meant: the item itself, field for field,
// and as many items as the document holds.
void checkReadBack(const QByteArray &bytes, const QDomElement &channel, const ReleaseItem &release)
{
    // The bytes go through parseAppcast(), the same parser that reads signed feeds here, so the
    // comparison covers both writing and reading. It runs before signing, while the file is still
    // untouched.
    Appcast appcast;
    try {
        appcast = parseAppcast(bytes);
    } catch (const UpdateException &error) {
        throw UpdateException(QStringLiteral("the appcast as written would not read back (%1); nothing was written")
                                  .arg(error.message()));
    }
    // Counted from the DOM to hold against what the parser found: markup that made an item appear
    // or vanish on the way would make the two numbers differ.
    const int written = channel.elementsByTagName(QStringLiteral("item")).count();
    QList<AppcastItem> mine;
    for (const AppcastItem &item : appcast.items) {
        if (item.version == release.version)
            mine.append(item);
    }
    const auto same = [&release](const AppcastItem &read) {
        // Two values are derived here as they are on the way out and back: the default title
        // makeItem() fills in, and the notes without outer blanks. Enclosure fields are skipped
        // for an announcement, which is written without one.
        return read.title == (release.title.isEmpty() ? QStringLiteral("Version ") + release.version : release.title)
            && read.shortVersionString == release.shortVersion && read.description == release.releaseNotesHtml.trimmed()
            && (release.informational
                || (read.enclosureUrl == release.url && read.enclosureLength == release.length
                    && read.edSignature == release.signature && read.os == release.os))
            && read.criticalUpdate == release.critical && read.minimumSystemVersion == release.minimumSystemVersion
            && read.link == release.link && read.channel == release.channel
            && read.phasedRolloutInterval == release.phasedRolloutInterval
            && read.minimumAutoupdateVersion == release.minimumAutoupdateVersion
            && read.informationalUpdate == release.informational && read.releaseNotesLink == release.releaseNotesLink
            && read.releaseNotesSha256 == release.releaseNotesSha256 && sameDeltas(read.deltas, release.deltas);
    };
    // Items the parser counts as incomplete still belong to the total, so an older item of that
    // kind does not block the write. Exactly one item may carry the version; with two it would be
    // unclear which one to compare.
    if (appcast.items.size() + appcast.incompleteItems != written || mine.size() != 1 || !same(mine.constFirst()))
        throw UpdateException(
            QStringLiteral("the appcast as written would not read back as the item meant (its notes or "
                           "title may hold markup that changes it); nothing was written"));
}

// What this key last signed, per feed: beside the private key (the publisher's own, guarded
// place), so that a feed put back to an older signed copy, or swapped for another feed the key
// signed, is not signed again as if it were current.
// A record holds an entry of about 150 bytes per feed: thousands of feeds fit.
constexpr qint64 kLargestSigningRecord = 1024 * 1024;

// Keeps a JSON object in one file, with the feed's resolved path as key and the hash and signing
// time as value. An instance loads all entries on construction and writes all of them back in
// record(), so those of other feeds survive.
class SigningRecord
{
public:
    // Only the first key names the file, so the list of keys must not be empty, and putting
    // another key first means using another record.
    explicit SigningRecord(const FeedSigning &signing)
        : m_path(signing.privateKeyPaths.constFirst() + QStringLiteral(".feeds"))
    {
        // None yet is an empty record; one that cannot be read is not, or its entries would be lost
        // with the next write.
        const FileDescriptor descriptor = openFileToReadIfPresent(m_path);
        if (!descriptor.isValid())
            return;
        QJsonParseError error;
        const QJsonDocument document
            = QJsonDocument::fromJson(readOpenFileAtMost(descriptor.get(), m_path, kLargestSigningRecord,
                                          QStringLiteral("a record of signed feeds")),
                &error);
        // Valid JSON of another shape, such as an array, is refused like broken JSON. The parser
        // reports no error then, so the message brings its own reason.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw UpdateException(
                QStringLiteral("%1 cannot be read: it is not the record of signed feeds solvane-release "
                               "writes (%2); nothing was written")
                    .arg(m_path,
                        error.error != QJsonParseError::NoError ? error.errorString()
                                                                : QStringLiteral("not a JSON object")));
        m_feeds = document.object();
    }

    QString path() const { return m_path; }
    // The SHA-256 (hex) of what was last written to the feed, or empty when this key has not.
    QString lastWritten(const FeedLocation &feed) const
    {
        // A feed without an entry, an entry that is no object and an absent hash all end in an
        // empty string, because each step of the chain yields an empty value when it finds
        // nothing. checkedAppcast() takes that as never signed here.
        return m_feeds.value(feed.resolvedPath()).toObject().value(QLatin1String("sha256")).toString();
    }
    void record(const FeedLocation &feed, const QByteArray &document, const QDateTime &signedAt)
    {
        // Replaces the feed's earlier entry, so just the latest hash is kept. It covers the
        // signature trailers too, to match the whole text checkedAppcast() hashes after taking off
        // the timestamp.
        m_feeds.insert(feed.resolvedPath(),
            QJsonObject { { QStringLiteral("sha256"), QString::fromLatin1(Sha256::hashHex(document)) },
                { QStringLiteral("signedAt"), signedAt.toString(Qt::ISODateWithMs) } });
        try {
            FileReplacement file(m_path, 0600);
            file.write(QJsonDocument(m_feeds).toJson());
            file.commit();
        } catch (const UpdateException &error) {
            // By now the feed itself has been replaced, so the message says it was signed and not
            // that nothing was written.
            throw UpdateException(QStringLiteral("%1 was signed, but %2").arg(feed.path, error.message()));
        }
    }

private:
    QString m_path;
    QJsonObject m_feeds;
};

// The feed's text as a document, after checking that it is what this key last signed there:
// signed by it, and unchanged since this key signed it here (or, with no record of that, moved
// there by the publisher, who says so).
QDomDocument checkedAppcast(const FeedLocation &feed, const QByteArray &text, const FeedSigning &signing)
{
    // Three cases are told apart: a feed with a record must match it, a signed one without a
    // record needs feedMoved, and an unsigned one without a record needs adoptUnsignedFeed.
    // Neither flag overrides a record that differs; the publisher has to remove the entry.
    const QString &path = feed.path;
    const SignedFeed signedFeed = splitSignedFeed(text);
    const SigningRecord record(signing);
    const QString lastWritten = record.lastWritten(feed);
    // The timestamp job renews the timestamp trailer after this key signed: the rest is what it wrote.
    if (!lastWritten.isEmpty() && QString::fromLatin1(Sha256::hashHex(withoutTimestamp(text))) != lastWritten)
        throw UpdateException(
            QStringLiteral("%1 is not the feed this key last signed there (it was changed, or an older "
                           "copy was put back); nothing was written. Check it; if you signed it "
                           "elsewhere since, remove its entry from %2")
                .arg(path, record.path()));
    // adoptUnsignedFeed helps only where there is no record: once this key has signed there, a
    // feed without a signature is no longer a first signing.
    if (signedFeed.signaturesBase64.isEmpty() && (!signing.adoptUnsignedFeed || !lastWritten.isEmpty()))
        throw UpdateException(
            QStringLiteral("%1 is not signed, so whoever could change it could have removed a signature "
                           "and added items; check it, then sign it once with --sign-unsigned-feed")
                .arg(path));
    if (!signedFeed.signaturesBase64.isEmpty()) {
        try {
            // The parsed result is dropped: the call is there to throw when the signature or the
            // feed does not hold. Only the first key is asked, so a feed signed by the other keys
            // alone is refused.
            parseAppcast(verifiedFeedBytes(text, ReleaseKeys::publicKeyOf(signing.privateKeyPaths.constFirst())));
        } catch (const UpdateException &error) {
            throw UpdateException(
                QStringLiteral("%1 is signed, but not (or no longer) by %2, so it may have been changed "
                               "by someone else; nothing was written (%3)")
                    .arg(path, signing.privateKeyPaths.constFirst(), error.message()));
        }
        // Signed by this key, but not here as far as its record knows: it could be an older copy
        // put back, which signing would make current again.
        if (lastWritten.isEmpty() && !signing.feedMoved)
            throw UpdateException(
                QStringLiteral("%1 is signed by %2, but %3 has no record of signing it at %4, so it may be "
                               "an older copy put back; nothing was written. If you moved the feed "
                               "there, check that it is the current one and run again with --feed-moved")
                    .arg(path, signing.privateKeyPaths.constFirst(), record.path(), feed.resolvedPath()));
    }
    // Looked for in the raw bytes before the DOM parser runs, so that no entity a document type
    // declares is expanded. XML takes this keyword only in capitals, so one spelling is enough.
    if (signedFeed.signedBytes.contains("<!DOCTYPE"))
        throw UpdateException(QStringLiteral("%1 declares a document type; appcasts must not").arg(path));
    QDomDocument document;
    QString error;
    int line = 0, column = 0;
    // The second argument turns on namespace processing; without it elementsByTagNameNS() would
    // not find the version or channel of existing items.
    if (!document.setContent(signedFeed.signedBytes, true, &error, &line, &column))
        throw UpdateException(
            QStringLiteral("%1 is not valid XML: line %2, column %3: %4").arg(path).arg(line).arg(column).arg(error));
    const QDomElement root = document.documentElement();
    if ((root.localName().isEmpty() ? root.tagName() : root.localName()) != QLatin1String("rss")
        || root.firstChildElement(QStringLiteral("channel")).isNull())
        throw UpdateException(QStringLiteral("%1 is not an RSS appcast with a channel").arg(path));
    return document;
}

// Sets when the feed is signed and until when it is valid, at the top of its channel, in place of
// any such stamp in whatever namespace.
void stampValidity(QDomDocument &document, const QDateTime &signedAt, const FeedSigning &signing)
{
    QDomElement channel = document.documentElement().firstChildElement(QStringLiteral("channel"));
    for (QDomElement child = channel.firstChildElement(); !child.isNull();) {
        // Fetched before the removal, because a removed element has no next sibling to go on from.
        const QDomElement next = child.nextSiblingElement();
        // Elements made with createElement(), as in a new feed, have no local name, so the part of
        // the tag name after the last colon is taken: upd:signedAt gives signedAt.
        const QString name
            = child.localName().isEmpty() ? child.tagName().section(QLatin1Char(':'), -1) : child.localName();
        if (name == u"signedAt" || name == u"validUntil")
            channel.removeChild(child);
        child = next;
    }
    // With a null reference node insertBefore() puts the child first, so the second call lands
    // above this one: the channel opens with signedAt, then validUntil.
    channel.insertBefore(textElement(document, QStringLiteral("validUntil"),
                             signedAt.addSecs(signing.validForSeconds).toString(Qt::ISODateWithMs), true),
        QDomNode());
    channel.insertBefore(
        textElement(document, QStringLiteral("signedAt"), signedAt.toString(Qt::ISODateWithMs), true), QDomNode());
}

// No feed is signed whose items clients would hold back for what they say of their rollout: the
// publisher corrects them first.
void refuseItemsClientsHoldBack(const Appcast &appcast)
{
    // Goes over every item and not just the new one, so an old item with such a field stops a
    // refresh as well.
    for (const AppcastItem &item : std::as_const(appcast.items)) {
        if (!item.conflictingFields.isEmpty())
            throw UpdateException(
                QStringLiteral("the item of version %1 says %2 more than once, differently, so clients "
                               "hold it back; correct it in the feed; nothing was written")
                    .arg(item.version, item.conflictingFields.join(QStringLiteral(", "))));
        if (item.phasedRolloutInterval > kLongestRolloutSeconds)
            throw UpdateException(
                QStringLiteral("the item of version %1 has a phased rollout whose interval clients cannot "
                               "read; correct it in the feed; nothing was written")
                    .arg(item.version));
        // An interval without a readable date is refused, except on a critical item; with no
        // interval the date is not looked at here.
        if (item.phasedRolloutInterval > 0 && !item.criticalUpdate && !parseFeedDate(item.pubDate).isValid())
            throw UpdateException(
                QStringLiteral("the item of version %1 has a phased rollout but no date clients can read "
                               "(pubDate \"%2\"), so it would reach no one; correct it in the feed; "
                               "nothing was written")
                    .arg(item.version, item.pubDate));
    }
}

// Signs the bytes with every key and writes them in one step, after checking that clients of
// each key take the feed as signed, fresh, and stamped with exactly these times; then records
// what was written.
void signAndSave(
    const FeedLocation &feed, const QByteArray &bytes, const QDateTime &signedAt, const FeedSigning &signing)
{
    const QString &path = feed.path;
    QByteArray document = bytes;
    // Each key signs the message made from `bytes` alone, without the trailers added so far, so
    // neither the number nor the order of the keys changes what is signed.
    for (const QString &key : signing.privateKeyPaths)
        document += feedSignatureTrailer(ReleaseKeys::signBytes(key, feedSignedMessage(bytes)));
    // A second loop, so that each key's check sees the document with all its trailers, exactly as
    // it will be written.
    for (const QString &key : signing.privateKeyPaths) {
        const Appcast appcast = parseAppcast(verifiedFeedBytes(document, ReleaseKeys::publicKeyOf(key)));
        refuseItemsClientsHoldBack(appcast);
        checkFeedFreshness(appcast, signedAt, signedAt);
        // The times are compared after a trip through text, so `signedAt` must hold nothing finer
        // than the milliseconds stampValidity() writes.
        if (appcast.signedAt != signedAt || appcast.validUntil != signedAt.addSecs(signing.validForSeconds))
            throw UpdateException(
                QStringLiteral("%1 as written would not say the times it was signed with; nothing was "
                               "written")
                    .arg(path));
    }
    // Read before the feed is written, so that a record that cannot be read stops the write.
    SigningRecord record(signing);
    // The feed goes first and the record second, so the record does not name a document that
    // failed to be written.
    replaceFeed(feed, document);
    record.record(feed, document, signedAt);
}

QDateTime signingTime()
{
    // To the millisecond, as the feed says it: two feeds signed within a second still order.
    return QDateTime::currentDateTimeUtc();
}

} // namespace

AppcastChange writeAppcastItem(
    const QString &path, const FeedChannel &newChannel, const ReleaseItem &release, const FeedSigning &signing)
{
    // The arguments are checked first, the document is then changed in memory only, and the file
    // is replaced in the last step, so an exception from any check on the way leaves the feed as
    // it was.
    refuseWhatClientsWouldMisread(release);
    const FeedLocation feed(path);
    // The feed as a document, checked (checkedAppcast); a new one when there is none.
    const std::optional<QByteArray> text = readFeed(feed);
    AppcastChange change;
    change.startedTheFeed = !text;
    // signAndSave() writes only the XML and the signature trailers, so a timestamp trailer in the
    // old text is not carried over; the flag tells the caller.
    change.droppedTheTimestamp = text && carriesTimestamp(*text);
    QDomDocument document = text ? checkedAppcast(feed, *text, signing) : startAppcast(path, newChannel);
    QDomElement channel = document.documentElement().firstChildElement(QStringLiteral("channel"));

    // Replace the item of the same version, else insert before the first older one.
    const QDomElement item = makeItem(document, release);
    // Relies on the feed running from newest to oldest. With 2.0, 1.5 and 1.0 there, 1.6 goes in
    // before 1.5, a new 1.5 takes the old one's place, and 0.9 meets nothing older and reaches the
    // append below.
    for (QDomElement other = channel.firstChildElement(QStringLiteral("item")); !other.isNull();
         other = other.nextSiblingElement(QStringLiteral("item"))) {
        // An item whose version clients cannot order keeps its place: nothing is older or the same.
        const std::optional<int> order = compareReleaseVersions(itemVersion(other), release.version);
        if (!order)
            continue;
        if (*order == 0) {
            channel.replaceChild(item, other);
            change.replacedAnItem = true;
            break;
        }
        if (*order < 0) {
            channel.insertBefore(item, other);
            break;
        }
    }
    // A DOM handle shares its node, so `item` shows whether the loop has placed it: no parent
    // means it found neither the same version nor an older one.
    if (item.parentNode().isNull())
        channel.appendChild(item);
    // A replaced item's version was published already; only a new one must order above the rest.
    if (!change.replacedAnItem)
        refuseOrderingBelowEarlierItems(channel, release, path);

    // One moment serves the stamps, the comparison and the record; taking the time again for
    // signAndSave() would make its check of the stamps fail.
    const QDateTime signedAt = signingTime();
    stampValidity(document, signedAt, signing);
    // Serialized once, so the bytes that are read back are the very bytes that get signed.
    const QByteArray bytes = document.toByteArray(2);
    checkReadBack(bytes, channel, release);
    signAndSave(feed, bytes, signedAt, signing);
    return change;
}

AppcastChange refreshAppcast(const QString &path, const FeedSigning &signing)
{
    const FeedLocation feed(path);
    const std::optional<QByteArray> text = readFeed(feed);
    if (!text)
        throw UpdateException(QStringLiteral("%1 does not exist; make it with solvane-release appcast").arg(path));
    // Caught here so that the advice fits a refresh; checkedAppcast() would refuse the same text
    // in other words.
    if (splitSignedFeed(*text).signaturesBase64.isEmpty())
        throw UpdateException(QStringLiteral("%1 is not signed; refresh only signs again what was signed before, so "
                                             "sign it first with solvane-release appcast --sign-unsigned-feed")
                                  .arg(path));
    // Clearing the flag in a copy keeps checkedAppcast() from accepting an unsigned feed whatever
    // the caller set. feedMoved is passed on as it came.
    FeedSigning resigning = signing;
    resigning.adoptUnsignedFeed = false;
    QDomDocument document = checkedAppcast(feed, *text, resigning);
    const QDateTime signedAt = signingTime();
    stampValidity(document, signedAt, signing);
    signAndSave(feed, document.toByteArray(2), signedAt, signing);
    AppcastChange change;
    change.droppedTheTimestamp = carriesTimestamp(*text);
    return change;
}
