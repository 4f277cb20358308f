/*
 * Builds publisher key lists as JSON, signs them with real Ed25519 keys made from small numbers,
 * and checks what the library's reader, its single step and its walk accept or refuse. A list goes
 * from listJson through signedDocument, which wraps the signed bytes and their signatures in an
 * envelope, to readTrustedKeyList for a starting list, nextTrustedKeyList for one step, or
 * newestTrustedKeyList for a walk fed by a KeyListSource. Refusals are thrown as UpdateException;
 * the helper refusal turns them into text, so rows expect a part of a message, or empty text for
 * success. libsodium has to be initialised before keys are made, and expiry is judged against the
 * fixed kNow instead of the machine's clock.
 */
#include "FeedSignature.h"
#include "KeyList.h"
#include "KeyListRotation.h"
#include "UpdateException.h"

#include <functional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <sodium.h>

// The publisher's key list with real Ed25519 keys and signatures: which lists an installation
// follows from the one it trusts, which documents it refuses to read, and which role a signature
// satisfies.
class KeyListTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rotationIsFollowedOnlyWhenBothRootsSign_data();
    void rotationIsFollowedOnlyWhenBothRootsSign();
    void onlyKeyListSignaturesCount_data();
    void onlyKeyListSignaturesCount();
    void malformedSignatureEntriesNeverCount();
    void anInstallationBehindCatchesUpInOneWalk();
    void onlyTheNewestListMustNotHaveExpired_data();
    void onlyTheNewestListMustNotHaveExpired();
    void theWalkRefusesAListOutOfOrder_data();
    void theWalkRefusesAListOutOfOrder();
    void theWalkStopsAtItsBound();
    void malformedDocumentsAreRefused_data();
    void malformedDocumentsAreRefused();
    void truncatedDocumentsAreRefused_data();
    void truncatedDocumentsAreRefused();
    void aKeptListMustBeSignedByItsOwnRoot_data();
    void aKeptListMustBeSignedByItsOwnRoot();
    void eachRoleIsSatisfiedOnlyByItsOwnKeys_data();
    void eachRoleIsSatisfiedOnlyByItsOwnKeys();
    void aRootKeyNeverSignsInAnOnlineRole_data();
    void aRootKeyNeverSignsInAnOnlineRole();
};

namespace {

// Keys are named by number and made from a seed of that number, the same in every run. Root keys
// are numbered from 0 up (a long chain of rotations uses hundreds); the release and timestamp
// roles have keys of their own, far above.
constexpr int kReleaseKey = 100000;
// Not part of the release role that listJson writes: a test that wants a second or a fresh release
// key has to put it into the role itself.
constexpr int kSecondReleaseKey = 100001;
constexpr int kTimestampKey = 100002;

// Both keys as raw bytes. Documents and signature entries carry keys as base64, so convert before
// writing one into JSON.
struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

// Recomputes the pair from its number on every call, so the helpers share no table of keys and two
// calls with one number give equal keys.
KeyPair keyPair(int number)
{
    // The seed starts as zeros because the number fills just its first few bytes; uninitialised
    // bytes would give a different key in every run.
    unsigned char seed[crypto_sign_SEEDBYTES] = {};
    // Writes the number lowest byte first: 100000 is 0x186A0, so the seed begins A0 86 01 00.
    // Shifting, unlike copying the int's memory, gives the same seed whatever the machine's byte
    // order.
    for (size_t at = 0; at < sizeof number; ++at)
        seed[at] = static_cast<unsigned char>(unsigned(number) >> (8 * at));
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, seed);
    // The sizes are passed explicitly because key bytes may include zeros, at which a QByteArray
    // made from a bare pointer would end.
    return { QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey),
        QByteArray(reinterpret_cast<const char *>(secretKey), sizeof secretKey) };
}

QString publicKeyBase64(int number)
{
    return QString::fromLatin1(keyPair(number).publicKey.toBase64());
}

// Makes a detached signature, the raw signature bytes without the message. What the bytes stand
// for is up to the caller, who has to add the context first.
QByteArray signatureBy(int number, const QByteArray &message)
{
    unsigned char signature[crypto_sign_BYTES];
    // The temporary KeyPair lives until the end of this full expression, so the pointer into its
    // secret key holds for the call. Taking that pointer in a statement of its own would leave it
    // dangling.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
        size_t(message.size()), reinterpret_cast<const unsigned char *>(keyPair(number).secretKey.constData()));
    return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature);
}

// Writes the role as given, without checking that the threshold fits the keys or that the keys
// differ, since some tests need roles a reader must refuse.
QJsonObject role(const QList<int> &keys, int threshold)
{
    QJsonArray keyArray;
    for (const int key : keys)
        keyArray.append(publicKeyBase64(key));
    return { { QStringLiteral("threshold"), threshold }, { QStringLiteral("keys"), keyArray } };
}

// The refusal text expected in onlyTheNewestListMustNotHaveExpired spells out this moment and the
// one 30 days earlier, 2 May 2027, 12:00 UTC. Change them together.
const QDateTime kNow = QDateTime(QDate(2027, 6, 1), QTime(12, 0), Qt::UTC);

// The base of the lists in these tests: well formed as long as the root keys and threshold fit
// each other, with one release key and one timestamp key. Tests of malformed lists start from it
// and change one thing.
QJsonObject listJson(
    qint64 version, const QList<int> &rootKeys, int rootThreshold, const QDateTime &expires = kNow.addDays(365))
{
    // kNow is in UTC and addDays keeps that, so the ISO text ends in Z, as in
    // 2027-06-01T12:00:00Z. The reader refuses an expiry with an offset, so a local time passed
    // here would not do.
    return { { QStringLiteral("type"), QStringLiteral("solvane-key-list") }, { QStringLiteral("version"), version },
        { QStringLiteral("expires"), expires.toString(Qt::ISODate) },
        { QStringLiteral("root"), role(rootKeys, rootThreshold) },
        { QStringLiteral("release"), role({ kReleaseKey }, 1) },
        { QStringLiteral("timestamp"), role({ kTimestampKey }, 1) } };
}

// What a signature is made over: a key list's message, a feed's, or the bare bytes as a file's.
enum class Context { KeyList, Feed, None };

// The signed list travels as base64 text inside the outer JSON, so the exact bytes that were
// signed come back out, whatever the outer document's formatting. The signatures are taken as they
// are, which lets a test pass malformed entries.
QByteArray envelope(const QByteArray &signedBytes, const QJsonArray &signatures)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("signed"), QString::fromLatin1(signedBytes.toBase64()) },
                             { QStringLiteral("signatures"), signatures } })
        .toJson(QJsonDocument::Compact);
}

// Signs with the given keys in the given order, repeats included, and does not compare them with
// the list's root role. That is how tests get documents with too few, foreign or doubled
// signatures.
QByteArray signedDocument(const QByteArray &signedBytes, const QList<int> &signers, Context context = Context::KeyList)
{
    // The signature covers the message of the chosen context, while the envelope holds the plain
    // bytes. A reader therefore has to rebuild the key list message itself, and signatures made
    // for another context will not match it.
    const QByteArray message = context == Context::KeyList ? keyListSignedMessage(signedBytes)
        : context == Context::Feed                         ? feedSignedMessage(signedBytes)
                                                           : signedBytes;
    QJsonArray signatures;
    for (const int signer : signers)
        signatures.append(QJsonObject { { QStringLiteral("key"), publicKeyBase64(signer) },
            { QStringLiteral("signature"), QString::fromLatin1(signatureBy(signer, message).toBase64()) } });
    return envelope(signedBytes, signatures);
}

// Serialises the list once and passes those bytes on, so the bytes signed and the bytes in the
// envelope are the same.
QByteArray signedDocument(const QJsonObject &list, const QList<int> &signers, Context context = Context::KeyList)
{
    return signedDocument(QJsonDocument(list).toJson(QJsonDocument::Compact), signers, context);
}

// Signs with all the root keys, so the list meets its own threshold whenever that threshold is
// possible at all; readTrustedKeyList refuses a list that its own root has not signed.
KeyList trustedList(qint64 version, const QList<int> &rootKeys, int rootThreshold)
{
    return readTrustedKeyList(signedDocument(listJson(version, rootKeys, rootThreshold), rootKeys));
}

// The message of the UpdateException `action` throws; empty when it throws none.
QString refusal(const std::function<void()> &action)
{
    // Other exception types are not caught here, so they reach Qt Test as failures and are not
    // taken for a refusal. An UpdateException with an empty message would look like success to the
    // callers.
    try {
        action();
    } catch (const UpdateException &error) {
        return error.message();
    }
    return {};
}

// A chain of lists 1..count, list v's root the single key v - 1, each signed by its predecessor's
// root and its own: every list a rotation to a new root key.
QList<QByteArray> rotatingChain(int count, const QList<QDateTime> &expiries = {})
{
    QList<QByteArray> documents;
    // Version 3, for example, has root key 2 and is signed by keys 1 and 2. Version 1 has no
    // predecessor, so key 0 signs it alone.
    for (int version = 1; version <= count; ++version) {
        // expiries[0] belongs to version 1. Versions past the end of the list get an expiry a year
        // ahead, so callers who don't care about expiry pass nothing.
        const QDateTime expires = version <= expiries.size() ? expiries[version - 1] : kNow.addDays(365);
        const QList<int> signers = version == 1 ? QList<int> { 0 } : QList<int> { version - 2, version - 1 };
        documents.append(signedDocument(listJson(version, { version - 1 }, 1, expires), signers));
    }
    return documents;
}

// Serves documents[v - 1] for version v, and records what was asked.
KeyListSource sourceOf(const QList<QByteArray> &documents, QList<qint64> *asked = nullptr)
{
    // The documents are captured by value, so the source may outlive the list it was made from.
    // asked is a plain pointer, and its target has to live as long as the source is used.
    return [documents, asked](qint64 version) -> std::optional<QByteArray> {
        // Recorded before the range check, so the request that finds nothing and ends a walk is in
        // the record too.
        if (asked)
            asked->append(version);
        if (version < 1 || version > documents.size())
            return std::nullopt;
        return documents[version - 1];
    };
}

// Works on a copy taken by value, so one valid object can serve as the base for many rows without
// a change leaking from one into the next.
QJsonObject changed(QJsonObject object, const std::function<void(QJsonObject &)> &change)
{
    change(object);
    return object;
}

QJsonObject withRoleMember(QJsonObject list, const QString &roleName, const QString &member, const QJsonValue &value)
{
    // toObject gives a copy, so the changed role has to be inserted back below or the change would
    // be lost. Inserting a member the role does not have adds it, which the row for unknown role
    // members relies on.
    QJsonObject roleObject = list.value(roleName).toObject();
    roleObject.insert(member, value);
    list.insert(roleName, roleObject);
    return list;
}

} // namespace

void KeyListTest::initTestCase()
{
    // sodium_init returns 0 the first time, 1 when the library is already initialised and -1 on
    // failure, so both 0 and 1 are fine. Qt Test calls this slot before the others, and a failure
    // here keeps them from running.
    QVERIFY(sodium_init() >= 0);
}

// Each row offers one candidate list to an installation and says who signed it. The candidate
// needs enough signatures from the trusted root and enough from the root it names itself, and its
// version must be the next one.
void KeyListTest::rotationIsFollowedOnlyWhenBothRootsSign_data()
{
    // The trusted list is version 3.
    QTest::addColumn<QList<int>>("trustedRoot");
    QTest::addColumn<int>("trustedThreshold");
    QTest::addColumn<qint64>("candidateVersion");
    QTest::addColumn<QList<int>>("candidateRoot");
    QTest::addColumn<int>("candidateThreshold");
    QTest::addColumn<QList<int>>("signers");
    QTest::addColumn<QString>("refusal"); // a part of the message; empty when the list is followed

    // The %1 is the threshold of the role that fell short, so a row checks both which root was not
    // satisfied and how many signatures it asked for.
    const QString notByTrusted = QStringLiteral("not signed by %1 of the root keys this installation trusts");
    const QString notByItsOwn = QStringLiteral("not signed by %1 of the root keys it names itself");
    const QString outOfOrder = QStringLiteral("lists are followed one version at a time");
    QTest::newRow("1 of 1, same key") << QList<int> { 0 } << 1 << qint64(4) << QList<int> { 0 } << 1 << QList<int> { 0 }
                                      << QString();
    QTest::newRow("1 of 1 rotated to a new key")
        << QList<int> { 0 } << 1 << qint64(4) << QList<int> { 1 } << 1 << QList<int> { 0, 1 } << QString();
    QTest::newRow("signed by the new root only")
        << QList<int> { 0 } << 1 << qint64(4) << QList<int> { 1 } << 1 << QList<int> { 1 } << notByTrusted.arg(1);
    QTest::newRow("signed by the old root only")
        << QList<int> { 0 } << 1 << qint64(4) << QList<int> { 1 } << 1 << QList<int> { 0 } << notByItsOwn.arg(1);
    // Key 0 is enough for the trusted root, 1 of 1, but the candidate asks for two of its own
    // keys, so the second check is the one that fails.
    QTest::newRow("threshold 1 to 2, one signature")
        << QList<int> { 0 } << 1 << qint64(4) << QList<int> { 0, 1 } << 2 << QList<int> { 0 } << notByItsOwn.arg(2);
    QTest::newRow("threshold 1 to 2, two signatures")
        << QList<int> { 0 } << 1 << qint64(4) << QList<int> { 0, 1 } << 2 << QList<int> { 0, 1 } << QString();
    // Key 1 satisfies the candidate's lower threshold of 1, but the trusted list still asks for
    // two. A list cannot lower the bar for its own acceptance.
    QTest::newRow("2 of 3 trusted, one of them signed")
        << QList<int> { 0, 1, 2 } << 2 << qint64(4) << QList<int> { 0, 1, 2 } << 1 << QList<int> { 1 }
        << notByTrusted.arg(2);
    // Keys 2 and 0 make up the trusted root's two signatures and key 3 the new root's one. The
    // signers are out of order on purpose: the position of a signature in the document does not
    // matter.
    QTest::newRow("2 of 3 trusted, two of them signed")
        << QList<int> { 0, 1, 2 } << 2 << qint64(4) << QList<int> { 3 } << 1 << QList<int> { 2, 0, 3 } << QString();
    // Signatures are counted by distinct key, so two from key 0 make one of the two needed. Both
    // roots fall short here, and the expected text is that of the trusted root, which has to be
    // checked first.
    QTest::newRow("one key's signature twice counts once")
        << QList<int> { 0, 1 } << 2 << qint64(4) << QList<int> { 0, 1 } << 2 << QList<int> { 0, 0 }
        << notByTrusted.arg(2);
    // Signatures by keys outside the root role neither count nor spoil the document; key 0's
    // signature, last in the list, still satisfies both roots.
    QTest::newRow("a key of no root role is passed over")
        << QList<int> { 0 } << 1 << qint64(4) << QList<int> { 0 } << 1 << QList<int> { kReleaseKey, 7, 0 } << QString();
    QTest::newRow("the release key cannot sign for the root") << QList<int> { 0 } << 1 << qint64(4) << QList<int> { 0 }
                                                              << 1 << QList<int> { kReleaseKey } << notByTrusted.arg(1);
    // In this row and the next two the signature is good for both roots, so the version alone
    // causes the refusal.
    QTest::newRow("a skipped version") << QList<int> { 0 } << 1 << qint64(5) << QList<int> { 0 } << 1
                                       << QList<int> { 0 } << outOfOrder;
    QTest::newRow("the same version again")
        << QList<int> { 0 } << 1 << qint64(3) << QList<int> { 0 } << 1 << QList<int> { 0 } << outOfOrder;
    QTest::newRow("an older version") << QList<int> { 0 } << 1 << qint64(2) << QList<int> { 0 } << 1 << QList<int> { 0 }
                                      << outOfOrder;
}

void KeyListTest::rotationIsFollowedOnlyWhenBothRootsSign()
{
    QFETCH(QList<int>, trustedRoot);
    QFETCH(int, trustedThreshold);
    QFETCH(qint64, candidateVersion);
    QFETCH(QList<int>, candidateRoot);
    QFETCH(int, candidateThreshold);
    QFETCH(QList<int>, signers);
    QFETCH(QString, refusal);

    const KeyList trusted = trustedList(3, trustedRoot, trustedThreshold);
    const QByteArray candidate = signedDocument(listJson(candidateVersion, candidateRoot, candidateThreshold), signers);
    KeyList next;
    // The leading colons are needed: QFETCH has declared a local string named refusal, which hides
    // the helper function.
    const QString message = ::refusal([&] { next = nextTrustedKeyList(trusted, candidate); });
    if (refusal.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(next.version, candidateVersion);
        QCOMPARE(next.root.threshold, qsizetype(candidateThreshold));
        // The followed list keeps the document byte for byte as it was served, signatures
        // included, so that the caller can store it and read it back later.
        QCOMPARE(next.document, candidate);
    } else {
        QVERIFY2(message.contains(refusal), qPrintable(message));
        // The message names the version being sought, the trusted 3 plus 1, and not the one found
        // in the candidate. So it says version 4 even in the rows where the candidate is version
        // 2, 3 or 5.
        QVERIFY2(message.contains(QLatin1String("version 4")), qPrintable(message));
    }
}

// The same key signs the same list in all three rows; they differ just in the message the
// signature covers.
void KeyListTest::onlyKeyListSignaturesCount_data()
{
    QTest::addColumn<Context>("context");
    QTest::addColumn<bool>("followed");
    QTest::newRow("over the key list's context") << Context::KeyList << true;
    QTest::newRow("over the feed's context") << Context::Feed << false;
    QTest::newRow("over the bare bytes, as a file's") << Context::None << false;
}

void KeyListTest::onlyKeyListSignaturesCount()
{
    QFETCH(Context, context);
    QFETCH(bool, followed);
    const KeyList trusted = trustedList(1, { 0 }, 1);
    const QByteArray candidate = signedDocument(listJson(2, { 0 }, 1), { 0 }, context);
    const QString message = refusal([&] { nextTrustedKeyList(trusted, candidate); });
    // A refused row accepts whatever message came, since the point is that a signature made for a
    // feed or a file cannot be carried over to a key list.
    QVERIFY2(message.isEmpty() == followed, qPrintable(message));
}

void KeyListTest::malformedSignatureEntriesNeverCount()
{
    // A 2-of-2 root: key 0 signs properly; key 1's entries are all malformed and never make up the
    // second signature, nor stop the document from being read.
    const KeyList trusted = trustedList(1, { 0, 1 }, 2);
    // Kept in a variable because the signatures and both envelopes below have to use the same
    // bytes.
    const QByteArray signedBytes = QJsonDocument(listJson(2, { 0, 1 }, 2)).toJson(QJsonDocument::Compact);
    const QByteArray message = keyListSignedMessage(signedBytes);
    const QString goodSignature = QString::fromLatin1(signatureBy(0, message).toBase64());
    const QString keyOne = publicKeyBase64(1);
    // After key 0's good entry come a string and a number in place of objects, then for key 1 a
    // signature that is not base64, one that is a number, and one of the right length, 64 bytes,
    // that does not verify. The last two carry key 0's good signature under a shortened key and
    // under no key at all.
    const QJsonArray malformed { QJsonObject { { QStringLiteral("key"), publicKeyBase64(0) },
                                     { QStringLiteral("signature"), goodSignature } },
        QStringLiteral("not an entry"), 42,
        QJsonObject { { QStringLiteral("key"), keyOne }, { QStringLiteral("signature"), QStringLiteral("@@@") } },
        QJsonObject { { QStringLiteral("key"), keyOne }, { QStringLiteral("signature"), 7 } },
        QJsonObject { { QStringLiteral("key"), keyOne },
            { QStringLiteral("signature"), QString::fromLatin1(QByteArray(64, '\0').toBase64()) } },
        QJsonObject { { QStringLiteral("key"), keyOne.left(20) }, { QStringLiteral("signature"), goodSignature } },
        QJsonObject { { QStringLiteral("signature"), goodSignature } } };
    // The text asks for 2 signatures and not for a well-formed document, which shows that the bad
    // entries were passed over and the count stopped at one.
    const QString message1 = refusal([&] { nextTrustedKeyList(trusted, envelope(signedBytes, malformed)); });
    QVERIFY2(message1.contains(QLatin1String("not signed by 2 of the root keys")), qPrintable(message1));

    // Key 1's proper signature comes after its malformed ones, so an earlier bad entry must not
    // rule the key out. The list is now followed, which also shows that nothing else in the
    // document stood in the way.
    QJsonArray completed = malformed;
    completed.append(QJsonObject { { QStringLiteral("key"), keyOne },
        { QStringLiteral("signature"), QString::fromLatin1(signatureBy(1, message).toBase64()) } });
    QCOMPARE(nextTrustedKeyList(trusted, envelope(signedBytes, completed)).version, qint64(2));
}

// Walks from version 1 to version 4 through three rotations. Key 0, the root of the starting list,
// did not sign version 3 or 4, so the walk cannot jump ahead and has to take each list in turn.
void KeyListTest::anInstallationBehindCatchesUpInOneWalk()
{
    const QList<QByteArray> chain = rotatingChain(4);
    QList<qint64> asked;
    const KeyList newest = newestTrustedKeyList(readTrustedKeyList(chain[0]), sourceOf(chain, &asked), kNow);
    QCOMPARE(newest.version, qint64(4));
    QCOMPARE(newest.document, chain[3]);
    // publicKeys holds raw key bytes, not the base64 text of the document.
    QCOMPARE(newest.root.publicKeys, QList<QByteArray> { keyPair(3).publicKey });
    // The walk starts with the version after the trusted one and finds its end by asking for one
    // more than exists; the source has nothing for 5, which means 4 is the newest.
    QCOMPARE(asked, (QList<qint64> { 2, 3, 4, 5 }));
    // What the caller stores reads back as the same list.
    QCOMPARE(readTrustedKeyList(newest.document).version, qint64(4));
}

// An expired list on the way is still good for passing trust on to the next. Expiry matters for
// the list the walk ends at, even when that is the one it started from.
void KeyListTest::onlyTheNewestListMustNotHaveExpired_data()
{
    QTest::addColumn<QList<QDateTime>>("expiries"); // of the versions published, from 1 up
    QTest::addColumn<qint64>("newest"); // 0 when the walk is refused
    const QDateTime past = kNow.addDays(-30);
    const QDateTime future = kNow.addDays(30);
    QTest::newRow("all valid") << QList<QDateTime> { future, future, future } << qint64(3);
    QTest::newRow("expired on the way, the newest valid") << QList<QDateTime> { past, past, future } << qint64(3);
    QTest::newRow("the newest expired") << QList<QDateTime> { future, future, past } << qint64(0);
    QTest::newRow("the trusted list expired, none newer") << QList<QDateTime> { past } << qint64(0);
}

void KeyListTest::onlyTheNewestListMustNotHaveExpired()
{
    QFETCH(QList<QDateTime>, expiries);
    QFETCH(qint64, newest);
    const QList<QByteArray> chain = rotatingChain(int(expiries.size()), expiries);
    KeyList walked;
    // The versions handed to the callback. The starting list is not among them, as the caller has
    // it already: three published versions give two entries, and a single one gives none.
    QList<qint64> kept;
    const QString message = refusal([&] {
        walked = newestTrustedKeyList(readTrustedKeyList(chain[0]), sourceOf(chain), kNow,
            [&](const KeyList &list) { kept.append(list.version); });
    });
    // Every list followed is handed over as it is, an expired newest one too: the next walk goes on
    // from it rather than walking the same lists again.
    QCOMPARE(kept.size(), expiries.size() - 1);
    if (newest) {
        QCOMPARE(message, QString());
        QCOMPARE(walked.version, newest);
    } else {
        // The expected text gives both moments, kNow and the expiry 30 days before it, because a
        // wrong system clock can cause this refusal as well as an old list.
        QVERIFY2(message.contains(QLatin1String("the system clock says 1 June 2027, 12:00 UTC; the key list is valid "
                                                "until 2 May 2027, 12:00 UTC")),
            qPrintable(message));
    }
}

void KeyListTest::theWalkRefusesAListOutOfOrder_data()
{
    QTest::addColumn<qint64>("servedForThree"); // the version served when version 3 is asked for
    QTest::newRow("version 2 again") << qint64(2);
    QTest::newRow("version 4, skipping 3") << qint64(4);
}

void KeyListTest::theWalkRefusesAListOutOfOrder()
{
    QFETCH(qint64, servedForThree);
    // One root key throughout, so that only the order is wrong.
    QList<QByteArray> documents;
    // All four versions are made, so that version 4 is a real, properly signed list when it is
    // served in place of 3.
    for (qint64 version = 1; version <= 4; ++version)
        documents.append(signedDocument(listJson(version, { 0 }, 1), { 0 }));
    const KeyListSource source = [&](qint64 version) -> std::optional<QByteArray> {
        if (version > 4)
            return std::nullopt;
        // Versions start at 1 and the list at 0, hence the minus 1. Asked for 3, the source gives
        // documents[1] in the first row, version 2 again, and documents[3] in the second, version
        // 4.
        return documents[(version == 3 ? servedForThree : version) - 1];
    };
    QList<qint64> kept;
    const QString message = refusal([&] {
        newestTrustedKeyList(
            readTrustedKeyList(documents[0]), source, kNow, [&](const KeyList &list) { kept.append(list.version); });
    });
    // The message names the version that was asked for, 3, whatever the served document says of
    // itself, and the reason follows in the same text.
    QVERIFY2(message.contains(QLatin1String("could not be updated to version 3")), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("one version at a time")), qPrintable(message));
    // Version 2 was followed before the refusal: the caller keeps it, and starts from it next time.
    QCOMPARE(kept, QList<qint64> { 2 });
}

void KeyListTest::theWalkStopsAtItsBound()
{
    // Two versions more than one walk can reach: with a bound of N steps the first walk ends at
    // version 1 + N, while the chain goes on to N + 3.
    const QList<QByteArray> chain = rotatingChain(int(kMostKeyListSteps) + 3);
    QList<qint64> asked;
    const KeyList stopped = newestTrustedKeyList(readTrustedKeyList(chain[0]), sourceOf(chain, &asked), kNow);
    QCOMPARE(stopped.version, 1 + kMostKeyListSteps);
    // Exactly as many requests as steps, from version 2 to 1 + N: at its bound the walk does not
    // ask whether there is more. It returns the list it reached and does not throw, so the caller
    // still gets ahead.
    QCOMPARE(qint64(asked.size()), kMostKeyListSteps);
    QCOMPARE(asked.last(), 1 + kMostKeyListSteps);
    // The next walk goes on from the list the first one stopped at.
    QCOMPARE(newestTrustedKeyList(stopped, sourceOf(chain), kNow).version, kMostKeyListSteps + 3);
}

// The rows start from one valid document and spoil it in one place, from the envelope through the
// list to its roles, and each names the words by which the refusal is recognised.
void KeyListTest::malformedDocumentsAreRefused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("refusal"); // a part of the message

    const QJsonObject valid = listJson(1, { 0 }, 1);
    // Signs again after the change, so the signature fits the changed list and the content is what
    // is wrong.
    const auto withList = [&](const std::function<void(QJsonObject &)> &change) {
        return signedDocument(changed(valid, change), { 0 });
    };
    const auto withRole = [&](const QString &roleName, const QString &member, const QJsonValue &value) {
        return signedDocument(withRoleMember(valid, roleName, member, value), { 0 });
    };
    const QByteArray signedBytes = QJsonDocument(valid).toJson(QJsonDocument::Compact);
    const QByteArray document = signedDocument(valid, { 0 });
    // Changes the envelope after signing. The signature entries stay as they were unless the row
    // itself replaces them.
    const auto withEnvelope = [&](const std::function<void(QJsonObject &)> &change) {
        return QJsonDocument(changed(QJsonDocument::fromJson(document).object(), change))
            .toJson(QJsonDocument::Compact);
    };
    const QString positiveVersion = QStringLiteral("its version is not a whole number from 1 up");
    const QString utcExpiry = QStringLiteral("its expiry is not a date and time in UTC");
    const QString thresholdRange = QStringLiteral("the threshold of its root role is not a whole number from 1");
    const QString unusable = QStringLiteral("lists a key that cannot check signatures");

    QTest::newRow("not JSON") << QByteArray("{\"signed\": ") << QStringLiteral("it is not JSON");
    QTest::newRow("a JSON array") << QByteArray("[]") << QStringLiteral("it is not a JSON object");
    // Trailing spaces are allowed in JSON, so the size is the one thing wrong here. The text
    // spells out the limit as a number and has to follow kLargestKeyListDocument if that changes.
    QTest::newRow("larger than a key list may be")
        << document + QByteArray(kLargestKeyListDocument, ' ') << QStringLiteral("more than the 65536 it may be");
    // The asterisk is outside the base64 alphabet. A lenient decoder that skips such characters
    // would let this text through, so decoding has to be strict.
    QTest::newRow("signed list not base64")
        << withEnvelope([](QJsonObject &o) { o[QStringLiteral("signed")] = QStringLiteral("e30*"); })
        << QStringLiteral("what it signs is missing or not base64");
    QTest::newRow("signed list a number") << withEnvelope([](QJsonObject &o) { o[QStringLiteral("signed")] = 12; })
                                          << QStringLiteral("what it signs is missing or not base64");
    QTest::newRow("signed list missing") << withEnvelope([](QJsonObject &o) { o.remove(QStringLiteral("signed")); })
                                         << QStringLiteral("what it signs is missing or not base64");
    QTest::newRow("signatures not a list")
        << withEnvelope([](QJsonObject &o) { o[QStringLiteral("signatures")] = QStringLiteral("none"); })
        << QStringLiteral("it has no list of signatures");
    QTest::newRow("more signatures than allowed") << withEnvelope([](QJsonObject &o) {
        QJsonArray many;
        // Counting up to and including the limit gives one entry too many, 33 for a limit of 32.
        // All are copies of one signature, so the limit is on entries and not on distinct keys.
        for (qsizetype at = 0; at <= kMostKeyListSignatures; ++at)
            many.append(o[QStringLiteral("signatures")].toArray().first());
        o[QStringLiteral("signatures")] = many;
    }) << QStringLiteral("more than the 32 it may have");
    // Unknown members are refused, not ignored, at every level: here in the envelope, further down
    // in the list (snapshot) and in a role (paths). Adding a member to the format means older
    // readers refuse the document.
    QTest::newRow("a member the document does not have")
        << withEnvelope([](QJsonObject &o) { o[QStringLiteral("keyid")] = 1; })
        << QStringLiteral("it has the member \"keyid\"");
    // The envelope is well formed and the signature matches; the fault is inside the signed bytes,
    // which are JSON cut off after a member's name.
    QTest::newRow("signed list not JSON")
        << signedDocument(QByteArray("{\"type\":"), { 0 }) << QStringLiteral("the list it signs is not a JSON object");
    QTest::newRow("another type") << withList([](QJsonObject &l) {
        l[QStringLiteral("type")] = QStringLiteral("solvane-feed");
    }) << QStringLiteral("it is not of the type solvane-key-list");
    QTest::newRow("a member the list does not have")
        << withList([](QJsonObject &l) { l[QStringLiteral("snapshot")] = QJsonObject(); })
        << QStringLiteral("the list has the member \"snapshot\"");
    QTest::newRow("version 0") << withList([](QJsonObject &l) { l[QStringLiteral("version")] = 0; }) << positiveVersion;
    QTest::newRow("version -1") << withList([](QJsonObject &l) { l[QStringLiteral("version")] = -1; })
                                << positiveVersion;
    QTest::newRow("version 1.5") << withList([](QJsonObject &l) { l[QStringLiteral("version")] = 1.5; })
                                 << positiveVersion;
    QTest::newRow("version as text") << withList([](QJsonObject &l) {
        l[QStringLiteral("version")] = QStringLiteral("1");
    }) << positiveVersion;
    // A whole number, but JSON numbers are held as doubles, which are exact for every integer just
    // up to 2^53, about 9.007e15. Beyond that two neighbouring versions could read as the same
    // one.
    QTest::newRow("version beyond exact integers")
        << withList([](QJsonObject &l) { l[QStringLiteral("version")] = 1e17; }) << positiveVersion;
    QTest::newRow("version missing") << withList([](QJsonObject &l) { l.remove(QStringLiteral("version")); })
                                     << positiveVersion;
    // A valid moment, 23:00 UTC on 15 December, but the format asks for UTC and the reader does
    // not convert.
    QTest::newRow("expiry with an offset")
        << withList([](QJsonObject &l) { l[QStringLiteral("expires")] = QStringLiteral("2027-12-16T00:00:00+01:00"); })
        << utcExpiry;
    QTest::newRow("expiry a date only") << withList([](QJsonObject &l) {
        l[QStringLiteral("expires")] = QStringLiteral("2027-12-16");
    }) << utcExpiry;
    QTest::newRow("expiry on a day that does not exist")
        << withList([](QJsonObject &l) { l[QStringLiteral("expires")] = QStringLiteral("2027-02-30T00:00:00Z"); })
        << utcExpiry;
    QTest::newRow("expiry as a number") << withList([](QJsonObject &l) { l[QStringLiteral("expires")] = 1; })
                                        << utcExpiry;
    QTest::newRow("no timestamp role") << withList([](QJsonObject &l) { l.remove(QStringLiteral("timestamp")); })
                                       << QStringLiteral("it has no timestamp role");
    QTest::newRow("root keys not a list")
        << withRole(QStringLiteral("root"), QStringLiteral("keys"), 1) << QStringLiteral("its root role lists no keys");
    QTest::newRow("root keys empty") << withRole(QStringLiteral("root"), QStringLiteral("keys"), QJsonArray())
                                     << QStringLiteral("its root role lists no keys");
    QTest::newRow("a key not a string") << withRole(QStringLiteral("release"), QStringLiteral("keys"), QJsonArray { 5 })
                                        << QStringLiteral("its release role lists a key that is not a string");
    QTest::newRow("a key not base64") << withRole(
        QStringLiteral("release"), QStringLiteral("keys"), QJsonArray { QStringLiteral("not*base64") })
                                      << unusable;
    // Proper base64 of 16 bytes, where an Ed25519 public key has 32.
    QTest::newRow("a key of the wrong length") << withRole(QStringLiteral("release"), QStringLiteral("keys"),
        QJsonArray { QString::fromLatin1(QByteArray(16, 'k').toBase64()) })
                                               << unusable;
    // A one followed by 31 zeros is the encoding of the curve's neutral element. It has the right
    // length, so a check of length alone would accept a key that gives signatures no meaning.
    QTest::newRow("a key of small order") << withRole(QStringLiteral("release"), QStringLiteral("keys"),
        QJsonArray { QString::fromLatin1((QByteArray(1, '\1') + QByteArray(31, '\0')).toBase64()) })
                                          << unusable;
    // Refused when the list is read, although counting by distinct key would already keep such a
    // key from counting twice.
    QTest::newRow("a key twice in a role") << withRole(QStringLiteral("release"), QStringLiteral("keys"),
        QJsonArray { publicKeyBase64(kReleaseKey), publicKeyBase64(kReleaseKey) })
                                           << QStringLiteral("its release role lists the key");
    // The list's release role still names this key, so it now stands in two roles. Roles must not
    // share keys, or one stolen key could act in both.
    QTest::newRow("a key in two roles") << withRole(
        QStringLiteral("timestamp"), QStringLiteral("keys"), QJsonArray { publicKeyBase64(kReleaseKey) })
                                        << QStringLiteral("is listed in more than one role");
    QTest::newRow("a root key as timestamp key") << withRole(QStringLiteral("timestamp"), QStringLiteral("keys"),
        QJsonArray { publicKeyBase64(0) }) << QStringLiteral("is listed in more than one role");
    QJsonArray tooMany;
    // Makes keys 0 to 16, which is 17 for a limit of 16. They differ from one another and from the
    // release and timestamp keys, so neither rule on repeated keys can be what refuses the list.
    for (int key = 0; key <= kMostKeysPerRole; ++key)
        tooMany.append(publicKeyBase64(key));
    QTest::newRow("more keys than a role may have") << withRole(QStringLiteral("root"), QStringLiteral("keys"), tooMany)
                                                    << QStringLiteral("more than the 16 a role may have");
    QTest::newRow("threshold 0") << withRole(QStringLiteral("root"), QStringLiteral("threshold"), 0) << thresholdRange;
    // The root role has one key, so two signatures could not be reached. The range runs from 1 to
    // the number of keys.
    QTest::newRow("threshold above the keys")
        << withRole(QStringLiteral("root"), QStringLiteral("threshold"), 2) << thresholdRange;
    QTest::newRow("threshold 0.5") << withRole(QStringLiteral("root"), QStringLiteral("threshold"), 0.5)
                                   << thresholdRange;
    QTest::newRow("threshold as text") << withRole(QStringLiteral("root"), QStringLiteral("threshold"),
        QStringLiteral("1")) << thresholdRange;
    QTest::newRow("a member a role does not have") << withRole(QStringLiteral("root"), QStringLiteral("paths"),
        QJsonArray()) << QStringLiteral("its root role has the member \"paths\"");
}

void KeyListTest::malformedDocumentsAreRefused()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, refusal);
    const QString message = ::refusal([&] { readKeyListDocument(document); });
    // All refusals from reading share this beginning; the row's own text then tells which rule was
    // broken, so a row cannot pass because of some other fault.
    QVERIFY2(message.startsWith(QLatin1String("The publisher's key list could not be read: ")), qPrintable(message));
    QVERIFY2(message.contains(refusal), qPrintable(message));
}

void KeyListTest::truncatedDocumentsAreRefused_data()
{
    QTest::addColumn<bool>("cutTheSignedList"); // else the document
    QTest::newRow("the document cut short") << false;
    QTest::newRow("the signed list cut short") << true;
}

// Tries every length from empty to one byte short, for the whole document or for the signed list
// inside an intact envelope.
void KeyListTest::truncatedDocumentsAreRefused()
{
    QFETCH(bool, cutTheSignedList);
    // Compact JSON ends with its closing brace and no line break, so losing a single byte already
    // makes it incomplete. Indented output ends in a newline, and the longest cut would then still
    // be valid.
    const QByteArray signedBytes = QJsonDocument(listJson(1, { 0 }, 1)).toJson(QJsonDocument::Compact);
    const QByteArray whole = cutTheSignedList ? signedBytes : signedDocument(signedBytes, { 0 });
    for (qsizetype length = 0; length < whole.size(); ++length) {
        // The signed list is cut first and signed afterwards, so the signature matches the
        // shortened bytes and the refusal has to come from reading the list.
        const QByteArray document = cutTheSignedList ? signedDocument(whole.first(length), { 0 }) : whole.first(length);
        const QString message = refusal([&] { readTrustedKeyList(document); });
        // The loop stands in for data rows, so the failure text has to give the length at which
        // the document was cut.
        QVERIFY2(message.startsWith(QLatin1String("The publisher's key list could not be read: ")),
            qPrintable(QStringLiteral("cut at %1: %2").arg(length).arg(message)));
    }
}

void KeyListTest::aKeptListMustBeSignedByItsOwnRoot_data()
{
    QTest::addColumn<QList<int>>("signers");
    QTest::addColumn<bool>("kept");
    QTest::newRow("signed by its root") << QList<int> { 0 } << true;
    QTest::newRow("signed by its release key") << QList<int> { kReleaseKey } << false;
    QTest::newRow("signed by another key") << QList<int> { 9 } << false;
    QTest::newRow("not signed") << QList<int> {} << false;
}

// A stored list has no predecessor to vouch for it, so reading it back checks it against the root
// role it names itself. Being listed in the document is not enough: the release key is listed too,
// and its signature does not do.
void KeyListTest::aKeptListMustBeSignedByItsOwnRoot()
{
    QFETCH(QList<int>, signers);
    QFETCH(bool, kept);
    const QByteArray document = signedDocument(listJson(1, { 0 }, 1), signers);
    const QString message = refusal([&] { readTrustedKeyList(document); });
    QVERIFY2(message.isEmpty() == kept, qPrintable(message));
    if (!kept)
        QVERIFY2(message.contains(QLatin1String("not signed by its own root keys")), qPrintable(message));
}

// Rows give the signers of one feed message and what each role should say to the same set of
// signatures.
void KeyListTest::eachRoleIsSatisfiedOnlyByItsOwnKeys_data()
{
    // The release role is 2 of 2 here; the timestamp and root roles 1 of 1.
    QTest::addColumn<QList<int>>("signers");
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("timestamp");
    QTest::newRow("both release keys") << QList<int> { kReleaseKey, kSecondReleaseKey } << true << false;
    QTest::newRow("one release key") << QList<int> { kReleaseKey } << false << false;
    // Two signatures by one key count as one, as they do for the root.
    QTest::newRow("one release key twice") << QList<int> { kReleaseKey, kReleaseKey } << false << false;
    QTest::newRow("the timestamp key") << QList<int> { kTimestampKey } << false << true;
    // Each role counts its own keys: the release role has one of its two, while the timestamp role
    // has all it needs.
    QTest::newRow("a release key and the timestamp key") << QList<int> { kReleaseKey, kTimestampKey } << false << true;
    QTest::newRow("the root key") << QList<int> { 0 } << false << false;
    QTest::newRow("everyone") << QList<int> { 0, kReleaseKey, kTimestampKey, kSecondReleaseKey } << true << true;
}

void KeyListTest::eachRoleIsSatisfiedOnlyByItsOwnKeys()
{
    QFETCH(QList<int>, signers);
    QFETCH(bool, release);
    QFETCH(bool, timestamp);
    // The inner call replaces the release role's keys and the outer one raises its threshold. From
    // role just the key array is taken here, so the 2 passed to it has no effect and the outer
    // call is what sets the threshold.
    const QJsonObject json
        = withRoleMember(withRoleMember(listJson(1, { 0 }, 1), QStringLiteral("release"), QStringLiteral("keys"),
                             role({ kReleaseKey, kSecondReleaseKey }, 2).value(QStringLiteral("keys"))),
            QStringLiteral("release"), QStringLiteral("threshold"), 2);
    const KeyList list = readTrustedKeyList(signedDocument(json, { 0 }));
    // The signatures are made over the feed's message with its context and not over the bare feed
    // text, and the same prepared message is handed to the list's checks below.
    const QByteArray message = feedSignedMessage("<rss/>");
    QList<KeySignature> signatures;
    for (const int signer : signers)
        signatures.append({ keyPair(signer).publicKey.toBase64(), signatureBy(signer, message).toBase64() });
    QCOMPARE(list.releaseSigned(message, signatures), release);
    QCOMPARE(list.timestampSigned(message, signatures), timestamp);
    // The same signatures over another message satisfy nothing.
    QVERIFY(!list.releaseSigned(feedSignedMessage("<rss></rss>"), signatures));
    // The timestamp role is asked as well, so a set of signatures that satisfied it above cannot
    // be moved to a different feed.
    QVERIFY(!list.timestampSigned(feedSignedMessage("<rss></rss>"), signatures));
    // A list never read satisfies nothing.
    QVERIFY(!KeyList().releaseSigned(message, signatures));
    QVERIFY(!KeyList().timestampSigned(message, signatures));
}

void KeyListTest::aRootKeyNeverSignsInAnOnlineRole_data()
{
    // List 1's root is key 0, list 2's key 1 (a rotation); list 3 has root key 2 and the release
    // and timestamp keys of each row, signed by keys 1 and 2.
    QTest::addColumn<QList<int>>("release");
    QTest::addColumn<QList<int>>("timestamp");
    QTest::addColumn<QString>("refusal"); // empty: list 3 is followed

    // The message names the key and the online role it was given, so a row pins down both and not
    // just the fact of a refusal.
    const QString wasRoot = QStringLiteral("names the key %1 as a %2 key, which was a root key");
    QTest::newRow("new online keys") << QList<int> { kSecondReleaseKey } << QList<int> { kTimestampKey } << QString();
    QTest::newRow("the previous list's root key as the release key")
        << QList<int> { 1 } << QList<int> { kTimestampKey } << wasRoot.arg(publicKeyBase64(1), "release");
    QTest::newRow("the previous list's root key as the timestamp key")
        << QList<int> { kReleaseKey } << QList<int> { 1 } << wasRoot.arg(publicKeyBase64(1), "timestamp");
    // Key 0 was the root of list 1 but no longer of list 2, so comparing with the previous list
    // alone would miss it. It stands beside a proper release key, so every key of a role has to be
    // looked at.
    QTest::newRow("an earlier list's root key beside a release key")
        << QList<int> { kReleaseKey, 0 } << QList<int> { kTimestampKey } << wasRoot.arg(publicKeyBase64(0), "release");
}

// Whoever takes an online host holds its keys; a key that was a root key there would let them sign
// lists of their own keys that installations follow. The walk refuses such a list, whichever list
// on the way had the key as a root key.
void KeyListTest::aRootKeyNeverSignsInAnOnlineRole()
{
    QFETCH(QList<int>, release);
    QFETCH(QList<int>, timestamp);
    QFETCH(QString, refusal);

    const QList<QByteArray> first = rotatingChain(2);
    // List 3 has its own root key, 2, and is signed by keys 1 and 2 below, so its rotation is in
    // order. Keys 0 and 1 are not in its root role either, so the rule on keys shared between
    // roles does not apply and the earlier root role is the one ground for refusal.
    QJsonObject third = listJson(3, { 2 }, 1);
    third.insert(QStringLiteral("release"), role(release, 1));
    third.insert(QStringLiteral("timestamp"), role(timestamp, 1));
    const KeyList trusted = readTrustedKeyList(first[0]);
    KeyList newest;
    const QString message = ::refusal([&] {
        // The walk starts from list 1 and passes through list 2, so it meets both former root keys
        // on the way to list 3.
        newest = newestTrustedKeyList(trusted, sourceOf({ first[0], first[1], signedDocument(third, { 1, 2 }) }), kNow);
    });
    if (refusal.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(newest.version, 3);
    } else {
        QVERIFY2(message.contains(refusal), qPrintable(message));
        // The refusal belongs to the step to list 3; lists 1 and 2 were in order.
        QVERIFY2(message.contains(QLatin1String("updated to version 3")), qPrintable(message));
    }
}

// Runs the tests without creating an application object, which they do not need: there is no event
// loop, window or process involved.
QTEST_APPLESS_MAIN(KeyListTest)
#include "tst_keylist.moc"
