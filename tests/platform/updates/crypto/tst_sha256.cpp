#include "Sha256.h"

#include <QTemporaryDir>
#include <QtTest>

// SHA-256 against the published test vectors, whole, in pieces and from files, through the
// system's implementation (OpenSSL loaded on first use; CNG on Windows) and through libsodium alike.
class Sha256Test : public QObject
{
    Q_OBJECT

private slots:
    void releasesHashThroughTheSystemsCrypto();
    void matchesTheTestVectors_data();
    void matchesTheTestVectors();
};

void Sha256Test::releasesHashThroughTheSystemsCrypto()
{
    // libcrypto is on every Linux machine these tests run on, and CNG on every Windows; were it not
    // found, releases would hash through the portable implementation unnoticed.
    QVERIFY(Sha256().usesSystemCrypto());
    QVERIFY(!Sha256(Sha256::Implementation::Portable).usesSystemCrypto());
}

void Sha256Test::matchesTheTestVectors_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Long enough that a whole string in memory hashes through OpenSSL too (digest from an
    // independent implementation, Python's hashlib).
    QTest::newRow("two million a") << QByteArray(2000000, 'a')
                                   << QByteArray("bcf7f9d1b4311c3352e60502255ce09a6744df84e8f2c89f79c4b5d74933a95a");
}

void Sha256Test::matchesTheTestVectors()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    QCOMPARE(Sha256::hashHex(message), digest);

    for (const auto implementation : { Sha256::Implementation::Fastest, Sha256::Implementation::Portable }) {
        Sha256 inPieces(implementation);
        for (qsizetype at = 0; at < message.size(); at += 4093)
            inPieces.addData(QByteArrayView(message).sliced(at, std::min<qsizetype>(4093, message.size() - at)));
        QCOMPARE(inPieces.result().toHex(), digest);
    }

    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("message")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(message) == message.size());
    file.close();
    QCOMPARE(Sha256::fileHashHex(file.fileName()), digest);
    QVERIFY(Sha256::fileHashHex(folder.filePath(QStringLiteral("missing"))).isEmpty());
}

QTEST_APPLESS_MAIN(Sha256Test)
#include "tst_sha256.moc"
