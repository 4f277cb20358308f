#pragma once

#include <QByteArray>
#include <QString>

// Release notes made safe to show as rich text. The HTML is read by Qt's own rich-text reader
// (after a linear check that it does not nest deeper than kDeepestNesting, which that reader
// handles in quadratic time) and then written anew from an allow-list that Qt Quick's light
// StyledText format shows: paragraphs, headings, list items, preformatted text, bold, italic,
// underline, strike-out and http(s) links. Nothing else survives (no image, style, colour,
// background, table or frame), so nothing shown can fetch anything. At most kLongestText
// characters of text are kept, so the dialog lays them out within a frame. Pure and
// thread-safe: the facility runs it off the UI thread.
QString sanitizeReleaseNotes(const QString &html);

// The same for a document fetched from a release-notes link: plain text is escaped, not parsed.
QString sanitizeReleaseNotesDocument(const QByteArray &body, const QString &contentType);

namespace ReleaseNotes {
constexpr int kDeepestNesting = 64;
constexpr int kLongestText = 8 * 1024;
// More markup than this is not read at all: notes are a few pages, not megabytes.
constexpr int kLongestHtml = 512 * 1024;
} // namespace ReleaseNotes
