/*
 * Checks how an installation gets from its built-in key list to newer ones the publisher serves.
 * Two table tests cover the address of a list and the HTTP statuses that mean there is no such
 * list. The third walks from version 1 against a loopback server, then compares the trusted
 * version, the version reported to the callback, and the version a second object reads back from
 * the same settings.
 */
#include "AwaitTask.h"
#include "KeyListFixture.h"
#include "KeyListFollowing.h"
#include "LoopbackHttpServer.h"
#include "UpdateException.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
} // namespace

// The publisher's key lists an installation trusts: where the next is asked for, when a walk
// ends, and that a list is kept only once its chain of root signatures accepts it.
class KeyListFollowingTest : public QObject
{
    Q_OBJECT

public:
    // What the server holds as version 2. Q_ENUM lets the values be used as a test data column.
    enum class NextList { NotPublished, SignedByBothRoots, SignedByItsOwnRootsOnly };
    Q_ENUM(NextList)

private slots:
    void theNextListIsBesideTheFeed_data();
    void theNextListIsBesideTheFeed();
    void aMissingListEndsTheWalk_data();
    void aMissingListEndsTheWalk();
    void followsAndKeepsOnlyWhatTheChainAccepts_data();
    void followsAndKeepsOnlyWhatTheChainAccepts();
};

void KeyListFollowingTest::theNextListIsBesideTheFeed_data()
{
    QTest::addColumn<QUrl>("feed");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<QUrl>("address");
    // The feed's file name gives way to keys/<version>.json: dist/appcast.xml and 2 become
    // dist/keys/2.json.
    QTest::newRow("in the feed's folder")
        << QUrl(QStringLiteral("https://updates.example.org/dist/appcast.xml")) << qint64(2)
        << QUrl(QStringLiteral("https://updates.example.org/dist/keys/2.json"));
    QTest::newRow("at the root") << QUrl(QStringLiteral("https://updates.example.org/appcast.xml")) << qint64(17)
                                 << QUrl(QStringLiteral("https://updates.example.org/keys/17.json"));
    QTest::newRow("a feed's query is not the list's")
        << QUrl(QStringLiteral("https://updates.example.org/dist/appcast.xml?channel=beta")) << qint64(3)
        << QUrl(QStringLiteral("https://updates.example.org/dist/keys/3.json"));
}

void KeyListFollowingTest::theNextListIsBesideTheFeed()
{
    QFETCH(QUrl, feed);
    QFETCH(qint64, version);
    QFETCH(QUrl, address);
    QCOMPARE(KeyListFollowing::listAddress(feed, version), address);
}

void KeyListFollowingTest::aMissingListEndsTheWalk_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("unpublished");
    QTest::newRow("not found") << 404 << true;
    QTest::newRow("gone") << 410 << true;
    QTest::newRow("forbidden (an object store that does not list)") << 403 << true;
    // This status and the two below do not show that the list is absent, so they must not pass for
    // the normal end of a walk.
    QTest::newRow("a server error") << 500 << false;
    QTest::newRow("unavailable") << 503 << false;
    QTest::newRow("no status (a network failure)") << 0 << false;
}

void KeyListFollowingTest::aMissingListEndsTheWalk()
{
    QFETCH(int, status);
    QFETCH(bool, unpublished);
    QCOMPARE(KeyListFollowing::isUnpublished(status), unpublished);
}

void KeyListFollowingTest::followsAndKeepsOnlyWhatTheChainAccepts_data()
{
    QTest::addColumn<NextList>("next");
    // The version trusted after the walk; `refused` tells whether follow() is expected to throw.
    QTest::addColumn<qint64>("trusted");
    QTest::addColumn<bool>("refused");
    QTest::newRow("none published") << NextList::NotPublished << qint64(1) << false;
    QTest::newRow("signed by the old roots and its own") << NextList::SignedByBothRoots << qint64(2) << false;
    QTest::newRow("signed by its own roots only") << NextList::SignedByItsOwnRootsOnly << qint64(1) << true;
}

void KeyListFollowingTest::followsAndKeepsOnlyWhatTheChainAccepts()
{
    QFETCH(NextList, next);
    QFETCH(qint64, trusted);
    QFETCH(bool, refused);
    const SigningKey firstRoot = SigningKey::generate();
    const SigningKey secondRoot = SigningKey::generate();
    // In order: version, expiry, root keys, how many of them must sign, release keys, timestamp
    // keys.
    const KeyListContent first { 1, kNow.addDays(365), { firstRoot }, 1, { SigningKey::generate() },
        { SigningKey::generate() } };
    // Only the version and the root differ from the first list, so the outcome of a row hangs on
    // who signed.
    KeyListContent second = first;
    second.version = 2;
    second.root = { secondRoot };
    const QByteArray builtIn = keyListDocument(first, { firstRoot });
    LoopbackHttpServer server;
    if (next == NextList::SignedByBothRoots)
        server.serve(
            QStringLiteral("/dist/keys/2.json"), { .body = keyListDocument(second, { firstRoot, secondRoot }) });
    // Correctly signed by the root it names, but not by the one trusted so far, which is what has
    // to refuse it.
    if (next == NextList::SignedByItsOwnRootsOnly)
        server.serve(QStringLiteral("/dist/keys/2.json"), { .body = keyListDocument(second, { secondRoot }) });

    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    qint64 toldOf = 0;
    KeyListFollowing lists(settings, builtIn, kNow, [&toldOf](const KeyList &list) { toldOf = list.version; });
    // The constructor itself reports the built-in list, before anything is asked of the network.
    QCOMPARE(toldOf, qint64(1));
    QNetworkAccessManager network;
    bool wasRefused = false;
    try {
        awaitTask(lists.follow(network, server.url(QStringLiteral("/dist/appcast.xml")), {}, {}, [] { return true; }));
    } catch (const UpdateException &) {
        // Only an UpdateException counts as a refusal; another exception would escape and fail the
        // test.
        wasRefused = true;
    }
    QCOMPARE(wasRefused, refused);
    // After a refusal this is still version 1: the list that was turned down leaves no trace.
    QCOMPARE(lists.current().version, trusted);
    QCOMPARE(toldOf, trusted);
    // The next start walks the kept lists again from the built-in one.
    const KeyListFollowing restarted(settings, builtIn, kNow, [](const KeyList &) {});
    // This object never calls follow(), so version 2 can only come from the settings.
    QCOMPARE(restarted.current().version, trusted);
}

QTEST_GUILESS_MAIN(KeyListFollowingTest)
#include "tst_keylistfollowing.moc"
