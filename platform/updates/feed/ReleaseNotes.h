#pragma once

#include <QByteArray>
#include <QString>

// Release notes made safe to show as StyledText in the dialog. The HTML is read by a small
// tokenizer in one linear pass (no recursion; nothing is ever parsed by a reader whose cost
// grows with nesting) and written anew from an allow-list: paragraphs, headings, lists, list
// items, preformatted text, line breaks, bold, italic, underline, strike-out and http(s) links.
// Every other element is dropped with its attributes (its text stays; the contents of script,
// style and the like go), so nothing shown can fetch, run or restyle anything. What is written
// nests at most kDeepestNesting elements and holds at most kLongestText characters of text, so
// the dialog lays it out within a frame. Pure and thread-safe: the facility runs it off the UI
// thread.
QString sanitizeReleaseNotes(const QString &html);

// The same for a document fetched from a release-notes link: plain text is escaped, not parsed.
QString sanitizeReleaseNotesDocument(const QByteArray &body, const QString &contentType);

namespace ReleaseNotes {
constexpr int kDeepestNesting = 8;
constexpr int kLongestText = 8 * 1024;
// More markup than this is not read at all: notes are a few pages, not megabytes.
constexpr int kLongestHtml = 512 * 1024;
// A link longer than this is shown as text only.
constexpr int kLongestLink = 2048;
// The most installations fetch of a document a release-notes link names.
constexpr qint64 kLargestLinkedDocument = 1024 * 1024;
} // namespace ReleaseNotes
