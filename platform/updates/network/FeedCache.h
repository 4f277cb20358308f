#pragma once

#include "FeedClient.h"

#include <optional>
#include <QByteArray>
#include <QString>
#include <QUrl>

// The last feed accepted from an address, kept in the cache folder with the validators its server
// gave (ETag, Last-Modified), so that the next check asks for it only if it changed. What is kept
// is only ever a hint: whatever is read back is verified again as a download is.
class FeedCache
{
public:
    struct Kept
    {
        QByteArray bytes;
        Validators validators;
    };

    explicit FeedCache(QString folder);

    // The copy kept for `feed`; nothing when there is none, it is of another address, or it is
    // damaged (which is then dropped).
    std::optional<Kept> load(const QUrl &feed) const;
    // Keeps `bytes` as the copy of `feed`; without validators there is nothing to ask with, and
    // any older copy goes.
    void store(const QUrl &feed, const QByteArray &bytes, const Validators &validators) const;
    void drop() const;

private:
    QString m_folder;
};
