#include "KeyListFollowing.h"

#include "KeyListRotation.h"
#include "Sha256.h"
#include "UpdateException.h"
#include "UpdateFailure.h"
#include "UpdateLogging.h"

namespace {
const QString kKeptKeyListsKey = QStringLiteral("updates/keyLists/%1/%2");
} // namespace

KeyListFollowing::KeyListFollowing(QSettings &settings, QByteArray builtIn, const QDateTime &now, Trusted trusted)
    : m_settings(settings)
    , m_builtIn(std::move(builtIn))
    , m_trusted(std::move(trusted))
{
    trust(readTrustedKeyList(m_builtIn));
    for (const QByteArray &publicKey : m_current.release.publicKeys)
        m_builtInReleaseKeys.append(publicKey.toBase64());
    loadKept(now);
}

QString KeyListFollowing::keptListKey(qint64 version) const
{
    return kKeptKeyListsKey.arg(QString::fromLatin1(Sha256::hashHex(m_builtIn).left(32))).arg(version);
}

void KeyListFollowing::trust(const KeyList &list)
{
    m_current = list;
    m_trusted(list);
}

// A kept list is trusted only through the chain of root signatures that leads to it, never for
// being kept.
void KeyListFollowing::loadKept(const QDateTime &now)
{
    const KeyListSource kept = [this](qint64 version) -> std::optional<QByteArray> {
        const QVariant value = m_settings.value(keptListKey(version));
        if (!value.isValid())
            return std::nullopt;
        return QByteArray::fromBase64(value.toString().toLatin1());
    };
    try {
        // Expiry is the feed check's to judge, with its message; here only the chain counts.
        newestTrustedKeyList(m_current, kept, now, [this](const KeyList &list) { trust(list); });
    } catch (const UpdateException &error) {
        if (m_current.expires >= now)
            qCWarning(lcUpdatesCheck, "A key list kept here was passed over: %s", qPrintable(error.message()));
    }
}

QUrl KeyListFollowing::listAddress(const QUrl &feed, qint64 version)
{
    return feed.resolved(QUrl(QStringLiteral("keys/%1.json").arg(version)));
}

bool KeyListFollowing::isUnpublished(int status)
{
    // An object store that may not list its files answers 403 for one it does not have.
    return status == 404 || status == 410 || status == 403;
}

QCoro::Task<> KeyListFollowing::follow(QNetworkAccessManager &network, QUrl feed, FetchLimits limits,
    CancelToken cancel, std::function<bool()> stillWanted)
{
    limits.maximumBytes = kLargestKeyListDocument;
    // The next list is asked for at every check, whatever the feed names: a feed signed by keys that
    // a newer list revoked names the list they still count in, so its word cannot be what stops the
    // walk.
    for (qint64 step = 0; step < kMostKeyListSteps; ++step) {
        const QUrl address = listAddress(feed, m_current.version + 1);
        QByteArray document;
        try {
            auto fetching = fetchDocument(network, address, limits, cancel);
            document = co_await std::move(fetching);
        } catch (const TransferError &error) {
            // Not published (yet): the feed's own check then says which list it could not reach,
            // if it names one.
            if (isUnpublished(error.status()))
                co_return;
            throw;
        }
        if (!stillWanted())
            co_return;
        const KeyList next
            = failingAs(UpdateFailure::Signature, [&] { return nextTrustedKeyList(m_current, document); });
        m_settings.setValue(keptListKey(next.version), QString::fromLatin1(document.toBase64()));
        trust(next);
    }
}
