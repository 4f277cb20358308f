/*
 * Builds one real Ed25519 signature over a 3 MiB message, damages or replaces parts of it, and
 * requires libsodium's check, the fastest available check and their streamed forms to give the
 * same verdict on each case. The data slots supply the cases: some as functions that alter a
 * freshly signed release, others as base64 keys with the pieces in which a file is stored. The
 * signing key comes from a fixed seed, so separate helpers can derive the same secret without
 * passing it around. Other tests confirm that the system's crypto is really in use, follow
 * restarts and refusal messages, and sort usable keys from unusable ones.
 */
#include "SignatureCheck.h"
#include "StreamingSignatureCheck.h"
#include "SystemEd25519.h"
#include "UpdateException.h"

#include <functional>
#include <QtTest>
#include <sodium.h>

// An Ed25519 check of a release through OpenSSL, and the check hashed as the release arrives,
// refuse exactly what libsodium's refuses: a table of real signatures and of the crafted ones that
// libraries have disagreed on (an S not reduced, points of small order, a key that is not a
// canonical encoding, the identity "key" with S = 0, which holds for every message under the plain
// equation).
class SignatureCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void releasesAreCheckedThroughTheSystemsCheck();
    void releasesAreHashedThroughTheSystemsHashAsTheyArrive();
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name once for
    // each row it made, so the two names must stay in step.
    void bothImplementationsRefuseTheSame_data();
    void bothImplementationsRefuseTheSame();
    void aReleaseIsCheckedAsItArrives_data();
    void aReleaseIsCheckedAsItArrives();
    void unusableKeysAreRefusedWithAReason_data();
    void unusableKeysAreRefusedWithAReason();
};

namespace {

// All three fields hold raw bytes, not base64, and the helpers pass their data to C functions that
// read 64 signature bytes and 32 key bytes without being told a length. A forgery must therefore
// keep those two sizes.
struct Signed
{
    QByteArray message;
    QByteArray signature; // R (32 bytes) then S (32 bytes)
    QByteArray publicKey;
};
using Forgery = std::function<void(Signed &)>;

// Takes ints because a braced list of char would reject values such as 0xee as narrowing where
// char is signed; the cast below keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}

// Encodings of points of small order: the identity (y = 1), y = 1 written as y + p (not
// canonical), and the point (0, -1) of order 2.
const QByteArray kIdentity = bytes({ 1 }) + QByteArray(31, '\0');
// The field prime p is 2^255 - 19, in little-endian bytes ed, thirty times ff, 7f. Adding 1 turns
// the first byte into ee, which names the same y as the identity once reduced modulo p.
const QByteArray kIdentityNotCanonical = bytes({ 0xee }) + QByteArray(30, char(0xff)) + bytes({ 0x7f });
// Here y is -1, that is p - 1, so the first byte is ec.
const QByteArray kOrderTwo = bytes({ 0xec }) + QByteArray(30, char(0xff)) + bytes({ 0x7f });
// The order of the prime-order group, little-endian.
const QByteArray kGroupOrder
    = bytes({ 0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14 })
    + QByteArray(15, '\0') + bytes({ 0x10 });

// Gives the same message, key and signature on each call, since the seed is fixed and Ed25519
// signing draws no random nonce. Rows may thus call it again and still speak of the same key.
Signed signedRelease()
{
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::fill(std::begin(seed), std::end(seed), 7);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, seed);
    Signed release;
    release.message = QByteArray(3 * 1024 * 1024, Qt::Uninitialized);
    // Fills the message with varied, repeatable bytes: each is bits 13 to 20 of the product. For
    // at = 1 the product is 0x9E3779B1, shifted 0x4F1BB, and the byte kept is 0xBB.
    for (qsizetype at = 0; at < release.message.size(); ++at)
        release.message[at] = char((at * 2654435761u) >> 13);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(release.message.constData()),
        size_t(release.message.size()), secretKey);
    release.signature = QByteArray(reinterpret_cast<const char *>(signature), sizeof signature);
    release.publicKey = QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey);
    return release;
}

// A release signed for the publisher's key plus a point of order two (a key of mixed order), with
// a nonce drawn until the challenge is even: then the torsion part drops out of libsodium's
// equation and the signature holds there, though OpenSSL's equation may refuse it.
void signForMixedOrderKey(Signed &release)
{
    // Must be the seed that signedRelease uses, or the key built here would no longer be the
    // publisher's key plus a point.
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::fill(std::begin(seed), std::end(seed), 7);
    unsigned char expanded[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(expanded, seed, sizeof seed);
    // Ed25519 takes the secret scalar from the first half of the seed's SHA-512: the low three
    // bits are cleared, the top bit is cleared and the next one set.
    expanded[0] &= 248;
    expanded[31] &= 127;
    expanded[31] |= 64;
    // The reduction reads 64 bytes, so the 32-byte scalar is padded with zeros at its high,
    // little-endian end.
    unsigned char wide[crypto_core_ed25519_NONREDUCEDSCALARBYTES] = {};
    std::copy(expanded, expanded + 32, wide);
    unsigned char secret[crypto_core_ed25519_SCALARBYTES], key[crypto_core_ed25519_BYTES];
    // The clamped scalar is at least 2^254 and so above the group order. Reducing it leaves its
    // product with the base point unchanged, but the multiplication below must not clamp it again,
    // as that would give another key.
    crypto_core_ed25519_scalar_reduce(secret, wide);
    QVERIFY(crypto_scalarmult_ed25519_base_noclamp(key, secret) == 0);
    unsigned char mixedKey[crypto_core_ed25519_BYTES];
    QVERIFY(
        crypto_core_ed25519_add(mixedKey, key, reinterpret_cast<const unsigned char *>(kOrderTwo.constData())) == 0);
    // Whether the challenge is even depends on R, so a new nonce is drawn until it is, after two
    // tries on average. The signature therefore differs from run to run while the key stays the
    // same.
    for (;;) {
        unsigned char nonce[crypto_core_ed25519_SCALARBYTES], r[crypto_core_ed25519_BYTES];
        crypto_core_ed25519_scalar_random(nonce);
        QVERIFY(crypto_scalarmult_ed25519_base_noclamp(r, nonce) == 0);
        crypto_hash_sha512_state state;
        crypto_hash_sha512_init(&state);
        crypto_hash_sha512_update(&state, r, sizeof r);
        // The mixed key goes into the hash, not the plain one, because a verifier hashes R, the
        // key it was given and the message, in that order.
        crypto_hash_sha512_update(&state, mixedKey, sizeof mixedKey);
        crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char *>(release.message.constData()),
            size_t(release.message.size()));
        unsigned char digest[crypto_hash_sha512_BYTES], challenge[crypto_core_ed25519_SCALARBYTES];
        crypto_hash_sha512_final(&state, digest);
        crypto_core_ed25519_scalar_reduce(challenge, digest);
        // The scalar is little-endian, so bit 0 of its first byte tells odd from even. With T the
        // point of order two, an even challenge h gives hT = 0; an odd one would leave T over in
        // the equation.
        if (challenge[0] & 1)
            continue;
        unsigned char product[crypto_core_ed25519_SCALARBYTES], s[crypto_core_ed25519_SCALARBYTES];
        // S = nonce + challenge * secret, modulo the group order. It is reduced, so a range check
        // on S cannot be what refuses this signature.
        crypto_core_ed25519_scalar_mul(product, challenge, secret);
        crypto_core_ed25519_scalar_add(s, nonce, product);
        release.publicKey = QByteArray(reinterpret_cast<const char *>(mixedKey), sizeof mixedKey);
        release.signature = QByteArray(reinterpret_cast<const char *>(r), sizeof r)
            + QByteArray(reinterpret_cast<const char *>(s), sizeof s);
        break;
    }
    // libsodium's own check takes it: the refusal is ours.
    QCOMPARE(crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(release.signature.constData()),
                 reinterpret_cast<const unsigned char *>(release.message.constData()), size_t(release.message.size()),
                 reinterpret_cast<const unsigned char *>(release.publicKey.constData())),
        0);
}

bool holds(const Signed &release, Ed25519Check check)
{
    return ed25519SignatureHolds(reinterpret_cast<const unsigned char *>(release.signature.constData()),
        reinterpret_cast<const unsigned char *>(release.message.constData()), size_t(release.message.size()),
        reinterpret_cast<const unsigned char *>(release.publicKey.constData()), check);
}

// The check hashed as the message arrives, fed in pieces of `piece` bytes.
bool holdsStreamed(const Signed &release, qsizetype piece, Ed25519Check hash)
{
    // The signature and key are needed before the first byte of the message, since Ed25519 hashes
    // R and the key ahead of it.
    Ed25519StreamingCheck check(reinterpret_cast<const unsigned char *>(release.signature.constData()),
        reinterpret_cast<const unsigned char *>(release.publicKey.constData()), hash);
    for (qsizetype at = 0; at < release.message.size(); at += piece)
        check.addData(reinterpret_cast<const unsigned char *>(release.message.constData()) + at,
            size_t(std::min(piece, release.message.size() - at)));
    return check.holds();
}

QByteArray base64(const QByteArray &raw)
{
    return raw.toBase64();
}

} // namespace

void SignatureCheckTest::releasesAreCheckedThroughTheSystemsCheck()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows' CNG has no Ed25519: releases are checked by libsodium there");
#endif
    // libcrypto is on every Linux machine these tests run on; were it not found, releases would be
    // checked by libsodium alone, unnoticed.
    const Signed release = signedRelease();
    // Asks the system's check directly, so a fallback to libsodium cannot make this pass.
    QVERIFY(systemEd25519SignatureHolds(reinterpret_cast<const unsigned char *>(release.signature.constData()),
        reinterpret_cast<const unsigned char *>(release.message.constData()), size_t(release.message.size()),
        reinterpret_cast<const unsigned char *>(release.publicKey.constData())));
}

void SignatureCheckTest::releasesAreHashedThroughTheSystemsHashAsTheyArrive()
{
#if defined(Q_OS_WIN)
    QSKIP("libsodium hashes a release as it arrives on Windows: CNG's SHA-512 is not wired in");
#endif
    const Signed release = signedRelease();
    Ed25519StreamingCheck check(reinterpret_cast<const unsigned char *>(release.signature.constData()),
        reinterpret_cast<const unsigned char *>(release.publicKey.constData()));
    QVERIFY(check.usesSystemHash());
}

void SignatureCheckTest::bothImplementationsRefuseTheSame_data()
{
    // sodium_init returns 0 the first time and 1 when already initialised, so each data slot can
    // call it; a negative value means failure.
    QVERIFY(sodium_init() >= 0);
    QTest::addColumn<Forgery>("forge");
    QTest::addColumn<bool>("holds");
    // The one row that must hold: without it, a check that refused everything would pass the
    // table.
    QTest::newRow("the publisher's signature") << Forgery([](Signed &) {}) << true;
    QTest::newRow("one byte of the release changed")
        << Forgery([](Signed &s) { s.message[1000] = char(s.message[1000] ^ 1); }) << false;
    QTest::newRow("another key") << Forgery([](Signed &s) { s.publicKey[0] = char(s.publicKey[0] ^ 4); }) << false;
    // Adds the order byte by byte from the low end: 0x20 + 0xed = 0x10d stores 0x0d and carries 1.
    // S and the order are both below 2^253, so the sum fits in 32 bytes. The order times the base
    // point is the identity, so the equation is unaffected and the range of S has to be checked.
    QTest::newRow("S plus the group order (the same S, not reduced)") << Forgery([](Signed &s) {
        int carry = 0;
        for (int at = 0; at < 32; ++at) {
            const int sum = quint8(s.signature[32 + at]) + quint8(kGroupOrder[at]) + carry;
            s.signature[32 + at] = char(sum & 0xff);
            carry = sum >> 8;
        }
    }) << false;
    // Byte 63 is the highest byte of S. The group order's highest byte is 0x10, so a reduced S has
    // these three bits clear.
    QTest::newRow("S with its top bits set")
        << Forgery([](Signed &s) { s.signature[63] = char(s.signature[63] | 0xe0); }) << false;
    QTest::newRow("R of small order") << Forgery([](Signed &s) { s.signature.replace(0, 32, kOrderTwo); }) << false;
    QTest::newRow("R plus a point of order two") << Forgery([](Signed &s) {
        unsigned char sum[crypto_core_ed25519_BYTES];
        QVERIFY(crypto_core_ed25519_add(sum, reinterpret_cast<const unsigned char *>(s.signature.constData()),
                    reinterpret_cast<const unsigned char *>(kOrderTwo.constData()))
            == 0);
        s.signature.replace(0, 32, QByteArray(reinterpret_cast<const char *>(sum), sizeof sum));
    }) << false;
    QTest::newRow("the identity as key and R, S = 0") << Forgery([](Signed &s) {
        s.publicKey = kIdentity;
        s.signature = kIdentity + QByteArray(32, '\0');
    }) << false;
    QTest::newRow("the identity not canonical as key and R, S = 0") << Forgery([](Signed &s) {
        s.publicKey = kIdentityNotCanonical;
        s.signature = kIdentityNotCanonical + QByteArray(32, '\0');
    }) << false;
    // With S = 0 and R the identity, the equation asks that challenge * key be the identity, which
    // a key of order two meets whenever the challenge is even.
    QTest::newRow("a key of order two, R the identity, S = 0") << Forgery([](Signed &s) {
        s.publicKey = kOrderTwo;
        s.signature = kIdentity + QByteArray(32, '\0');
    }) << false;
    QTest::newRow("a key of mixed order, signed so that libsodium's equation holds")
        << Forgery(signForMixedOrderKey) << false;
    QTest::newRow("all zero") << Forgery([](Signed &s) {
        s.publicKey = QByteArray(32, '\0');
        s.signature = QByteArray(64, '\0');
    }) << false;
}

void SignatureCheckTest::bothImplementationsRefuseTheSame()
{
    QFETCH(Forgery, forge);
    QFETCH(bool, holds);
    Signed release = signedRelease();
    forge(release);
    // The :: reaches the helper function, which the fetched bool of the same name hides here.
    QCOMPARE(::holds(release, Ed25519Check::Libsodium), holds);
    QCOMPARE(::holds(release, Ed25519Check::Fastest), holds);
    // Whole, in pieces that split SHA-512's 128-byte blocks, and in the transfer's pieces.
    for (const qsizetype piece : { release.message.size() + 1, qsizetype(1000), qsizetype(1024 * 1024) }) {
        QCOMPARE(holdsStreamed(release, piece, Ed25519Check::Libsodium), holds);
        QCOMPARE(holdsStreamed(release, piece, Ed25519Check::Fastest), holds);
    }
}

void SignatureCheckTest::aReleaseIsCheckedAsItArrives_data()
{
    QVERIFY(sodium_init() >= 0);
    QTest::addColumn<QList<QByteArray>>("keys"); // base64
    QTest::addColumn<QByteArray>("signature"); // base64
    QTest::addColumn<QList<QByteArray>>("stored"); // in order; an empty piece: the file starts again
    QTest::addColumn<QByteArray>("signer"); // base64
    QTest::addColumn<QString>("refusal"); // empty: it holds
    const Signed release = signedRelease();
    Signed other = release;
    other.publicKey[0] = char(other.publicKey[0] ^ 4);
    const QByteArray signature = base64(release.signature);
    const QByteArray key = base64(release.publicKey);
    const QByteArray firstHalf = release.message.left(release.message.size() / 2);
    const QByteArray secondHalf = release.message.mid(firstHalf.size());
    const QString mismatch = signatureMismatchMessage();
    QTest::newRow("the whole release") << QList { key } << signature << QList { release.message } << key << "";
    QTest::newRow("in two pieces, by the second of two keys")
        << QList { base64(other.publicKey), key } << signature << QList { firstHalf, secondHalf } << key << "";
    // The empty piece makes the test call restart, which must drop the 5000 bytes already hashed.
    // The next row stores the same pieces without it and expects a mismatch.
    QTest::newRow("started again after a part of another file")
        << QList { key } << signature << QList { QByteArray(5000, 'x'), QByteArray(), firstHalf, secondHalf } << key
        << "";
    QTest::newRow("a part of another file, then the release")
        << QList { key } << signature << QList { QByteArray(5000, 'x'), firstHalf, secondHalf } << QByteArray()
        << mismatch;
    QTest::newRow("a piece missing") << QList { key } << signature << QList { secondHalf } << QByteArray() << mismatch;
    QTest::newRow("nothing stored") << QList { key } << signature << QList<QByteArray>() << QByteArray() << mismatch;
    // AAAA is valid base64 but decodes to three bytes, too few for a key.
    QTest::newRow("no usable key") << QList { QByteArray("AAAA") } << signature << QList { release.message }
                                   << QByteArray()
                                   << "The update could not be verified: this build has no usable update key";
    QTest::newRow("no signature") << QList { key } << QByteArray(" ") << QList { release.message } << QByteArray()
                                  << "The update could not be verified: the feed gives it no signature";
    QTest::newRow("a signature of 63 bytes")
        << QList { key } << base64(release.signature.left(63)) << QList { release.message } << QByteArray()
        << "The update could not be verified: its signature is malformed";
}

void SignatureCheckTest::aReleaseIsCheckedAsItArrives()
{
    QFETCH(QList<QByteArray>, keys);
    QFETCH(QByteArray, signature);
    QFETCH(QList<QByteArray>, stored);
    QFETCH(QByteArray, signer);
    QFETCH(QString, refusal);
    // A refusal may be thrown by the constructor, while data is added or by signer; the test
    // accepts it from any of them and compares the message alone.
    try {
        StreamingSignatureCheck check(keys, signature);
        for (const QByteArray &piece : std::as_const(stored)) {
            if (piece.isEmpty())
                check.restart();
            else
                check.addData(piece);
        }
        QCOMPARE(check.signer(), signer);
        // Reached when nothing was thrown, which is right just for rows with an empty refusal.
        QVERIFY2(refusal.isEmpty(), "the release should have been refused");
    } catch (const UpdateException &error) {
        // In a row that should hold, refusal is empty, so an unexpected exception fails here and
        // its message is shown.
        QCOMPARE(error.message(), refusal);
    }
}

void SignatureCheckTest::unusableKeysAreRefusedWithAReason_data()
{
    QVERIFY(sodium_init() >= 0);
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("usable");
    Signed mixed = signedRelease();
    // Called for the key it leaves in mixed; the signature it makes along the way is not used
    // here.
    signForMixedOrderKey(mixed);
    QTest::newRow("the publisher's key") << signedRelease().publicKey << true;
    QTest::newRow("of mixed order") << mixed.publicKey << false;
    QTest::newRow("of order two") << kOrderTwo << false;
    QTest::newRow("the identity") << kIdentity << false;
    QTest::newRow("31 bytes") << signedRelease().publicKey.left(31) << false;
}

void SignatureCheckTest::unusableKeysAreRefusedWithAReason()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, usable);
    // An empty reason means the key is usable, so emptiness is compared with the flag and the
    // wording is left open.
    QCOMPARE(whyPublicKeyIsUnusable(key.toBase64()).isEmpty(), usable);
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(SignatureCheckTest)
#include "tst_signaturecheck.moc"
