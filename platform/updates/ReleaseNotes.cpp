#include "ReleaseNotes.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {

// A document that never loads anything: every resource it asks for is empty.
class OfflineDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

bool isSafeLink(const QString &href)
{
    const QString scheme = QUrl(href).scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

void cleanFrames(QTextFrame *frame)
{
    QTextFrameFormat format = frame->frameFormat();
    format.clearProperty(QTextFormat::BackgroundImageUrl);
    frame->setFrameFormat(format);
    for (QTextFrame *child : frame->childFrames())
        cleanFrames(child);
}

} // namespace

QString sanitizeReleaseNotes(const QString &html)
{
    OfflineDocument document;
    document.setHtml(html);
    cleanFrames(document.rootFrame());

    // First note what must change, then change it from the end backwards, so that removing an
    // image does not move what is still to be changed.
    struct Span
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Span> spans;
    QList<QTextBlock> blocksWithImages;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl))
            blocksWithImages.append(block);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            spans.append({ it.fragment().position(), it.fragment().length(), it.fragment().charFormat() });
    }
    for (const QTextBlock &block : blocksWithImages) {
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        QTextCursor(block).setBlockFormat(format);
    }
    for (auto span = spans.crbegin(); span != spans.crend(); ++span) {
        QTextCursor cursor(&document);
        cursor.setPosition(span->position);
        cursor.setPosition(span->position + span->length, QTextCursor::KeepAnchor);
        QTextCharFormat format = span->format;
        if (format.isImageFormat()) {
            cursor.removeSelectedText();
            continue;
        }
        const bool hasBackgroundImage = format.hasProperty(QTextFormat::BackgroundImageUrl);
        const bool hasUnsafeLink = format.isAnchor() && !isSafeLink(format.anchorHref());
        if (!hasBackgroundImage && !hasUnsafeLink)
            continue;
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        if (hasUnsafeLink) {
            format.setAnchor(false);
            format.clearProperty(QTextFormat::AnchorHref);
        }
        cursor.setCharFormat(format);
    }
    // Qt writes its own default font onto the body; the dialog's type scale should apply instead.
    static const QRegularExpression bodyStyle(QStringLiteral("<body style=\"[^\"]*\">"));
    return document.toHtml().replace(bodyStyle, QStringLiteral("<body>"));
}

QString sanitizeReleaseNotesDocument(const QByteArray &body, const QString &contentType)
{
    const QString text = QString::fromUtf8(body);
    if (contentType.startsWith(QLatin1String("text/plain"), Qt::CaseInsensitive))
        return QStringLiteral("<pre>%1</pre>").arg(text.toHtmlEscaped());
    return sanitizeReleaseNotes(text);
}
