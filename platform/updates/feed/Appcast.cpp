#include "Appcast.h"

#include "UpdateException.h"

#include <algorithm>
#include <limits>
#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

[[noreturn]] void fail(const QXmlStreamReader &reader, const QString &why)
{
    throw UpdateException(
        QCoreApplication::translate("UpdateFeed", "The update feed is not a valid appcast: line %1, column %2: %3")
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
    int depth = 1;
    while (depth > 0) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kDeepestNesting)
                fail(reader,
                    QCoreApplication::translate("UpdateFeed", "an item nests elements more than %1 deep")
                        .arg(kDeepestNesting));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (keepText)
                text += reader.text();
            break;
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

// What an item says, field by field, as first said. A field said again with another value (an
// empty one included) makes the item ambiguous: no reader can know which the publisher meant (one
// takes the first, another the last), so the item is held back rather than read either way.
class ItemFields
{
public:
    void say(QStringView name, const QString &value)
    {
        const auto known = m_values.constFind(name.toString());
        if (known == m_values.cend())
            m_values.insert(name.toString(), value);
        else if (*known != value && !m_conflicting.contains(name))
            m_conflicting.append(name.toString());
    }
    bool has(const char *name) const { return m_values.contains(QLatin1String(name)); }
    QString value(const char *name) const { return m_values.value(QLatin1String(name)); }
    QStringList conflicting() const { return m_conflicting; }

private:
    QHash<QString, QString> m_values;
    QStringList m_conflicting;
};

// The fields an item says as elements, and those its enclosure says as attributes; read by local
// name in any namespace. Anything else is passed over.
const QStringList kItemElements { QStringLiteral("title"), QStringLiteral("pubDate"), QStringLiteral("description"),
    QStringLiteral("link"), QStringLiteral("version"), QStringLiteral("shortVersionString"),
    QStringLiteral("releaseNotesLink"), QStringLiteral("releaseNotesSha256"), QStringLiteral("minimumSystemVersion"),
    QStringLiteral("maximumSystemVersion"), QStringLiteral("channel"), QStringLiteral("minimumAutoupdateVersion"),
    QStringLiteral("phasedRolloutInterval") };
const QStringList kEnclosureAttributes { QStringLiteral("url"), QStringLiteral("length"), QStringLiteral("type"),
    QStringLiteral("version"), QStringLiteral("shortVersionString"), QStringLiteral("os"),
    QStringLiteral("edSignature"), QStringLiteral("minimumSystemVersion"), QStringLiteral("maximumSystemVersion"),
    QStringLiteral("installerArguments"), QStringLiteral("installScope") };

void readEnclosure(QXmlStreamReader &reader, AppcastItem &item, ItemFields &fields)
{
    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
        if (attribute.name() == u"criticalUpdate")
            item.criticalUpdate = true;
        else if (kEnclosureAttributes.contains(attribute.name()))
            fields.say(attribute.name(), attribute.value().toString().trimmed());
    }
    skipElement(reader);
}

// Seconds as digits only; anything else (a sign, "-0", a number past any integer) is a rollout
// that cannot be read, and phases as slowly as can be.
qint64 rolloutInterval(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(text).hasMatch() ? text.toLongLong() : std::numeric_limits<qint64>::max();
}

// More deltas than any item needs (one per recent release) are not read.
constexpr int kMostDeltas = 16;

void readDeltas(QXmlStreamReader &reader, AppcastItem &item)
{
    while (reader.readNextStartElement()) {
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
    ItemFields fields;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"deltas") {
            readDeltas(reader, item);
        } else if (name == u"enclosure") {
            readEnclosure(reader, item, fields);
        } else if (name == u"criticalUpdate") {
            item.criticalUpdate = true;
            skipElement(reader);
        } else if (name == u"informationalUpdate") {
            item.informationalUpdate = true;
            skipElement(reader);
        } else if (kItemElements.contains(name)) {
            // The name is copied first: reading on moves the reader's buffer under the view.
            const QString field = name.toString();
            fields.say(field, readText(reader).trimmed());
        } else {
            skipElement(reader);
        }
    }
    item.title = fields.value("title");
    item.pubDate = fields.value("pubDate");
    item.description = fields.value("description");
    item.link = QUrl(fields.value("link"), QUrl::StrictMode);
    item.version = fields.value("version");
    item.shortVersionString = fields.value("shortVersionString");
    item.releaseNotesLink = QUrl(fields.value("releaseNotesLink"), QUrl::StrictMode);
    item.releaseNotesSha256 = fields.value("releaseNotesSha256").toLatin1().toLower();
    item.minimumSystemVersion = fields.value("minimumSystemVersion");
    item.maximumSystemVersion = fields.value("maximumSystemVersion");
    item.channel = fields.value("channel");
    item.minimumAutoupdateVersion = fields.value("minimumAutoupdateVersion");
    if (fields.has("phasedRolloutInterval"))
        item.phasedRolloutInterval = rolloutInterval(fields.value("phasedRolloutInterval"));
    item.enclosureUrl = QUrl(fields.value("url"), QUrl::StrictMode);
    if (fields.has("length"))
        item.enclosureLength = fields.value("length").toLongLong();
    item.enclosureType = fields.value("type");
    item.os = fields.value("os");
    item.edSignature = fields.value("edSignature");
    item.installerArguments = fields.value("installerArguments");
    item.installScope = fields.value("installScope");
    item.conflictingFields = fields.conflicting();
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
            fail(reader,
                QCoreApplication::translate(
                    "UpdateFeed", "it declares a document type, which an update feed must not do"));
        if (token == QXmlStreamReader::StartElement)
            break;
    }
    if (reader.hasError())
        fail(reader, reader.errorString());
    if (reader.tokenType() != QXmlStreamReader::StartElement || reader.name() != u"rss")
        fail(reader, QCoreApplication::translate("UpdateFeed", "the document is not an RSS feed"));

    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel") {
            skipElement(reader);
            continue;
        }
        if (sawChannel)
            fail(reader, QCoreApplication::translate("UpdateFeed", "the feed has more than one channel"));
        sawChannel = true;
        while (reader.readNextStartElement()) {
            if (reader.name() == u"signedAt" || reader.name() == u"validUntil") {
                // Said once, or the feed could say one thing to one reader and another to the next.
                const bool isSignedAt = reader.name() == u"signedAt";
                bool &seen = isSignedAt ? sawSignedAt : sawValidUntil;
                if (seen)
                    fail(reader,
                        QCoreApplication::translate(
                            "UpdateFeed", "the feed says more than once when it was signed or until when it is valid"));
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
            if (item.version.isEmpty() || (!item.enclosureUrl.isValid() && !item.informationalUpdate))
                ++appcast.incompleteItems;
            else
                appcast.items.append(std::move(item));
        }
    }
    // Read to the end, so that anything malformed after the channel is still reported.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError())
        fail(reader, reader.errorString());
    if (!sawChannel)
        fail(reader, QCoreApplication::translate("UpdateFeed", "the feed has no channel"));
    return appcast;
}
