/*
 * Turns the bytes of an RSS appcast into an Appcast value in one forward pass of a pull parser.
 * parseAppcast checks the prolog and root, walks the channel and hands each item element to
 * readItem, which passes enclosures and deltas on to their own readers. They share one
 * QXmlStreamReader and depend on its position: each reading function is entered on a start tag and
 * must leave the parser on the matching end tag, or the caller's loop ends early. Malformed XML
 * throws UpdateError through fail, while an item lacking essentials is only counted.
 */
#include "Appcast.h"

#include "UpdateError.h"

#include <algorithm>
#include <limits>
#include <QXmlStreamReader>

namespace {

// Does not return, so callers go on as if the condition had passed, and the Invalid case in
// readText needs no break.
[[noreturn]] void fail(const QXmlStreamReader &reader, const QString &why)
{
    throw UpdateError(QStringLiteral("The update feed is not a valid appcast: line %1, column %2: %3")
                          .arg(reader.lineNumber())
                          .arg(reader.columnNumber())
                          .arg(why));
}

// Deeper than any item's field needs; a feed that nests further is refused before the nesting
// can cost anything.
constexpr int kDeepestNesting = 32;

// Reads the text of the current element, that of child elements included, to its end tag:
// iteratively, with the nesting bounded, so no feed can run the stack out.
QString readText(QXmlStreamReader &reader, bool keepText = true)
{
    QString text;
    // The element being read counts as level 1. With a b element inside a description, depth goes
    // to 2 at b, back to 1 at its end tag and to 0 at the description's.
    int depth = 1;
    while (depth > 0) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // 31 levels below the element pass; a 32nd brings depth to 33 and throws.
            if (++depth > kDeepestNesting)
                fail(reader, QStringLiteral("an item nests elements more than %1 deep").arg(kDeepestNesting));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (keepText)
                text += reader.text();
            break;
        // Bad XML and input that stops before the end tag both arrive here; without the throw the
        // loop would wait for an end tag that never comes.
        case QXmlStreamReader::Invalid:
            fail(reader, reader.errorString());
        default:
            break;
        }
    }
    return text;
}

void skipElement(QXmlStreamReader &reader)
{
    readText(reader, false);
}

// Attributes are matched by local name, so a namespace prefix makes no difference. An absent
// attribute leaves its field alone, and a length that is not a number becomes 0.
void readEnclosure(QXmlStreamReader &reader, AppcastItem &item)
{
    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
        const QStringView name = attribute.name();
        const QString value = attribute.value().toString().trimmed();
        if (name == u"url")
            item.enclosureUrl = QUrl(value, QUrl::StrictMode);
        else if (name == u"length")
            item.enclosureLength = value.toLongLong();
        else if (name == u"type")
            item.enclosureType = value;
        else if (name == u"version")
            item.version = value;
        else if (name == u"shortVersionString")
            item.shortVersionString = value;
        else if (name == u"os")
            item.os = value;
        else if (name == u"edSignature")
            item.edSignature = value;
        else if (name == u"minimumSystemVersion")
            item.minimumSystemVersion = value;
        else if (name == u"maximumSystemVersion")
            item.maximumSystemVersion = value;
        else if (name == u"criticalUpdate")
            item.criticalUpdate = true;
    }
    // Comes after the loop because the attributes are gone once the parser advances. Without it
    // the enclosure's own end tag would end the loop in readItem, and the rest of the item would
    // be lost.
    skipElement(reader);
}

// More deltas than any item needs (one per recent release) are not read.
constexpr int kMostDeltas = 16;

void readDeltas(QXmlStreamReader &reader, AppcastItem &item)
{
    while (reader.readNextStartElement()) {
        // Entries beyond the cap are still consumed, so the parser stays in step. Only kept deltas
        // count towards the 16, not those dropped below for lack of an address or a starting
        // version.
        if (reader.name() != u"enclosure" || item.deltas.size() >= kMostDeltas) {
            skipElement(reader);
            continue;
        }
        AppcastDelta delta;
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            const QStringView name = attribute.name();
            const QString value = attribute.value().toString().trimmed();
            if (name == u"url")
                delta.url = QUrl(value, QUrl::StrictMode);
            else if (name == u"length")
                delta.length = value.toLongLong();
            else if (name == u"edSignature")
                delta.edSignature = value;
            else if (name == u"deltaFrom")
                delta.fromVersion = value;
        }
        skipElement(reader);
        if (delta.url.isValid() && !delta.fromVersion.isEmpty())
            item.deltas.append(delta);
    }
}

AppcastItem readItem(QXmlStreamReader &reader)
{
    AppcastItem item;
    // Ends at the item's end tag and also on a parser error. The error is not thrown here but
    // stays in the reader, where parseAppcast finds it before returning.
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"deltas") {
            readDeltas(reader, item);
        } else if (name == u"enclosure") {
            readEnclosure(reader, item);
        } else if (name == u"criticalUpdate") {
            item.criticalUpdate = true;
            skipElement(reader);
        } else if (name == u"informationalUpdate") {
            item.informationalUpdate = true;
            skipElement(reader);
        } else {
            const QString text = readText(reader).trimmed();
            if (name == u"title")
                item.title = text;
            else if (name == u"pubDate")
                item.pubDate = text;
            else if (name == u"description")
                item.description = text;
            else if (name == u"link")
                item.link = QUrl(text, QUrl::StrictMode);
            else if (name == u"version")
                item.version = text;
            else if (name == u"shortVersionString")
                item.shortVersionString = text;
            else if (name == u"releaseNotesLink")
                item.releaseNotesLink = QUrl(text, QUrl::StrictMode);
            else if (name == u"releaseNotesSha256")
                item.releaseNotesSha256 = text.toLatin1().toLower();
            else if (name == u"minimumSystemVersion")
                item.minimumSystemVersion = text;
            else if (name == u"maximumSystemVersion")
                item.maximumSystemVersion = text;
            else if (name == u"channel")
                item.channel = text;
            else if (name == u"minimumAutoupdateVersion")
                item.minimumAutoupdateVersion = text;
            else if (name == u"phasedRolloutInterval") {
                // What cannot be read as seconds phases as slowly as can be, rather than not at all.
                bool valid = false;
                const qint64 seconds = text.toLongLong(&valid);
                // 86400 is kept as it is, while -1 and 1d both become the maximum.
                // UpdateSelection.cpp caps the step before multiplying it by the rollout group, so
                // the maximum does not overflow there.
                item.phasedRolloutInterval = valid && seconds >= 0 ? seconds : std::numeric_limits<qint64>::max();
            }
        }
    }
    return item;
}

} // namespace

Appcast parseAppcast(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    Appcast appcast;
    bool sawChannel = false;
    bool sawSignedAt = false;
    bool sawValidUntil = false;

    // The prolog: refuse a DOCTYPE before anything could refer to its entities.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            fail(reader, QStringLiteral("it declares a document type, which an update feed must not do"));
        if (token == QXmlStreamReader::StartElement)
            break;
    }
    if (reader.hasError())
        fail(reader, reader.errorString());
    if (reader.tokenType() != QXmlStreamReader::StartElement || reader.name() != u"rss")
        fail(reader, QStringLiteral("the document is not an RSS feed"));

    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel") {
            skipElement(reader);
            continue;
        }
        if (sawChannel)
            fail(reader, QStringLiteral("the feed has more than one channel"));
        sawChannel = true;
        while (reader.readNextStartElement()) {
            if (reader.name() == u"signedAt" || reader.name() == u"validUntil") {
                // Said once, or the feed could say one thing to one reader and another to the next.
                const bool isSignedAt = reader.name() == u"signedAt";
                // Each of the two has its own flag, so one signedAt and one validUntil pass, and a
                // second of either throws even when it repeats the same value.
                bool &seen = isSignedAt ? sawSignedAt : sawValidUntil;
                if (seen)
                    fail(reader,
                        QStringLiteral("the feed says more than once when it was signed or until when it is valid"));
                seen = true;
                (isSignedAt ? appcast.signedAt : appcast.validUntil)
                    = QDateTime::fromString(readText(reader).trimmed(), Qt::ISODate);
                continue;
            }
            if (reader.name() != u"item") {
                skipElement(reader);
                continue;
            }
            AppcastItem item = readItem(reader);
            // An informational item needs a version but no enclosure. So an informational 2.0
            // without an enclosure is kept, while an ordinary 2.0 whose address does not parse
            // adds one to incompleteItems.
            if (item.version.isEmpty() || (!item.enclosureUrl.isValid() && !item.informationalUpdate))
                ++appcast.incompleteItems;
            else
                appcast.items.append(std::move(item));
        }
    }
    // Read to the end, so that anything malformed after the channel is still reported.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    // Asked before sawChannel, so a feed cut off before its channel is reported as malformed
    // rather than as lacking one.
    if (reader.hasError())
        fail(reader, reader.errorString());
    if (!sawChannel)
        fail(reader, QStringLiteral("the feed has no channel"));
    return appcast;
}
