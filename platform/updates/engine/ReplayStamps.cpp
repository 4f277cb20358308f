#include "ReplayStamps.h"

#include "Sha256.h"

namespace {

// Builds before per-feed stamps kept one for all feeds.
const QString kSharedNewestFeedKey = QStringLiteral("updates/newestFeedSignedAt");
// The identity under which a stamp is kept for whichever key this installation trusts, so that the
// next build's key, whatever it is, starts from it.
constexpr char kAnyTrustedKey[] = "any trusted key";
constexpr char kTimestampStamp[] = "\ntimestamp";

QDateTime keptStamp(const QSettings &settings, const QString &key)
{
    // Kept to the millisecond (as feeds are signed); a stamp kept before then has whole seconds.
    return QDateTime::fromString(settings.value(key).toString(), Qt::ISODateWithMs);
}

// Never moved back, even by another running copy that accepted an older feed meanwhile.
void keepNewerStamp(QSettings &settings, const QString &key, const QDateTime &time)
{
    const QDateTime kept = keptStamp(settings, key);
    if (!kept.isValid() || time > kept)
        settings.setValue(key, time.toUTC().toString(Qt::ISODateWithMs));
}

QDateTime newer(const QDateTime &first, const QDateTime &second)
{
    return !second.isValid() || (first.isValid() && first > second) ? first : second;
}

} // namespace

ReplayStamps::ReplayStamps(
    QSettings &settings, QByteArray identity, QList<QByteArray> earlierIdentities, bool timestamps)
    : m_settings(settings)
    , m_identity(std::move(identity))
    , m_earlierIdentities(std::move(earlierIdentities))
    , m_timestamps(timestamps)
{
}

QString ReplayStamps::feedKey(const QUrl &feed, const QByteArray &identity)
{
    const QByteArray feedIdentity = feed.toString(QUrl::FullyEncoded).toUtf8() + '\n' + identity;
    return QStringLiteral("updates/feeds/%1/newestSignedAt")
        .arg(QString::fromLatin1(Sha256::hashHex(feedIdentity).left(32)));
}

QByteArray ReplayStamps::trustIdentity(const QByteArray &publicKey, const QByteArray &keyListDocument)
{
    if (keyListDocument.isEmpty())
        return publicKey;
    return "key-list:" + Sha256::hashHex(keyListDocument);
}

QDateTime ReplayStamps::newestFeed(const QUrl &feed) const
{
    QDateTime newest = keptStamp(m_settings, feedKey(feed, m_identity));
    // A build that moved from pinning one key to a key list naming it as a release key.
    const QList<QByteArray> earlierIdentities = QList<QByteArray> { kAnyTrustedKey } + m_earlierIdentities;
    for (const QByteArray &identity : earlierIdentities)
        newest = newer(newest, keptStamp(m_settings, feedKey(feed, identity)));
    return newest;
}

QDateTime ReplayStamps::newestTimestamp(const QUrl &feed) const
{
    if (!m_timestamps)
        return {};
    const QDateTime own = keptStamp(m_settings, feedKey(feed, m_identity + kTimestampStamp));
    const QDateTime carried = keptStamp(m_settings, feedKey(feed, QByteArray(kAnyTrustedKey) + kTimestampStamp));
    return newer(own, carried);
}

void ReplayStamps::remember(
    const QUrl &feed, const QDateTime &feedSignedAt, const QDateTime &timestampSignedAt, const QDateTime &now)
{
    // No later than now: a feed or timestamp signed ahead of the clock (within the skew allowed)
    // would otherwise make every honest one of the hours until then look older than one seen.
    const QDateTime feedStamp = std::min(feedSignedAt, now);
    keepNewerStamp(m_settings, feedKey(feed, m_identity), feedStamp);
    keepNewerStamp(m_settings, feedKey(feed, kAnyTrustedKey), feedStamp);
    if (!timestampSignedAt.isValid())
        return;
    const QDateTime timestampStamp = std::min(timestampSignedAt, now);
    keepNewerStamp(m_settings, feedKey(feed, m_identity + kTimestampStamp), timestampStamp);
    keepNewerStamp(m_settings, feedKey(feed, QByteArray(kAnyTrustedKey) + kTimestampStamp), timestampStamp);
}

void ReplayStamps::adoptSharedStamp(const QUrl &feed)
{
    if (!m_settings.contains(kSharedNewestFeedKey))
        return;
    const QString key = feedKey(feed, m_identity);
    if (!m_settings.contains(key))
        m_settings.setValue(key, m_settings.value(kSharedNewestFeedKey));
    m_settings.remove(kSharedNewestFeedKey);
}
