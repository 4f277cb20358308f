/*
 * Turns release notes from HTML or plain text into a small, newly written HTML subset. The markup
 * is cut to length, its nesting is measured, QTextDocument parses it, and the result is written
 * from the parsed blocks and their fragments, so none of the input's tags are copied through. The
 * measuring has to come before setHtml(), or the costly parse would already have run. A fetched
 * document enters through sanitizeReleaseNotesDocument, which handles plain text itself and passes
 * the rest to sanitizeReleaseNotes.
 */
#include "ReleaseNotes.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

namespace {

// A document that never loads anything: every resource it asks for is empty.
class OfflineDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

QString paragraph(const QString &text)
{
    return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
}

// How deep the markup nests, read in one linear pass. Elements whose end tag HTML lets one leave
// out (p, li, td, ...) and empty ones (br, img, ...) do not count, so a long list without end
// tags is not mistaken for deep nesting; nested tables, lists and divs are.
int nestingDepth(QStringView html)
{
    static const QStringList notNesting { QStringLiteral("p"), QStringLiteral("li"), QStringLiteral("dt"),
        QStringLiteral("dd"), QStringLiteral("tr"), QStringLiteral("td"), QStringLiteral("th"),
        QStringLiteral("option"), QStringLiteral("br"), QStringLiteral("hr"), QStringLiteral("img"),
        QStringLiteral("input"), QStringLiteral("meta"), QStringLiteral("link"), QStringLiteral("area"),
        QStringLiteral("base"), QStringLiteral("col"), QStringLiteral("embed"), QStringLiteral("param"),
        QStringLiteral("source"), QStringLiteral("track"), QStringLiteral("wbr") };
    // For a div holding a p and a ul with two li, the depth goes 1 at div, 2 at ul, back to 1 and
    // 0 at their end tags; the deepest is 2.
    int depth = 0;
    int deepest = 0;
    qsizetype i = 0;
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        ++i;
        // A comment may contain '<' that opens nothing, so it is skipped whole. One that never
        // ends finishes the scan.
        if (html.mid(i).startsWith(QLatin1String("!--"))) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        const bool closing = i < html.size() && html[i] == QLatin1Char('/');
        const qsizetype nameStart = closing ? i + 1 : i;
        qsizetype nameEnd = nameStart;
        while (nameEnd < html.size() && html[nameEnd].isLetterOrNumber())
            ++nameEnd;
        // A '<' with no name after it, as in "a < b" or before a doctype, is no element. The index
        // is already past it, so the loop moves on.
        if (nameEnd == nameStart)
            continue;
        const QString name = html.mid(nameStart, nameEnd - nameStart).toString().toLower();
        const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), nameEnd);
        const bool selfClosing = tagEnd > 0 && html[tagEnd - 1] == QLatin1Char('/');
        // Without a '>' the scan stops here; searching again from each later '<' would make the
        // pass quadratic.
        i = tagEnd < 0 ? html.size() : tagEnd + 1;
        if (notNesting.contains(name) || selfClosing)
            continue;
        // Held at 0 so that stray end tags cannot hide later nesting: two of them followed by one
        // div give 1, not -1.
        depth = closing ? std::max(0, depth - 1) : depth + 1;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// Accepts absolute http(s) addresses with a host. A relative, mailto or javascript address fails,
// and the caller then keeps the link's text without the link.
bool isSafeLink(const QString &href)
{
    const QUrl url(href, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

// The allowed character markup of one fragment, wrapped around its escaped text. What the block
// implies already (bold in a heading) is not repeated.
QString writeFragment(const QTextFragment &fragment, QString text, bool inHeading)
{
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat())
        return {};
    text.remove(QChar::ObjectReplacementCharacter);
    // Escaping comes first; the other way round, the line breaks inserted here would be escaped
    // too and show as text.
    text = text.toHtmlEscaped().replace(QChar::LineSeparator, QStringLiteral("<br>"));
    // Each call wraps what the previous ones made, so bold italic text becomes i around b, and a
    // link goes outermost.
    const auto wrap = [&text](bool on, const char *tag) {
        if (on)
            text = QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), text);
    };
    const bool isLink = format.isAnchor() && isSafeLink(format.anchorHref());
    wrap(format.fontWeight() >= QFont::Bold && !inHeading, "b");
    wrap(format.fontItalic(), "i");
    // Underlining on an anchor is left out, whether or not its address is accepted.
    wrap(format.fontUnderline() && !format.isAnchor(), "u");
    wrap(format.fontStrikeOut(), "s");
    if (isLink) {
        // The encoded address is escaped again for the attribute, where a bare quote would end the
        // value early.
        const QString href = QString::fromUtf8(QUrl(format.anchorHref(), QUrl::StrictMode).toEncoded());
        text = QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), text);
    }
    return text;
}

} // namespace

QString sanitizeReleaseNotes(const QString &html)
{
    // The depth is measured on the same cut that is parsed below, so the limit holds for exactly
    // what the reader gets.
    const QStringView markup = QStringView(html).left(ReleaseNotes::kLongestHtml);
    if (const int depth = nestingDepth(markup); depth > ReleaseNotes::kDeepestNesting)
        return paragraph(QStringLiteral("These release notes cannot be shown: their markup nests %1 levels deep, "
                                        "more than the %2 allowed.")
                             .arg(depth)
                             .arg(ReleaseNotes::kDeepestNesting));
    OfflineDocument document;
    document.setHtml(markup.toString());

    // Written anew, block by block (tables and frames are walked flat, in reading order).
    QString out;
    // Counts characters of text before escaping and tags, so the returned HTML can be longer than
    // kLongestText.
    int textLength = 0;
    bool inList = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // Blank blocks leave inList alone, so one between two items does not split their list.
        if (text.trimmed().isEmpty())
            continue;
        if (textLength >= ReleaseNotes::kLongestText) {
            out += paragraph(QStringLiteral("(The release notes go on; this is as much as is shown here.)"));
            break;
        }
        const QTextBlockFormat format = block.blockFormat();
        const int heading = format.headingLevel();
        QString content;
        for (auto it = block.begin(); !it.atEnd() && textLength < ReleaseNotes::kLongestText; ++it) {
            // Cuts the fragment to what is left of the limit: with 8000 of 8192 characters used, a
            // fragment of 500 gives 192.
            QString piece = it.fragment().text().left(ReleaseNotes::kLongestText - textLength);
            textLength += piece.size();
            content += writeFragment(it.fragment(), std::move(piece), heading > 0);
        }
        // Lists are flattened to ul: numbering and levels are lost, and adjacent lists with no
        // other text between them become one.
        const bool listItem = block.textList() != nullptr;
        if (listItem != inList)
            out += listItem ? QStringLiteral("<ul>") : QStringLiteral("</ul>");
        inList = listItem;
        if (listItem)
            out += QStringLiteral("<li>%1</li>").arg(content);
        else if (heading >= 1 && heading <= 6)
            out += QStringLiteral("<h%1>%2</h%1>").arg(heading).arg(content);
        else if (format.nonBreakableLines())
            out += QStringLiteral("<pre>%1</pre>").arg(content);
        else
            out += QStringLiteral("<p>%1</p>").arg(content);
    }
    // Closes a list still open at the last block or at the cut-off.
    if (inList)
        out += QStringLiteral("</ul>");
    return out;
}

QString sanitizeReleaseNotesDocument(const QByteArray &body, const QString &contentType)
{
    const QString text = QString::fromUtf8(body);
    // Matches the start only, so a charset parameter may follow. Other types, an empty one
    // included, are read as HTML. The text is cut before it is escaped, so no entity is split.
    if (contentType.startsWith(QLatin1String("text/plain"), Qt::CaseInsensitive))
        return QStringLiteral("<pre>%1</pre>").arg(text.left(ReleaseNotes::kLongestText).toHtmlEscaped());
    return sanitizeReleaseNotes(text);
}
