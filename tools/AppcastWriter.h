#pragma once

#include <QString>
#include <QUrl>

// One release as the publisher describes it.
struct ReleaseItem
{
    QString version;
    QString shortVersion;
    QString title;
    QUrl url;
    qint64 length = 0;
    QString signature;
    QString os;
    QString releaseNotesHtml;
    QString minimumSystemVersion;
    bool critical = false;
};

// What writing an item did.
struct AppcastChange
{
    bool replacedAnItem = false; // an item of the same version was there, and is replaced
};

// Adds the item to the appcast at `path`, or replaces the item of the same version, keeping the
// items it did not write as they are and the newest first. A missing file is started afresh.
// Refuses what clients would silently ignore or misread: a version that is not a release version,
// an address the client may not fetch, an unknown system, and a version that orders below an
// item published earlier. Before the file is replaced (in one step, so a reader never sees half
// of it), what was written is read back with the client's own reader and must say exactly what
// was meant. Throws UpdateError.
AppcastChange writeAppcastItem(const QString &path, const QString &channelTitle, const ReleaseItem &item);
