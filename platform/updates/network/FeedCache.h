#pragma once

#include "FeedClient.h"

#include <optional>
#include <QByteArray>
#include <QString>
#include <QUrl>

// The last feed accepted from an address, cached in the cache folder with the validators its server
// gave (ETag, Last-Modified), so that the next check asks for it only if it changed. What is cached
// is only ever a hint: whatever is read back is verified again as a download is.
class FeedCache
{
public:
    struct Cached
    {
        QByteArray bytes;
        Validators validators;
    };

    explicit FeedCache(QString folder);

    // The copy cached for `feed`; nothing when there is none, it is of another address, or it is
    // damaged (which is then dropped).
    std::optional<Cached> load(const QUrl &feed) const;
    // Caches `bytes` as the copy of `feed`; without validators there is nothing to ask with, and
    // any older copy goes.
    void store(const QUrl &feed, const QByteArray &bytes, const Validators &validators) const;
    void drop() const;

private:
    QString m_folder;
};
