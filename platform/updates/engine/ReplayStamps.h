#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSettings>
#include <QUrl>

// When the newest signed feed (and, under a key list, the newest timestamp) accepted here from a
// feed was signed, kept in the settings: an older one of the same feed is a replay. Kept for each
// feed and trust identity, so that moving to another feed (a beta one) is no replay, and also for
// whichever key the installation trusts next, so that a change of key never reopens replay.
class ReplayStamps
{
public:
    // `identity` is what this build trusts (trustIdentity); `earlierIdentities` those of builds
    // before it whose stamps still count (the release keys of a built-in key list); `timestamps`
    // whether feeds come with a timestamp (a build with a key list).
    ReplayStamps(QSettings &settings, QByteArray identity, QList<QByteArray> earlierIdentities, bool timestamps);

    // The settings key of the stamp of `feed` under `identity`.
    static QString feedKey(const QUrl &feed, const QByteArray &identity);
    // The identity of a build pinning `publicKey`, or of one with the key list `keyListDocument`.
    static QByteArray trustIdentity(const QByteArray &publicKey, const QByteArray &keyListDocument);

    // The newest of the stamps that count for `feed`; invalid when none is kept.
    QDateTime newestFeed(const QUrl &feed) const;
    QDateTime newestTimestamp(const QUrl &feed) const;
    // Keeps what a check of `feed` accepted, no later than `now`, never moving a stamp back.
    void remember(
        const QUrl &feed, const QDateTime &feedSignedAt, const QDateTime &timestampSignedAt, const QDateTime &now);
    // The one stamp that builds before per-feed stamps kept for all feeds becomes `feed`'s.
    void adoptSharedStamp(const QUrl &feed);

private:
    QSettings &m_settings;
    QByteArray m_identity;
    QList<QByteArray> m_earlierIdentities;
    bool m_timestamps;
};
