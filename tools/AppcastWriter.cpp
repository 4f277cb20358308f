#include "AppcastWriter.h"

#include "UpdateError.h"
#include "VersionComparison.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

const QString kNamespace = QStringLiteral("urn:solvane:update");

QString itemVersion(const QDomElement &item)
{
    const QDomElement element = item.elementsByTagNameNS(kNamespace, QStringLiteral("version")).item(0).toElement();
    if (!element.isNull())
        return element.text().trimmed();
    return item.firstChildElement(QStringLiteral("enclosure")).attributeNS(kNamespace, QStringLiteral("version"));
}

QDomDocument startAppcast(const QString &channelTitle)
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement rss = document.createElement(QStringLiteral("rss"));
    rss.setAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    rss.setAttribute(QStringLiteral("xmlns:upd"), kNamespace);
    QDomElement channel = document.createElement(QStringLiteral("channel"));
    QDomElement title = document.createElement(QStringLiteral("title"));
    title.appendChild(document.createTextNode(channelTitle));
    channel.appendChild(title);
    rss.appendChild(channel);
    document.appendChild(rss);
    return document;
}

QDomElement textElement(QDomDocument &document, const QString &name, const QString &text, bool inNamespace = false)
{
    QDomElement element = inNamespace ? document.createElementNS(kNamespace, QStringLiteral("upd:") + name)
                                      : document.createElement(name);
    element.appendChild(document.createTextNode(text));
    return element;
}

QDomElement makeItem(QDomDocument &document, const ReleaseItem &release)
{
    QDomElement item = document.createElement(QStringLiteral("item"));
    item.appendChild(textElement(document, QStringLiteral("title"),
        release.title.isEmpty() ? QStringLiteral("Version ") + release.version : release.title));
    item.appendChild(textElement(document, QStringLiteral("pubDate"),
        QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss '+0000'"))));
    item.appendChild(textElement(document, QStringLiteral("version"), release.version, true));
    if (!release.shortVersion.isEmpty())
        item.appendChild(textElement(document, QStringLiteral("shortVersionString"), release.shortVersion, true));
    if (!release.minimumSystemVersion.isEmpty())
        item.appendChild(
            textElement(document, QStringLiteral("minimumSystemVersion"), release.minimumSystemVersion, true));
    if (release.critical)
        item.appendChild(document.createElementNS(kNamespace, QStringLiteral("upd:criticalUpdate")));
    if (!release.releaseNotesHtml.isEmpty()) {
        QDomElement description = document.createElement(QStringLiteral("description"));
        description.appendChild(document.createCDATASection(release.releaseNotesHtml));
        item.appendChild(description);
    }
    QDomElement enclosure = document.createElement(QStringLiteral("enclosure"));
    enclosure.setAttribute(QStringLiteral("url"), QString::fromUtf8(release.url.toEncoded()));
    enclosure.setAttribute(QStringLiteral("length"), QString::number(release.length));
    enclosure.setAttribute(QStringLiteral("type"), QStringLiteral("application/gzip"));
    if (!release.os.isEmpty())
        enclosure.setAttributeNS(kNamespace, QStringLiteral("upd:os"), release.os);
    enclosure.setAttributeNS(kNamespace, QStringLiteral("upd:edSignature"), release.signature);
    item.appendChild(enclosure);
    return item;
}

} // namespace

void writeAppcastItem(const QString &path, const QString &channelTitle, const ReleaseItem &release)
{
    QDomDocument document;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, existing.errorString()));
        const QByteArray text = existing.readAll();
        if (text.contains("<!DOCTYPE"))
            throw UpdateError(QStringLiteral("%1 declares a document type; appcasts must not").arg(path));
        QString error;
        int line = 0, column = 0;
        if (!document.setContent(text, true, &error, &line, &column))
            throw UpdateError(QStringLiteral("%1 is not valid XML: line %2, column %3: %4")
                                  .arg(path)
                                  .arg(line)
                                  .arg(column)
                                  .arg(error));
    } else {
        document = startAppcast(channelTitle);
    }
    QDomElement channel = document.documentElement().firstChildElement(QStringLiteral("channel"));
    const QDomElement root = document.documentElement();
    if ((root.localName().isEmpty() ? root.tagName() : root.localName()) != QLatin1String("rss") || channel.isNull())
        throw UpdateError(QStringLiteral("%1 is not an RSS appcast with a channel").arg(path));

    // Replace the item of the same version, else insert before the first older one.
    const QDomElement item = makeItem(document, release);
    for (QDomElement other = channel.firstChildElement(QStringLiteral("item")); !other.isNull();
         other = other.nextSiblingElement(QStringLiteral("item"))) {
        const int order = compareVersions(itemVersion(other), release.version);
        if (order == 0) {
            channel.replaceChild(item, other);
            break;
        }
        if (order < 0) {
            channel.insertBefore(item, other);
            break;
        }
    }
    if (item.parentNode().isNull())
        channel.appendChild(item);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.toByteArray(2)) < 0 || !file.commit())
        throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}
