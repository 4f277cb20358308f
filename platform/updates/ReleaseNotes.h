#pragma once

#include <QString>

// Release notes made safe to show as rich text: the HTML is parsed by Qt's own rich-text
// reader, then images and background images are dropped, so nothing is ever fetched, and links
// keep only http(s) targets. Scripts and style sheets do not survive the parse.
QString sanitizeReleaseNotes(const QString &html);

// The same for a document fetched from a release-notes link: plain text is escaped, not parsed.
QString sanitizeReleaseNotesDocument(const QByteArray &body, const QString &contentType);
