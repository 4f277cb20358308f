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

// Adds the item to the appcast at `path`, or replaces the item of the same version, keeping the
// items it did not write as they are and the newest first. A missing file is started afresh.
// The file is replaced in one step, so a reader never sees half of it. Throws UpdateError.
void writeAppcastItem(const QString &path, const QString &channelTitle, const ReleaseItem &item);
