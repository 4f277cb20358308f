/*
 * Checks the decisions around release notes fetched from a link: whether they may be fetched at
 * all, whether the fetched bytes are the ones whose hash was given, and what HTML stands in for
 * them on failure. The first two checks are table-driven, each _data function filling rows for the
 * test of the same name. Hashes come from Sha256::hashHex, so they are lowercase or uppercase just
 * as the code under test compares them.
 */
#include "LinkedReleaseNotes.h"
#include "Sha256.h"

#include <QTest>

// Which linked release notes are shown, and what is shown when they cannot be.
class LinkedReleaseNotesTest : public QObject
{
    Q_OBJECT

private slots:
    void linkedNotesOnlyWithTheSignedHash_data();
    void linkedNotesOnlyWithTheSignedHash();
    void theNotesMustBeTheSignedOnes_data();
    void theNotesMustBeTheSignedOnes();
    void whyNotesCouldNotLoadIsShownEscaped();
};

void LinkedReleaseNotesTest::linkedNotesOnlyWithTheSignedHash_data()
{
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<bool>("signedBuild");
    QTest::addColumn<bool>("loaded");
    const QUrl link(QStringLiteral("https://updates.example.org/notes/2.0.html"));
    const QByteArray hash = Sha256::hashHex("notes");
    // The hash is present here, so the refusal can come from the empty link alone.
    QTest::newRow("no link") << QUrl() << hash << false << false;
    QTest::newRow("a link, unsigned build") << link << QByteArray() << false << true;
    // Same item as the row above; the signed build alone turns the missing hash into a refusal.
    QTest::newRow("a link without its hash, signed build") << link << QByteArray() << true << false;
    QTest::newRow("a link with its hash, signed build") << link << hash << true << true;
}

void LinkedReleaseNotesTest::linkedNotesOnlyWithTheSignedHash()
{
    QFETCH(QUrl, link);
    QFETCH(QByteArray, sha256);
    QFETCH(bool, signedBuild);
    QFETCH(bool, loaded);
    AppcastItem item;
    item.releaseNotesLink = link;
    item.releaseNotesSha256 = sha256;
    QCOMPARE(mayLoadLinkedNotes(item, signedBuild), loaded);
}

void LinkedReleaseNotesTest::theNotesMustBeTheSignedOnes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<bool>("accepted");
    // An empty hash fixes nothing, so the body is accepted as it is.
    QTest::newRow("no hash fixed") << QByteArray("<p>New</p>") << QByteArray() << true;
    QTest::newRow("the signed notes") << QByteArray("<p>New</p>") << Sha256::hashHex("<p>New</p>") << true;
    // The hash belongs to the "New" body, so the "Changed" one must fail.
    QTest::newRow("other notes") << QByteArray("<p>Changed</p>") << Sha256::hashHex("<p>New</p>") << false;
}

void LinkedReleaseNotesTest::theNotesMustBeTheSignedOnes()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, sha256);
    QFETCH(bool, accepted);
    QCOMPARE(areTheSignedNotes(body, sha256), accepted);
}

void LinkedReleaseNotesTest::whyNotesCouldNotLoadIsShownEscaped()
{
    // The reason is plain text placed inside HTML: its brackets and ampersand must come out as
    // entities, or they would act as markup.
    QCOMPARE(unloadableNotesHtml(QStringLiteral("<b>a</b> & more")),
        QStringLiteral("<p>The release notes could not be loaded: &lt;b&gt;a&lt;/b&gt; &amp; more</p>"));
}

QTEST_GUILESS_MAIN(LinkedReleaseNotesTest)
#include "tst_linkedreleasenotes.moc"
