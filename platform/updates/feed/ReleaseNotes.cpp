#include "ReleaseNotes.h"

#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

namespace {

using namespace ReleaseNotes;

bool isSafeLink(const QString &href)
{
    if (href.size() > kLongestLink)
        return false;
    const QUrl url(href, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

// &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric references; anything else stays as written.
QString decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A reference is short: the ';' is looked for nearby only, so the pass stays linear.
        const qsizetype near = text[i] == QLatin1Char('&')
            ? text.sliced(i, std::min<qsizetype>(12, text.size() - i)).indexOf(QLatin1Char(';'))
            : -1;
        const qsizetype end = near < 0 ? -1 : i + near;
        if (end < 0) {
            out += text[i];
            continue;
        }
        const QStringView name = text.sliced(i + 1, end - i - 1);
        char32_t decoded = 0;
        if (name == u"amp")
            decoded = '&';
        else if (name == u"lt")
            decoded = '<';
        else if (name == u"gt")
            decoded = '>';
        else if (name == u"quot")
            decoded = '"';
        else if (name == u"apos")
            decoded = '\'';
        else if (name == u"nbsp")
            decoded = 0xa0;
        else if (name.startsWith(u"#x") || name.startsWith(u"#X"))
            decoded = name.sliced(2).toUInt(nullptr, 16);
        else if (name.startsWith(u"#"))
            decoded = name.sliced(1).toUInt(nullptr, 10);
        // Only characters that may be shown: no controls, no surrogates, nothing past Unicode.
        if (decoded == 0 || decoded > 0x10ffff || (decoded >= 0xd800 && decoded <= 0xdfff)
            || (decoded < 0x20 && decoded != '\t' && decoded != '\n')) {
            out += text[i];
            continue;
        }
        out += QString::fromUcs4(&decoded, 1);
        i = end;
    }
    return out;
}

struct Tag
{
    QString name; // lower case
    bool closing = false;
    QString href; // of <a>, entity-decoded
};

// Reads the tag that starts at html[i] == '<' and returns where it ends (past '>'), or -1 when
// what starts there is not a tag (it is then text).
qsizetype readTag(QStringView html, qsizetype i, Tag &tag)
{
    qsizetype at = i + 1;
    tag.closing = at < html.size() && html[at] == QLatin1Char('/');
    if (tag.closing)
        ++at;
    const qsizetype nameStart = at;
    // A tag's name runs to whitespace, '/', '>' or the end, as browsers read it.
    while (at < html.size() && !html[at].isSpace() && html[at] != QLatin1Char('/') && html[at] != QLatin1Char('>'))
        ++at;
    if (nameStart == at || !html[nameStart].isLetter())
        return -1;
    tag.name = html.sliced(nameStart, at - nameStart).toString().toLower();
    // Attributes, with quoted values read whole (a '>' inside quotes does not end the tag).
    while (at < html.size() && html[at] != QLatin1Char('>')) {
        if (html[at].isSpace() || html[at] == QLatin1Char('/')) {
            ++at;
            continue;
        }
        const qsizetype attributeStart = at;
        while (at < html.size() && !html[at].isSpace() && html[at] != QLatin1Char('=') && html[at] != QLatin1Char('>')
            && html[at] != QLatin1Char('/'))
            ++at;
        const QString attribute = html.sliced(attributeStart, at - attributeStart).toString().toLower();
        while (at < html.size() && html[at].isSpace())
            ++at;
        if (at >= html.size() || html[at] != QLatin1Char('='))
            continue;
        ++at;
        while (at < html.size() && html[at].isSpace())
            ++at;
        qsizetype valueStart = at;
        qsizetype valueEnd;
        if (at < html.size() && (html[at] == QLatin1Char('"') || html[at] == QLatin1Char('\''))) {
            const QChar quote = html[at];
            valueStart = at + 1;
            valueEnd = html.indexOf(quote, valueStart);
            if (valueEnd < 0)
                valueEnd = html.size();
            at = std::min(valueEnd + 1, html.size());
        } else {
            while (at < html.size() && !html[at].isSpace() && html[at] != QLatin1Char('>'))
                ++at;
            valueEnd = at;
        }
        if (attribute == u"href" && tag.name == u"a")
            tag.href = decodeEntities(html.sliced(valueStart, valueEnd - valueStart)).trimmed();
    }
    return std::min(at + 1, html.size());
}

// Writes the allowed elements, well nested and at most kDeepestNesting deep, from the tags and
// text read. Inline elements never span a block; a block element ends the block it is in. An
// element is written only once text goes in it, so no input makes empty markup pile up; all that
// is written stays within kLongestOutput.
class NotesWriter
{
public:
    bool full() const { return m_truncated; }

    void text(QString text)
    {
        static const QRegularExpression whitespace(QStringLiteral("\\s+"));
        if (!m_preformatted)
            text.replace(whitespace, QStringLiteral(" "));
        if (text.isEmpty() || (!m_preformatted && text == u" " && !inBlock()))
            return;
        ensureBlock();
        text = text.left(kLongestText - m_textLength);
        QString markup;
        for (Open &open : m_open) {
            if (!open.written)
                markup += open.opening;
            open.written = true;
        }
        markup += text.toHtmlEscaped();
        if (m_out.size() + markup.size() + m_open.size() * 8 > kLongestOutput) {
            m_truncated = true;
            return;
        }
        m_out += markup;
        m_textLength += text.size();
        m_truncated = m_textLength >= kLongestText;
    }

    void tag(const Tag &tag)
    {
        const QString name = canonical(tag.name);
        if (name == u"br") {
            if (!tag.closing && inBlock() && m_open.constLast().written)
                m_out += QStringLiteral("<br>");
        } else if (name == u"ul" || name == u"ol") {
            tag.closing ? close(name) : openList(name);
        } else if (name == u"li") {
            tag.closing ? close(name) : openListItem();
        } else if (isBlock(name)) {
            tag.closing ? close(name) : openBlock(name);
        } else if (isInline(name)) {
            if (tag.closing)
                close(name);
            else if (name != u"a" || isSafeLink(tag.href))
                openInline(name, tag.href);
        }
    }

    QString finish()
    {
        closeDownTo(0);
        if (m_truncated)
            m_out += QCoreApplication::translate(
                "UpdateFeed", "<p>(The release notes go on; this is as much as is shown here.)</p>");
        return m_out;
    }

private:
    // Room left for closing what is open when the output is full.
    static constexpr qsizetype kLongestOutput = 8 * kLongestText;

    struct Open
    {
        QString name;
        QString opening;
        bool written = false;
    };

    static QString canonical(const QString &name)
    {
        if (name == u"strong")
            return QStringLiteral("b");
        if (name == u"em")
            return QStringLiteral("i");
        if (name == u"strike" || name == u"del")
            return QStringLiteral("s");
        if (name == u"div" || name == u"blockquote" || name == u"tr" || name == u"dt" || name == u"dd"
            || name == u"caption")
            return QStringLiteral("p");
        return name;
    }
    static bool isBlock(const QString &name)
    {
        return name == u"p" || name == u"pre"
            || (name.size() == 2 && name[0] == QLatin1Char('h') && name[1] >= QLatin1Char('1')
                && name[1] <= QLatin1Char('6'));
    }
    static bool isInline(const QString &name)
    {
        return name == u"b" || name == u"i" || name == u"u" || name == u"s" || name == u"a";
    }
    static bool isList(const QString &name) { return name == u"ul" || name == u"ol"; }
    bool inBlock() const { return !m_open.isEmpty() && !isList(m_open.constLast().name); }
    bool isOpen(const QString &name) const
    {
        return std::any_of(m_open.cbegin(), m_open.cend(), [&name](const Open &open) { return open.name == name; });
    }

    void push(const QString &name, const QString &opening = {})
    {
        m_open.append({ name, opening.isEmpty() ? QStringLiteral("<%1>").arg(name) : opening });
        m_preformatted = m_preformatted || name == u"pre";
    }
    void closeDownTo(qsizetype depth)
    {
        while (m_open.size() > depth) {
            const Open open = m_open.takeLast();
            if (open.written)
                m_out += QStringLiteral("</%1>").arg(open.name);
        }
        m_preformatted = isOpen(QStringLiteral("pre"));
    }
    // Closes `name` and what is open inside it, where it is open at all.
    void close(const QString &name)
    {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (m_open[i].name == name) {
                closeDownTo(i);
                return;
            }
        }
    }
    // The depth just inside the innermost list, or 0: where a new block goes.
    qsizetype blockDepth() const
    {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (isList(m_open[i].name))
                return i + 1;
        }
        return 0;
    }
    // Whether the innermost list's item is open (a block or list then goes inside it).
    bool inListItem() const
    {
        const qsizetype depth = blockDepth();
        return depth > 0 && m_open.size() > depth && m_open[depth].name == u"li";
    }
    void ensureBlock()
    {
        if (inBlock())
            return;
        if (m_open.isEmpty())
            push(QStringLiteral("p"));
        else
            openListItem();
    }
    void openBlock(const QString &name)
    {
        const qsizetype depth = blockDepth();
        const bool inItem = inListItem();
        closeDownTo(inItem ? depth + 1 : depth);
        if (m_open.size() + 2 > kDeepestNesting)
            return;
        if (depth > 0 && !inItem) // a block directly in a list is one of its items
            push(QStringLiteral("li"));
        if (name != u"p" || m_open.isEmpty()) // a paragraph in an item is the item's text
            push(name);
    }
    void openList(const QString &name)
    {
        // A list goes in a list item (nested), or ends the paragraph it is in.
        const qsizetype depth = blockDepth();
        const bool inItem = inListItem();
        closeDownTo(inItem ? depth + 1 : depth);
        if (m_open.size() + 3 > kDeepestNesting)
            return;
        if (depth > 0 && !inItem)
            push(QStringLiteral("li"));
        push(name);
    }
    void openListItem()
    {
        closeDownTo(blockDepth());
        if (m_open.isEmpty())
            push(QStringLiteral("ul"));
        push(QStringLiteral("li"));
    }
    void openInline(const QString &name, const QString &href)
    {
        if (name == u"a")
            close(QStringLiteral("a")); // links do not nest
        ensureBlock();
        if (m_open.size() >= kDeepestNesting || isOpen(name))
            return;
        push(name,
            name == u"a" ? QStringLiteral("<a href=\"%1\">")
                               .arg(QString::fromUtf8(QUrl(href, QUrl::StrictMode).toEncoded()).toHtmlEscaped())
                         : QString());
    }

    QString m_out;
    QList<Open> m_open;
    qsizetype m_textLength = 0;
    bool m_preformatted = false;
    bool m_truncated = false;
};

} // namespace

QString sanitizeReleaseNotes(const QString &html)
{
    const QStringView markup = QStringView(html).left(kLongestHtml);
    NotesWriter writer;
    qsizetype i = 0;
    while (i < markup.size() && !writer.full()) {
        if (markup[i] != QLatin1Char('<')) {
            const qsizetype next = markup.indexOf(QLatin1Char('<'), i);
            const qsizetype end = next < 0 ? markup.size() : next;
            writer.text(decodeEntities(markup.sliced(i, end - i)));
            i = end;
            continue;
        }
        const QStringView rest = markup.sliced(i);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = markup.indexOf(u"-->", i + 4);
            i = end < 0 ? markup.size() : end + 3;
            continue;
        }
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            const qsizetype end = markup.indexOf(QLatin1Char('>'), i);
            i = end < 0 ? markup.size() : end + 1;
            continue;
        }
        Tag tag;
        const qsizetype end = readTag(markup, i, tag);
        if (end < 0) {
            writer.text(QStringLiteral("<"));
            ++i;
            continue;
        }
        i = end;
        // Elements whose content is never shown: it goes with them, unread.
        static const QStringList hidden { QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("head"),
            QStringLiteral("title"), QStringLiteral("template"), QStringLiteral("textarea"), QStringLiteral("noscript"),
            QStringLiteral("iframe"), QStringLiteral("object"), QStringLiteral("svg"), QStringLiteral("math") };
        if (!tag.closing && hidden.contains(tag.name)) {
            const qsizetype close = markup.indexOf(QStringLiteral("</") + tag.name, i, Qt::CaseInsensitive);
            const qsizetype closeEnd = close < 0 ? -1 : markup.indexOf(QLatin1Char('>'), close);
            i = closeEnd < 0 ? markup.size() : closeEnd + 1;
            continue;
        }
        writer.tag(tag);
    }
    return writer.finish();
}

QString sanitizeReleaseNotesDocument(const QByteArray &body, const QString &contentType)
{
    const QString text = QString::fromUtf8(body);
    if (contentType.startsWith(QLatin1String("text/plain"), Qt::CaseInsensitive))
        return QStringLiteral("<pre>%1</pre>").arg(text.left(kLongestText).toHtmlEscaped());
    return sanitizeReleaseNotes(text);
}
