#pragma once

#include "CancelToken.h"
#include "FeedClient.h"
#include "KeyList.h"

#include <functional>
#include <optional>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QUrl>

// The publisher's key lists this installation trusts, in a build with one built in: from the
// built-in list through each later one accepted (kept in the settings, under the built-in list's
// digest, so that a build with another built-in list starts its own chain) to the newest.
class KeyListFollowing
{
public:
    // Told of each list trusted from then on, the built-in one first.
    using Trusted = std::function<void(const KeyList &list)>;

    // Trusts the built-in list `builtIn`, then the lists kept since, walked again from it.
    KeyListFollowing(QSettings &settings, QByteArray builtIn, const QDateTime &now, Trusted trusted);

    const KeyList &current() const { return m_current; }
    // The release keys (base64) of the built-in list.
    const QList<QByteArray> &builtInReleaseKeys() const { return m_builtInReleaseKeys; }

    // Follows the lists published beside `feed` as keys/N.json, from the one trusted now to the
    // newest, keeping each one accepted. A list that is not there ends the walk (a feed that names
    // a later one is then refused). Throws UpdateException for a list that is refused or cannot be
    // fetched; `stillWanted` false after a fetch ends the walk there, keeping nothing more.
    QCoro::Task<> follow(QNetworkAccessManager &network, QUrl feed, FetchLimits limits, CancelToken cancel,
        std::function<bool()> stillWanted);

    // Where the list of `version` is published for `feed`.
    static QUrl listAddress(const QUrl &feed, qint64 version);
    // Whether an answer of HTTP `status` to a list's request says it is not published (yet).
    static bool isUnpublished(int status);

private:
    QString keptListKey(qint64 version) const;
    void trust(const KeyList &list);
    void loadKept(const QDateTime &now);

    QSettings &m_settings;
    QByteArray m_builtIn;
    Trusted m_trusted;
    KeyList m_current;
    QList<QByteArray> m_builtInReleaseKeys;
};
