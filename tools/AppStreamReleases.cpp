/*
 * Turns the items of an update feed into the release list software centres read, and puts that
 * list into an existing metainfo document. appStreamReleases() filters and checks the items, has
 * the caller's lookup describe each archive and sorts the result; withReleases() then finds where
 * the old list stands and splices in the text releasesElement() builds. Neither touches a file
 * itself, and an item or document it cannot accept ends the call with an UpdateException instead
 * of a partial result.
 */
#include "AppStreamReleases.h"

#include "FeedDate.h"
#include "UpdateException.h"
#include "UpdateUrlPolicy.h"
#include "VersionComparison.h"

#include <algorithm>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

const QString kLinux = QStringLiteral("linux");

// 1.2.0rc1 is 1.2.0~rc1 to AppStream, and 2.4-beta.1 is 2.4~beta.1: a tilde sorts before
// everything, the release included.
QString appStreamVersion(const QString &version)
{
    // One of the two middle groups has to match, so a plain 1.2.0 or 1.2.0+5 comes back unchanged.
    // In 1.2.0rc1 the groups are 1.2.0, nothing and rc1; in 2.4-beta.1+7 they are 2.4, beta.1,
    // nothing and +7, which gives 2.4~beta.1+7.
    static const QRegularExpression preRelease(
        QStringLiteral("^(v?[0-9][0-9.]*)(?:-([0-9A-Za-z.-]+)|((?:a|b|rc)[0-9]+))(\\+[0-9A-Za-z.-]+)?$"));
    const QRegularExpressionMatch match = preRelease.match(version);
    if (!match.hasMatch())
        return version;
    return match.captured(1) + QLatin1Char('~') + match.captured(2) + match.captured(3) + match.captured(4);
}

QString escaped(const QString &text)
{
    // Double quotes are escaped along with angle brackets and ampersands, so the result fits
    // inside an attribute as well as between tags. Apostrophes stay as they are, so attributes
    // here must be written in double quotes.
    return text.toHtmlEscaped();
}

// The first line carries no indent and the last no line break: the caller's text around it
// supplies both. `indent` therefore applies to the closing tag, and each nested level adds a step
// of two spaces.
QString releasesElement(const QList<AppStreamRelease> &releases, const QString &indent)
{
    if (releases.isEmpty())
        return QStringLiteral("<releases/>");
    const QString step = QStringLiteral("  ");
    QString text = QStringLiteral("<releases>\n");
    for (const AppStreamRelease &release : releases) {
        const QString at = indent + step;
        text += at
            + QStringLiteral("<release version=\"%1\" date=\"%2\"")
                  .arg(escaped(release.version), release.date.toString(Qt::ISODate));
        if (release.development)
            text += QStringLiteral(" type=\"development\"");
        if (release.critical)
            text += QStringLiteral(" urgency=\"critical\"");
        if (!release.details.isValid() && !release.artifact) {
            text += QStringLiteral("/>\n");
            continue;
        }
        text += QStringLiteral(">\n");
        const QString in = at + step;
        if (release.details.isValid())
            text += in
                + QStringLiteral("<url type=\"details\">%1</url>\n")
                      .arg(escaped(release.details.toString(QUrl::FullyEncoded)));
        if (const std::optional<AppStreamArtifact> &artifact = release.artifact) {
            const QString deeper = in + step + step;
            text += in + QStringLiteral("<artifacts>\n") + in + step + QStringLiteral("<artifact type=\"binary\">\n");
            text += deeper
                + QStringLiteral("<location>%1</location>\n")
                      .arg(escaped(artifact->location.toString(QUrl::FullyEncoded)));
            text += deeper
                + QStringLiteral("<checksum type=\"sha256\">%1</checksum>\n")
                      .arg(QString::fromLatin1(artifact->sha256Hex));
            text += deeper + QStringLiteral("<size type=\"download\">%1</size>\n").arg(artifact->downloadSize);
            text += in + step + QStringLiteral("</artifact>\n") + in + QStringLiteral("</artifacts>\n");
        }
        text += at + QStringLiteral("</release>\n");
    }
    return text + indent + QStringLiteral("</releases>");
}

// Where the spaces and tabs that stand right before `offset` begin.
qsizetype blanksBefore(const QString &text, qsizetype offset)
{
    while (offset > 0 && (text[offset - 1] == QLatin1Char(' ') || text[offset - 1] == QLatin1Char('\t')))
        --offset;
    return offset;
}

// The whitespace that opens the line on which `offset` stands, for the new element to line up.
QString indentBefore(const QString &text, qsizetype offset)
{
    // For a tag after a line break and four spaces the result is those four spaces. When other
    // text shares the line, the blanks say nothing of its depth, and two spaces stand in.
    const qsizetype start = blanksBefore(text, offset);
    if (start > 0 && text[start - 1] != QLatin1Char('\n'))
        return QStringLiteral("  ");
    return text.mid(start, offset - start);
}

} // namespace

QList<AppStreamRelease> appStreamReleases(const QList<AppcastItem> &items, const ArchiveLookup &archiveOf)
{
    QList<std::pair<QString, AppStreamRelease>> releases; // by the feed's version
    for (const AppcastItem &item : items) {
        // Skipped before any check, so a faulty item of another channel or system does not stop
        // the list. An empty os counts as fit for Linux.
        if (!item.channel.isEmpty() || !(item.os.isEmpty() || item.os == kLinux))
            continue;
        if (!item.conflictingFields.isEmpty())
            throw UpdateException(
                QStringLiteral("The item of version %1 says %2 more than once, with different values: "
                               "write it again with appcast")
                    .arg(item.version, item.conflictingFields.join(QStringLiteral(", "))));
        if (const QString problem = releaseVersionProblem(item.version); !problem.isEmpty())
            throw UpdateException(
                QStringLiteral("The item of version %1 cannot be listed: %2").arg(item.version, problem));
        if (std::any_of(
                releases.cbegin(), releases.cend(), [&](const auto &listed) { return listed.first == item.version; }))
            throw UpdateException(
                QStringLiteral("The feed has two items of version %1: publish each version once").arg(item.version));
        const QDateTime published = parseFeedDate(item.pubDate);
        if (!published.isValid())
            throw UpdateException(QStringLiteral("The item of version %1 has no date software centres can read "
                                                 "(its pubDate is \"%2\")")
                                      .arg(item.version, item.pubDate));
        // Software centres offer these addresses as they stand: only those the updater itself opens.
        if (!item.link.isEmpty()
            && (item.link.scheme() != QLatin1String("https") || !whyUpdateUrlIsRefused(item.link).isEmpty()))
            throw UpdateException(
                QStringLiteral("The item of version %1: clients would not open the page %2; give it an "
                               "https address with appcast")
                    .arg(item.version, item.link.toString()));
        // An announcement is listed without an archive even when its item carries an enclosure,
        // and so is an item with no enclosure address.
        const bool hasArchive = !item.informationalUpdate && !item.enclosureUrl.isEmpty();
        if (hasArchive) {
            if (const QString refusal = whyUpdateUrlIsRefused(item.enclosureUrl); !refusal.isEmpty())
                throw UpdateException(QStringLiteral("The item of version %1: clients would not download its archive "
                                                     "from %2 (%3)")
                                          .arg(item.version, item.enclosureUrl.toString(), refusal));
        }
        AppStreamRelease release;
        release.version = appStreamVersion(item.version);
        // The day is taken after the change to UTC: 23:30 on 1 March at -0500 is 04:30 on 2 March,
        // so 2 March is listed.
        release.date = published.toUTC().date();
        release.critical = item.criticalUpdate;
        // appStreamVersion() changes the text only when it finds a pre-release marker, so a
        // difference is the sign of one: 1.2.0~rc1 against 1.2.0rc1.
        release.development = release.version != item.version;
        release.details = item.link;
        if (hasArchive)
            release.artifact = archiveOf(item);
        releases.append({ item.version, release });
    }
    // Newest first, as AppStream wants them, whatever the feed's order.
    std::sort(releases.begin(), releases.end(),
        [](const auto &a, const auto &b) { return compareReleaseVersions(a.first, b.first).value_or(0) > 0; });
    QList<AppStreamRelease> newestFirst;
    for (auto &[version, release] : releases)
        newestFirst.append(std::move(release));
    return newestFirst;
}

// The document is edited as text and the XML reader only finds offsets, so comments, spacing and
// attribute order outside the list are not written anew.
QByteArray withReleases(const QByteArray &metainfo, const QList<AppStreamRelease> &releases, const QString &path)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(metainfo);
    if (decoder.hasError())
        throw UpdateException(QStringLiteral("%1 is not UTF-8: AppStream metadata is written in UTF-8").arg(path));
    // The reader gets the decoded text and not the bytes, so its character offsets can index
    // `text` even after characters that take several bytes.
    QXmlStreamReader reader(text);
    qsizetype releasesStart = -1;
    qsizetype releasesEnd = -1;
    qsizetype componentEnd = -1;
    int depth = 0;
    bool isComponent = false;
    // Where the tag just read begins: the reader's offset is past its end, and no '<' stands inside
    // a tag (not even in an attribute's value).
    const auto tagStart = [&] { return text.lastIndexOf(QLatin1Char('<'), reader.characterOffset() - 1); };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw UpdateException(
                QStringLiteral("%1 declares a document type, which AppStream metadata does not: remove "
                               "the <!DOCTYPE>")
                    .arg(path));
        case QXmlStreamReader::StartElement:
            ++depth;
            // Depth 1 is the root and depth 2 its direct children, so an element called releases
            // nested deeper is left alone.
            if (depth == 1)
                isComponent = reader.name() == u"component";
            else if (depth == 2 && reader.name() == u"releases") {
                // A second list would survive the rewrite, with releases the feed never named.
                if (releasesStart >= 0)
                    throw UpdateException(QStringLiteral("%1 has more than one <releases> element: keep one, which "
                                                         "metainfo rewrites")
                                              .arg(path));
                releasesStart = tagStart();
            }
            break;
        case QXmlStreamReader::EndElement:
            // Depth is lowered only after these tests, so an end tag is seen at the depth of its
            // start tag. The list's end is the offset past its tag, because the tag is cut too;
            // the component's is the offset before it, because the new list goes in front.
            if (depth == 2 && reader.name() == u"releases" && releasesEnd < 0)
                releasesEnd = reader.characterOffset();
            else if (depth == 1)
                componentEnd = tagStart();
            --depth;
            break;
        default:
            break;
        }
    }
    // An error also ends the loop, so the offsets mean nothing until it is ruled out. Coming
    // before the root check, it reports broken XML with its position.
    if (reader.hasError())
        throw UpdateException(QStringLiteral("%1 is not well-formed XML: line %2, column %3: %4")
                                  .arg(path)
                                  .arg(reader.lineNumber())
                                  .arg(reader.columnNumber())
                                  .arg(reader.errorString()));
    if (!isComponent)
        throw UpdateException(
            QStringLiteral("%1 is not AppStream metadata: its root element is not <component>").arg(path));
    QString result;
    if (releasesStart >= 0) {
        result = text.left(releasesStart) + releasesElement(releases, indentBefore(text, releasesStart))
            + text.mid(releasesEnd);
    } else {
        // Before </component>, lined up with the component's other elements.
        const QString indent = QStringLiteral("  ");
        // Going back over the blanks leaves the end tag its own indent: the new lines go in front
        // of it, and the added line break separates them.
        const qsizetype at = blanksBefore(text, componentEnd);
        result = text.left(at) + indent + releasesElement(releases, indent) + QLatin1Char('\n') + text.mid(at);
    }
    return result.toUtf8();
}
