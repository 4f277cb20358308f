/*
 * Runs solvane-release as a separate process in a throwaway folder and judges it from outside: by
 * its exit status, by what it prints, and by the files it leaves. init() makes a new folder, key
 * and archive for each table row, the publishing helpers write to one feed path, and
 * verifiedFeed() reads the result back through the client library's own checks. Tables hold
 * placeholders such as {folder} or {r1.key}, because a _data function runs before init() has made
 * the paths; expanded() and expandedKeys() fill them in. Key list tests start from
 * signFirstKeyList() and then ask currentTestFailed(), since a failed check inside a helper leaves
 * only that helper.
 */
#include "Appcast.h"
#include "DeltaArchive.h"
#include "FeedSignature.h"
#include "FeedTimestamp.h"
#include "KeyList.h"
#include "KeyListRotation.h"
#include "ReleaseFixture.h"
#include "RoleSignedFeed.h"
#include "SignatureCheck.h"
#include "UpdateException.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <sys/stat.h>
#include <unistd.h>

// solvane-release as a publisher runs it: what it writes must read back, in every client, as
// exactly the item the publisher meant, and what clients would ignore or misread is refused.
class ReleaseToolTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Qt Test runs these slots in the order they stand and pairs each test with the slot of the
    // same name ending in _data, which fills its table. The two names have to change together: a
    // test left without its table finds nothing to fetch.
    void notesCannotForgeFields_data();
    void notesCannotForgeFields();
    void refusesWhatClientsWouldMisread_data();
    void refusesWhatClientsWouldMisread();
    void saysWhenItReplacesAnItem();
    void refusesAKeyOwnedByAnotherUser();
    void refusesAKeyWhosePublicHalfIsNotItsOwn();
    void signsTheFeedItWrites();
    void refreshSignsAnUnchangedFeedAgain();
    void refreshRevivesAnExpiredFeedOnlyWithTheRecord();
    void signsOnlyAFeedItsKeySigned_data();
    void signsOnlyAFeedItsKeySigned();
    void adoptsAnUnsignedFeedOnlyWhenTold();
    void ordersAmongVersionsOfAnotherTool();
    void signsAMovedFeedWhenThePublisherSaysSo();
    void keepsTheFeedsPermissions();
    void signsNoItemClientsWouldHoldBack_data();
    void signsNoItemClientsWouldHoldBack();
    void neverWritesThroughALinkAtItsOutput_data();
    void neverWritesThroughALinkAtItsOutput();
    void aRacingUserCannotRedirectTheFeedsWrite();
    void neverGoesThroughAnotherUsersLink_data();
    void neverGoesThroughAnotherUsersLink();
    void aRacingUserCannotRedirectTheDeltasWrite();
    void aDeltaIsMadeFromTheArchivesChecked();
    void fixesTheHashOfLinkedNotes();
    void publishesDeltasBesideTheArchive();
    void refusesCommandLinesItDoesNotUnderstand_data();
    void refusesCommandLinesItDoesNotUnderstand();
    void eachCommandHasItsOwnHelp_data();
    void eachCommandHasItsOwnHelp();
    void helpListsTheCommands();
    void printsItsOwnVersion();
    void fileErrorsNameTheFile_data();
    void fileErrorsNameTheFile();
    void manPageDescribesEveryCommandAndOption();
    void publishesThePublishersControls();
    void aResultThatCannotBeWrittenIsAFailure();
    void publishesOnlyTheReleaseClientsInstall_data();
    void publishesOnlyTheReleaseClientsInstall();
    void publishesAWindowsInstaller_data();
    void publishesAWindowsInstaller();
    void describesANewFeedAsTheApplication_data();
    void describesANewFeedAsTheApplication();
    void announceStartsAFeedOnlyWithItsTitle();
    void makesDeltasOnlyToALaterReleaseOfTheApplication_data();
    void makesDeltasOnlyToALaterReleaseOfTheApplication();
    void helpSpeaksOfTheApplication();
    void keyAdviceNamesTheAdoptersOwnSetting();
    void keygenSaysWhereEachRolesKeyLives_data();
    void keygenSaysWhereEachRolesKeyLives();
    void rootHoldersSignAKeyListOnSeparateMachines();
    void aRotationRevokesAStolenReleaseKey();
    void refusesWhatWouldBreakTheKeyLists_data();
    void refusesWhatWouldBreakTheKeyLists();
    void aKeyNeverMovesBetweenRootAndOnlineRoles_data();
    void aKeyNeverMovesBetweenRootAndOnlineRoles();
    void signingShowsTheChangeFromTheListReached_data();
    void signingShowsTheChangeFromTheListReached();
    void keyListCommandsAreAGroup();
    void timestampsTheFeedWithTheTimestampKeyAlone_data();
    void timestampsTheFeedWithTheTimestampKeyAlone();
    void timestampsOnlyUnderAListItsRootKeysSigned();
    void signsNoFileThatPassesForASignedDocument_data();
    void signsNoFileThatPassesForASignedDocument();
    void signsByTheKeyListsReleaseKeysOnly_data();
    void signsByTheKeyListsReleaseKeysOnly();

private:
    using Run = ProgramRun;
    Run run(QStringList arguments) const;
    QString expanded(QString text) const;
    QMap<QString, QByteArray> folderContents() const;
    QMap<QString, QByteArray> contentsOf(const QString &folder) const;
    QString writeReleaseArchive(const QString &folder, const QString &version) const;
    void writeArchive(const QList<ArchiveEntry> &entries) const;
    Run publish(const QString &version, QStringList extra = {}) const;
    Run publishArchive(const QString &version, QStringList extra = {}) const;
    QByteArray feed() const;
    QByteArray publicKey(const QString &privateKey) const;
    Appcast verifiedFeed(const QString &privateKey) const;
    // A key made with keygen in a folder of its own, the machine of the key's holder.
    struct HeldKey
    {
        // A folder of the fixture's with the key's own name. signOnItsMachine() carries key lists
        // into it, so the paths the tool names in its messages are those of the holder's copies.
        QString machine;
        // NAME.key in that folder, the path given to --private-key and the one {NAME.key} stands
        // for in a table.
        QString privateKey;
        // The text keygen printed, trimmed. It goes as it is into options such as --root-key; a
        // KeyList holds raw bytes, so one side has to be converted from or to Base64 before the
        // two are compared.
        QString publicKey;
    };
    void holdKey(const QString &name, const QString &role);
    Run runKeyList(const QStringList &arguments);
    Run signOnItsMachine(const QString &holder, const QString &keyList, QStringList extra = {});
    void signFirstKeyList();
    void makeSignedKeyList(const QString &name, QStringList arguments, const QStringList &holders);
    QString keyListPath(const QString &name) const;
    QString expandedKeys(QString text) const;
    KeyList keyListIn(const QString &name) const;
    Run publishWithKey(const QString &privateKey, const QString &version, QStringList extra = {}) const;
    QString m_said; // everything the tool printed in a key list test, for the keys never to be in it
    // By the short names the tables use, such as r1 or rel. holdKey() fills it during a row, so
    // expandedKeys() knows a key only after that row's setup has made it.
    QMap<QString, HeldKey> m_heldKeys;

    // Replaced by each init(), which removes the folder of the row before with all it holds.
    std::unique_ptr<QTemporaryDir> m_folder;
    // The release key init() makes. The tool keeps its record of the feeds this key signed beside
    // it, at the same path with .feeds added; several tests remove, damage or rewrite that file.
    QString m_key;
    // One path for whatever release is being published: writeArchive() replaces its contents. The
    // version comes from the arguments and the manifest in the archive, since the file name
    // carries none.
    QString m_archive;
    // Only a path until something publishes; feed() gives an empty array for it till then.
    QString m_feed;
};

// Runs before each test and before each row of a table, so no row sees the feed, the keys or the
// record of another. The archive starts as plain text: sign takes any bytes, while a test that
// publishes has writeArchive() put a real release there first.
void ReleaseToolTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_key = m_folder->filePath(QStringLiteral("release.key"));
    m_archive = m_folder->filePath(QStringLiteral("app.tar.gz"));
    m_feed = m_folder->filePath(QStringLiteral("appcast.xml"));
    // One test object runs all the rows, so these two would carry over. Old entries of the map
    // would name key files in a folder that has just been removed.
    m_said.clear();
    m_heldKeys.clear();
    QFile archive(m_archive);
    QVERIFY(archive.open(QIODevice::WriteOnly));
    archive.write("an archive");
    archive.close();
    // The key comes from the tool itself, with the permissions and the form it gives its own
    // files. If keygen fails, init() fails, and Qt Test does not run the test behind it.
    QCOMPARE(run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), m_key }).exitCode, 0);
}

// Gives back the finished run with its exit status, standard output and standard error apart, and
// judges none of them: each caller has to look at exitCode. In these tests 0 is success, 1 a job
// that was understood and refused or failed, and 2 a command line that was not understood.
ReleaseToolTest::Run ReleaseToolTest::run(QStringList arguments) const
{
    return runToEnd(QStringLiteral(RELEASE_TOOL), arguments);
}

// The fixture's archive, {archive}, holding `entries`.
void ReleaseToolTest::writeArchive(const QList<ArchiveEntry> &entries) const
{
    // Truncating keeps a shorter release from ending in the tail of a longer one. A failure ends
    // the whole test program, because a QVERIFY here would leave only this helper and the caller
    // would publish whatever archive was there before.
    QFile file(m_archive);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(makeTarGz(entries)) < 0)
        qFatal("%s cannot be written", qPrintable(m_archive));
}

// Publishes the fixture's archive as the release of `version`, after making it that release.
ReleaseToolTest::Run ReleaseToolTest::publish(const QString &version, QStringList extra) const
{
    // The archive goes first because the tool reads the version in its manifest and refuses one
    // that differs from --release-version. A test that wants another archive published calls
    // publishArchive() by itself.
    writeArchive(applicationFolder(version));
    return publishArchive(version, extra);
}

// Publishes the fixture's archive, whatever it holds, as the release of `version`.
ReleaseToolTest::Run ReleaseToolTest::publishArchive(const QString &version, QStringList extra) const
{
    // Successive calls work on the same feed with the same key, so they add to it or replace in
    // it. The default address carries the version: 1.1.0 gives app-1.1.0.tar.gz, the text
    // signsOnlyAFeedItsKeySigned() looks for when it changes a feed.
    QStringList arguments { QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), version };
    if (!extra.contains(QStringLiteral("--url"))) // an option is given once
        arguments << QStringLiteral("--url")
                  << QStringLiteral("https://updates.example.org/app-%1.tar.gz").arg(version);
    // The archive is the one argument without an option name, so it goes last and `extra` may end
    // in an option with its value.
    return run(arguments + extra + QStringList { m_archive });
}

QByteArray ReleaseToolTest::feed() const
{
    // A feed that is missing or cannot be opened reads as empty. Comparisons of before and after
    // rely on it: where the first publishing is refused, both are empty, and a feed that should
    // not have been written shows as a difference.
    QFile file(m_feed);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ReleaseToolTest::notesCannotForgeFields_data()
{
    QTest::addColumn<QString>("notes");
    // Copied as it is, "]]>" would end the CDATA section of the description and the tags after it
    // would be fields of the item: a critical update with two addresses. The "<![CDATA[" at the
    // end opens a section again, so the document would stay well-formed and nothing would
    // complain.
    QTest::newRow("CDATA end and forged fields")
        << "<p>Fixed</p>]]></description><upd:criticalUpdate/><link>https://evil.example/</link>"
           "<upd:releaseNotesLink>https://evil.example/n</upd:releaseNotesLink><description><![CDATA[";
    // This one closes the item as well and opens others. Copied unescaped, it would make a version
    // 99 of its own in the feed, which the count of items shows.
    QTest::newRow("a forged item") << "]]></description></item><item><upd:version>99</upd:version>"
                                      "<enclosure url=\"https://evil.example/x\" length=\"1\"/></item><item>"
                                      "<description><![CDATA[";
    // Nothing here ends a section. The reference &#x41; has to come back as those six characters
    // and not as the letter A, and the comment and the processing instruction as text.
    QTest::newRow("entities and markup") << "<p>&amp; &lt;b&gt; &#x41; <!-- c --> <?pi x?></p>";
}

void ReleaseToolTest::notesCannotForgeFields()
{
    QFETCH(QString, notes);
    const QString notesFile = m_folder->filePath(QStringLiteral("notes.html"));
    QFile file(notesFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(notes.toUtf8());
    file.close();
    const Run result = publish(QStringLiteral("1.1.0"), { QStringLiteral("--notes"), notesFile });
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));

    // Read with the clients' parser and not searched as text: the tags from the notes may well be
    // among the bytes, and what counts is that they read back as description and nothing else.
    const Appcast appcast = parseAppcast(feed());
    QCOMPARE(appcast.items.size(), 1);
    // Looked at beside the size, so that an item broken off by the notes cannot go unseen among
    // those the parser only counts as incomplete.
    QCOMPARE(appcast.incompleteItems, 0);
    const AppcastItem &item = appcast.items.constFirst();
    QCOMPARE(item.version, QStringLiteral("1.1.0"));
    // Equality and not contains(): the notes have to survive whole, their "]]>" included, so
    // refusing or cutting such a text would fail as well as letting it through.
    QCOMPARE(item.description, notes);
    QVERIFY(!item.criticalUpdate);
    QVERIFY(item.link.isEmpty());
    QVERIFY(item.releaseNotesLink.isEmpty());
}

void ReleaseToolTest::refusesWhatClientsWouldMisread_data()
{
    QTest::addColumn<QString>("version");
    // Two words in here are for the test and not for the tool. A first word "after" with a version
    // publishes that version beforehand, and both are then taken away; "control" in second place
    // is replaced by the path of a notes file that holds a control character.
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("expected");
    // Not each suffix is refused: publishesThePublishersControls() publishes 1.2.0b1. The forms
    // refused here are a bare letter at the end, a leading v, a leading zero and a dash.
    QTest::newRow("letter suffix") << "1.1.1a" << QStringList() << "1.1.1a is not a release version";
    QTest::newRow("leading v") << "v1.2" << QStringList() << "is not a release version";
    QTest::newRow("leading zero") << "1.02" << QStringList() << "is not a release version";
    QTest::newRow("dash marker") << "1.2-beta" << QStringList() << "is not a release version";
    QTest::newRow("plain http to another host")
        << "1.1.0" << QStringList { "--url", "http://updates.example.org/app.tar.gz" }
        << "clients would refuse the address";
    QTest::newRow("ftp") << "1.1.0" << QStringList { "--url", "ftp://updates.example.org/app.tar.gz" }
                         << "clients would refuse the address";
    QTest::newRow("unknown system") << "1.1.0" << QStringList { "--os", "macos" } << "--os macos is not a system";
    QTest::newRow("notes that are not XML text")
        << "1.1.0" << QStringList { "--notes", "control" } << "would not read back";
    // Publishes 1.1.0 first and then tries 1.0.5. Version order is measured against what the feed
    // already holds, so the same 1.0.5 would be accepted into an empty feed.
    QTest::newRow("below an earlier release")
        << "1.0.5" << QStringList { "after", "1.1.0" } << "version 1.0.5 orders below version 1.1.0, published earlier";
    QTest::newRow("a minimum autoupdate version without the page to send people to")
        << "1.1.0" << QStringList { "--minimum-autoupdate-version", "1.0.5" } << "give it with --link";
    // --link is given here so that the missing page, which the row above is about, is not what
    // stops it. What remains is 1.2.0 as the minimum for a release that is itself only 1.1.0.
    QTest::newRow("a minimum autoupdate version above the release itself")
        << "1.1.0" << QStringList { "--minimum-autoupdate-version", "1.2.0", "--link", "https://example.org/download" }
        << "is above the release's own version 1.1.0";
    // "control" stands in second place here too, so --notes names a file that exists and the words
    // expected are about giving both kinds of notes.
    QTest::newRow("notes carried and linked at once")
        << "1.1.0"
        << QStringList { "--notes", "control", "--notes-link", "https://example.org/notes.html", "--notes-link-file",
               "notes.html" }
        << "--notes and --notes-link go one or the other";
    // Clients of the beta channel see the stable items as well, so a beta 1.0.5 is held against
    // the stable 1.1.0. The other way round is allowed: publishesThePublishersControls() publishes
    // a stable 1.1.1 after a beta of 1.2.0.
    QTest::newRow("a beta below an earlier stable release")
        << "1.0.5" << QStringList { "after", "1.1.0", "--channel", "beta" } << "orders below version 1.1.0";
    QTest::newRow("a page over plain http")
        << "1.1.0" << QStringList { "--link", "http://example.org/download" } << "clients would not open the page";
    QTest::newRow("a channel name with a space")
        << "1.1.0" << QStringList { "--channel", "be ta" } << "be ta is not a channel name";
    QTest::newRow("a rollout of no time")
        << "1.1.0" << QStringList { "--phased-rollout", "0" } << "--phased-rollout must be a number of seconds";
    QTest::newRow("a rollout of words") << "1.1.0" << QStringList { "--phased-rollout", "a day" }
                                        << "--phased-rollout must be a number of seconds";
    // 40000000 seconds are about 463 days, and a year of 365 days is 31536000 seconds. The other
    // two rollout rows fail at the lower end and at text that is no number.
    QTest::newRow("a rollout step over a year") << "1.1.0" << QStringList { "--phased-rollout", "40000000" }
                                                << "--phased-rollout must be a number of seconds from 1 to";
    QTest::newRow("a minimum autoupdate version of another form")
        << "1.1.0" << QStringList { "--minimum-autoupdate-version", "1.0-beta" } << "is not a release version";
}

void ReleaseToolTest::refusesWhatClientsWouldMisread()
{
    QFETCH(QString, version);
    QFETCH(QStringList, extra);
    QFETCH(QString, expected);
    // value() gives an empty string where the list is too short, so rows without options pass
    // through here. For { after, 1.1.0, --channel, beta } the test publishes 1.1.0 and goes on
    // with { --channel, beta }.
    if (extra.value(0) == u"after") {
        QCOMPARE(publish(extra.value(1)).exitCode, 0);
        extra = extra.mid(2);
    }
    // Looked at after the "after" pair is gone, so the place counted is the one among the options
    // the tool will get.
    if (extra.value(1) == u"control") {
        extra[1] = m_folder->filePath(QStringLiteral("control.html"));
        QFile notes(extra[1]);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        // Character 7 cannot stand in an XML 1.0 document, not even as a character reference, so
        // no way of escaping brings these notes back as they were given. The tool can only refuse
        // them.
        notes.write("<p>bell \x07 here</p>");
    }
    // Taken after the earlier release is out. In the "after" rows the refusal must leave that
    // signed feed as it is, byte for byte, and in the other rows it must leave no feed at all.
    const QByteArray before = feed();
    const Run result = publish(version, extra);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(expected), qPrintable(result.errors));
    QCOMPARE(feed(), before);
}

void ReleaseToolTest::saysWhenItReplacesAnItem()
{
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 0);
    QCOMPARE(publish(QStringLiteral("1.2.0")).exitCode, 0);
    // The title is what tells the second 1.1.0 from the first. Publishing a version that is
    // already in the feed replaces its item although 1.2.0 is there, while a version below the
    // others that the feed does not have is refused.
    const Run again = publish(QStringLiteral("1.1.0"), { QStringLiteral("--title"), QStringLiteral("Fixed build") });
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.errors.contains(QStringLiteral("replaced the item of version 1.1.0")), qPrintable(again.errors));
    const Appcast appcast = parseAppcast(feed());
    // Still two items: a tool that only added would leave three.
    QCOMPARE(appcast.items.size(), 2);
    // The second place, because the later version 1.2.0 stands first. The replaced item keeps the
    // place its version gives it and does not move to the top for being the newest written.
    QCOMPARE(appcast.items[1].title, QStringLiteral("Fixed build"));
}

// A key file is the seed and the public key made from it; signing with another public half would
// give the private key away to whoever sees a signature made with each.
void ReleaseToolTest::refusesAKeyWhosePublicHalfIsNotItsOwn()
{
    // A second sound key from the same tool, needed only for its public half.
    const QString other = m_folder->filePath(QStringLiteral("other.key"));
    QCOMPARE(run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), other }).exitCode, 0);
    // A key file is one line of Base64. An unreadable file gives an empty array, which the check
    // of the length below catches for the fixture's key.
    const auto keyBytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QByteArray::fromBase64(file.readAll().trimmed()) : QByteArray();
    };
    const QByteArray seedAndPublic = keyBytes(m_key);
    // 32 bytes of seed and then 32 of public key. The cut at 32 in the next step rests on this.
    QCOMPARE(seedAndPublic.size(), 64);
    // The seed of one key with the public key of the other, 64 bytes again. Each half by itself is
    // good and the length is right, so the mismatch shows only when the public key is worked out
    // again from the seed.
    const QByteArray mixed = seedAndPublic.left(32) + keyBytes(other).mid(32);
    const QString damaged = m_folder->filePath(QStringLiteral("damaged.key"));
    {
        // In a block of its own so that the file is closed, and its bytes written out, before the
        // tool opens it.
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mixed.toBase64() + '\n');
        // The permissions keygen gives, so that this file differs from a good one in its bytes
        // alone.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    const QString archive = writeReleaseArchive(m_folder->path(), QStringLiteral("1.1.0"));
    const Run signing = run({ QStringLiteral("sign"), QStringLiteral("--private-key"), damaged, archive });
    QCOMPARE(signing.exitCode, 1);
    QVERIFY2(signing.errors.contains(QStringLiteral("is damaged: its public half is not its own")),
        qPrintable(signing.errors));
    // An exit status of 1 would not be enough: a signature printed beside the error would already
    // have given away what the check is there to keep.
    QVERIFY(signing.output.isEmpty());
    // The same archive with the intact key goes through, so the refusal above was about the key
    // and not about the file to sign.
    QCOMPARE(run({ QStringLiteral("sign"), QStringLiteral("--private-key"), m_key, archive }).exitCode, 0);
}

void ReleaseToolTest::refusesAKeyOwnedByAnotherUser()
{
    // Only root may give a file to another user. Without root the test is reported as skipped and
    // not as passed.
    if (::geteuid() != 0)
        QSKIP("giving the key to another user needs root");
    // Any user other than the one running the test will do; these tests use 65534 throughout. The
    // tool runs as root here and can open the file all the same, so the owner has to be looked at:
    // waiting for the open to fail would miss it.
    QVERIFY(::chown(QFile::encodeName(m_key).constData(), 65534, 65534) == 0);
    const Run result = publish(QStringLiteral("1.1.0"));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(QStringLiteral("belongs to another user")), qPrintable(result.errors));
    // The refusal comes before the feed is started, so there is no file yet.
    QVERIFY(feed().isEmpty());
}

// Asks the tool itself for the public key, as Base64 text. The exit status is not looked at, so
// after a failure the result is just what was printed, which may be nothing.
QByteArray ReleaseToolTest::publicKey(const QString &privateKey) const
{
    QProcess tool;
    tool.start(
        QStringLiteral(RELEASE_TOOL), { QStringLiteral("public-key"), QStringLiteral("--private-key"), privateKey });
    tool.waitForFinished(20000);
    return tool.readAllStandardOutput().trimmed();
}

// The feed as a client with the key of `privateKey` reads it: verified and fresh now.
Appcast ReleaseToolTest::verifiedFeed(const QString &privateKey) const
{
    // The order is the one a client needs: the signature first, then parsing, and only of the
    // bytes the signature covers. A feed this key did not sign makes verifiedFeedBytes() throw,
    // and since most callers do not catch it, that fails their test.
    const Appcast appcast = parseAppcast(verifiedFeedBytes(feed(), publicKey(privateKey)));
    checkFeedFreshness(appcast, QDateTime::currentDateTimeUtc(), {});
    return appcast;
}

void ReleaseToolTest::signsTheFeedItWrites()
{
    // Three days, unlike any validity that other tests expect, so that the difference below can
    // come only from the option.
    QCOMPARE(publish(QStringLiteral("1.1.0"), { QStringLiteral("--valid-for"), QStringLiteral("3") }).exitCode, 0);
    const Appcast appcast = verifiedFeed(m_key);
    QCOMPARE(appcast.items.size(), 1);
    // 3 * 24 * 3600 = 259200 seconds. Both times are stamped by the same run, so the difference
    // has to be exact, however slow the machine is.
    QCOMPARE(appcast.signedAt.secsTo(appcast.validUntil), 3 * 24 * 3600);
    // The signing time is measured against this process's clock, so it is given a minute for the
    // tool to start and finish.
    QVERIFY(qAbs(appcast.signedAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // Each later write signs anew; another key's client refuses it.
    QCOMPARE(publish(QStringLiteral("1.2.0")).exitCode, 0);
    QCOMPARE(verifiedFeed(m_key).items.size(), 2);
    const QString other = m_folder->filePath(QStringLiteral("other.key"));
    QCOMPARE(run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), other }).exitCode, 0);
    // Same feed, sound signature, wrong key: the call has to throw, not return bytes that might
    // then be parsed.
    QVERIFY_THROWS_EXCEPTION(UpdateException, verifiedFeedBytes(feed(), publicKey(other)));

    // While a key is rotated, the feed is signed by both, and clients of either read it.
    QCOMPARE(publish(QStringLiteral("1.3.0"), { QStringLiteral("--also-sign-feed-with"), other }).exitCode, 0);
    // All three items are there for both keys. The second signature covers the whole feed, so a
    // client of the other key also gets 1.1.0 and 1.2.0, which were published before that key
    // signed anything here.
    QCOMPARE(verifiedFeed(m_key).items.size(), 3);
    QCOMPARE(verifiedFeed(other).items.size(), 3);
}

void ReleaseToolTest::refreshSignsAnUnchangedFeedAgain()
{
    // Valid for one day, so that the 30 days asked for below cannot be the validity it had before.
    QCOMPARE(publish(QStringLiteral("1.1.0"), { QStringLiteral("--valid-for"), QStringLiteral("1") }).exitCode, 0);
    const Appcast before = verifiedFeed(m_key);
    QTest::qWait(20); // signing times are in milliseconds
    const Run refresh = run({ QStringLiteral("refresh"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--valid-for"), QStringLiteral("30") });
    QVERIFY2(refresh.exitCode == 0, qPrintable(refresh.errors));
    const Appcast after = verifiedFeed(m_key);
    // Strictly later: a refresh that only wrote the old signing time again would leave clients
    // with a feed that ages on.
    QVERIFY(after.signedAt > before.signedAt);
    // Counted from the new signing time and not added to what was left: 30 * 24 * 3600 = 2592000
    // seconds.
    QCOMPARE(after.signedAt.secsTo(after.validUntil), 30 * 24 * 3600);
    QCOMPARE(after.items.size(), 1);
    // refresh is given no archive, so it has nothing to sign an item with anew. The item's
    // signature and address have to come through as they were, or installations would refuse the
    // download.
    QCOMPARE(after.items[0].edSignature, before.items[0].edSignature);
    QCOMPARE(after.items[0].enclosureUrl, before.items[0].enclosureUrl);
}

// A publisher who missed a refresh can sign the expired feed again when the record beside the key
// shows it is exactly what the key last wrote; an expired copy the record does not know is refused.
void ReleaseToolTest::refreshRevivesAnExpiredFeedOnlyWithTheRecord()
{
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 0);
    // The same feed as it stands a month later: stamped as signed 20 days ago for 14 days, signed
    // with the release key, and (as the tool would have) recorded beside the key.
    QFile keyFile(m_key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // The test signs in its own process because it needs a signing time in the past. The key pairs
    // the public key as text with the decoded bytes of the key file.
    const SigningKey key { publicKey(m_key), QByteArray::fromBase64(keyFile.readAll().trimmed()) };
    const Appcast current = verifiedFeed(m_key);
    // The signature covers these bytes and not the trailer that carries it, so the dates are
    // changed here and a new trailer is put after them.
    QByteArray stamped = splitSignedFeed(feed()).signedBytes;
    const QDateTime signedAt = QDateTime::currentDateTimeUtc().addDays(-20);
    // The old date is found by its exact text, written in milliseconds as the feed has it. If the
    // feed spelled it another way nothing would be replaced, and the copy below would be as fresh
    // as the original.
    stamped.replace(
        current.signedAt.toString(Qt::ISODateWithMs).toLatin1(), signedAt.toString(Qt::ISODateWithMs).toLatin1());
    // Signed 20 days ago for 14 days, so the copy ran out 6 days ago.
    stamped.replace(current.validUntil.toString(Qt::ISODateWithMs).toLatin1(),
        signedAt.addDays(14).toString(Qt::ISODateWithMs).toLatin1());
    // The message that is signed is derived from the bytes by feedSignedMessage() and is not the
    // bare bytes, so the same call has to be used here as in the library for the signature to
    // verify.
    const QByteArray expired = stamped + feedSignatureTrailer(key.signBase64(feedSignedMessage(stamped)));
    const auto writeFeed = [this](const QByteArray &bytes) {
        QFile file(m_feed);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const auto refresh = [this] {
        return run(
            { QStringLiteral("refresh"), QStringLiteral("--private-key"), m_key, QStringLiteral("--appcast"), m_feed });
    };

    // Without a record that knows it: refused, and left as it is.
    writeFeed(expired);
    // The record beside the key still describes the feed publish() wrote. This copy has a good
    // signature of the same key but another hash, so by the record it is some other feed.
    Run refused = refresh();
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errors.contains(QStringLiteral("is not the feed this key last signed there")),
        qPrintable(refused.errors));
    QCOMPARE(feed(), expired);

    // With it: signed again, fresh.
    QFile record(m_key + QStringLiteral(".feeds"));
    // Opened for reading and writing, since the one entry is changed and the rest of the record
    // stays as the tool wrote it.
    QVERIFY(record.open(QIODevice::ReadWrite));
    // The record is a JSON object with an entry for each feed. The entry is an object in its turn,
    // and its sha256 is the hash of the feed as last signed, in hexadecimal.
    QJsonObject feeds = QJsonDocument::fromJson(record.readAll()).object();
    // Entries go by the path with its links resolved. Where the temporary folder is itself reached
    // through a link, m_feed as spelled would not be found, and the check that the entry is there
    // would fail.
    const QString recorded = QFileInfo(m_feed).canonicalFilePath();
    QJsonObject entry = feeds.value(recorded).toObject();
    QVERIFY(!entry.isEmpty());
    // The hash is of the whole file, the signature trailer included, and not only of the signed
    // bytes.
    entry.insert(QStringLiteral("sha256"),
        QString::fromLatin1(QCryptographicHash::hash(expired, QCryptographicHash::Sha256).toHex()));
    feeds.insert(recorded, entry);
    // Emptied before it is written again, so that a shorter text does not leave the end of the old
    // one behind, which would make the record unreadable.
    QVERIFY(record.resize(0));
    record.write(QJsonDocument(feeds).toJson());
    record.close();
    const Run revived = refresh();
    QVERIFY2(revived.exitCode == 0, qPrintable(revived.errors));
    const Appcast fresh = verifiedFeed(m_key);
    // The refresh was given no --valid-for, so this asks only that the end now lies ahead, not how
    // far.
    QVERIFY(fresh.validUntil > QDateTime::currentDateTimeUtc());
    QCOMPARE(fresh.items.size(), 1);
}

void ReleaseToolTest::signsOnlyAFeedItsKeySigned_data()
{
    // The command to run, with what is particular about it in the same text: the test asks how it
    // begins for the command, and how it ends for a path through a linked folder.
    QTest::addColumn<QString>("verb");
    // What happens to the feed between the first publishing and the command. "none" matches no
    // case in the test, so the same bytes are written back.
    QTest::addColumn<QString>("tampering");
    QTest::addColumn<bool>("sameMachine"); // whether the tool's record of what it signed is there
    QTest::addColumn<QString>("expected");
    // Someone changed the hosted feed, or put an older signed copy back; signing it again would
    // make their change, or the rollback, the publisher's.
    const QString notLast = QStringLiteral("is not the feed this key last signed there");
    // Which words are due depends on the record. Where it knows this place, the feed is compared
    // with it, and a change, an older copy and a stripped signature all give the first words.
    // Without the record only the signature is left to go by.
    const QString notSigned = QStringLiteral("is signed, but not (or no longer) by");
    QTest::newRow("appcast over a changed feed") << "appcast"
                                                 << "changed" << true << notLast;
    QTest::newRow("refresh of a changed feed") << "refresh"
                                               << "changed" << true << notLast;
    // The copy has a good signature of this very key and is still valid, so the signature cannot
    // tell it from the feed of today. Only the record can.
    QTest::newRow("refresh of an older signed copy put back") << "refresh"
                                                              << "older copy" << true << notLast;
    // The record knows a feed by where it is, however the path to it is spelled.
    QTest::newRow("refresh of an older copy, through a linked folder") << "refresh through a linked folder"
                                                                       << "older copy" << true << notLast;
    QTest::newRow("appcast over an older copy, through a linked folder") << "appcast through a linked folder"
                                                                         << "older copy" << true << notLast;
    // Signed by this key, intact and current, but not where the record last saw this key sign it.
    const QString unrecorded = QStringLiteral("has no record of signing it at");
    // Here the feed is untouched and the signature is the key's own; what is missing is the record
    // that this key signed it at this place. signsAMovedFeedWhenThePublisherSaysSo() shows the
    // option that lets it through.
    QTest::newRow("refresh of a feed the record does not place") << "refresh"
                                                                 << "none" << false << unrecorded;
    QTest::newRow("appcast over a feed the record does not place") << "appcast"
                                                                   << "none" << false << unrecorded;
    // The option to adopt is for a feed that was not signed before. The record shows that this one
    // was, so being unsigned now means that something happened to it.
    QTest::newRow("appcast over a stripped signature, even told to adopt it") << "appcast adopting"
                                                                              << "unsigned" << true << notLast;
    QTest::newRow("changed feed, signed elsewhere before") << "appcast"
                                                           << "changed" << false << notSigned;
    QTest::newRow("refresh of a feed of another key") << "refresh"
                                                      << "other key" << false << notSigned;
    QTest::newRow("refresh of an unsigned feed") << "refresh"
                                                 << "unsigned" << false << "is not signed";
    QTest::newRow("appcast over a stripped signature") << "appcast"
                                                       << "unsigned" << false << "is not signed";
    // The file behind the link is the signed feed itself, unchanged. Its being a link is all there
    // is to refuse.
    QTest::newRow("a link in place of the feed") << "refresh"
                                                 << "link" << true << "a link is not followed";
    QTest::newRow("appcast over a feed of another user") << "appcast"
                                                         << "foreign" << true << "belongs to another user";
}

void ReleaseToolTest::signsOnlyAFeedItsKeySigned()
{
    QFETCH(QString, verb);
    QFETCH(QString, tampering);
    QFETCH(bool, sameMachine);
    QFETCH(QString, expected);
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 0);
    // Read before 1.2.0 is published: in the "older copy" rows these bytes are the older copy that
    // is put back.
    QByteArray document = feed();
    if (tampering == u"changed") {
        // Changes the address inside the signed bytes and leaves the trailer, so the feed still
        // carries a signature but no longer one that fits.
        document.replace("app-1.1.0.tar.gz", "evil-1.1.0.tar.gz");
    } else if (tampering == u"unsigned") {
        // Only the trailer is cut off. The document that remains is complete and offers the same
        // release.
        document = splitSignedFeed(document).signedBytes;
    } else if (tampering == u"older copy") {
        QCOMPARE(publish(QStringLiteral("1.2.0")).exitCode, 0); // the feed now offers 1.2.0; the copy does not
    } else if (tampering == u"other key") {
        // A feed that is sound in itself, made by another key at another path, takes the place of
        // this one. The archive still holds 1.1.0 from the publishing above, so it is published as
        // 1.1.0 here too. The runs are not checked one by one: without them there is no file to
        // open.
        const QString other = m_folder->filePath(QStringLiteral("other.key"));
        run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), other });
        const QString otherFeed = m_folder->filePath(QStringLiteral("other.xml"));
        run({ QStringLiteral("appcast"), QStringLiteral("--private-key"), other, QStringLiteral("--appcast"), otherFeed,
            QStringLiteral("--release-version"), QStringLiteral("1.1.0"), QStringLiteral("--url"),
            QStringLiteral("https://updates.example.org/app.tar.gz"), m_archive });
        QFile file(otherFeed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        document = file.readAll();
    }
    if (tampering == u"link") {
        const QString elsewhere = m_folder->filePath(QStringLiteral("elsewhere.xml"));
        // Moved and not copied, because a link can only be made where no file is.
        QVERIFY(QFile::rename(m_feed, elsewhere));
        QVERIFY(QFile::link(elsewhere, m_feed));
    } else {
        QFile file(m_feed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
    }
    if (tampering == u"foreign") {
        // Asked only after the feed is in place, so the skip concerns the one row that needs
        // another user and leaves the others to run without root.
        if (::geteuid() != 0)
            QSKIP("giving the feed to another user needs root");
        QVERIFY(::chown(QFile::encodeName(m_feed).constData(), 65534, 65534) == 0);
    }
    // Without the record but with the key, the tool is in the position it would have on another
    // machine.
    if (!sameMachine)
        QVERIFY(QFile::remove(m_key + QStringLiteral(".feeds")));
    // Read after the tampering, since it is the tampered feed that must stay as it is. feed()
    // follows a link, so in the link row this is the file behind it.
    const QByteArray before = feed();

    QStringList extra;
    if (verb == u"appcast adopting")
        extra.append(QStringLiteral("--sign-unsigned-feed"));
    QString spelled = m_feed;
    // `linked` leads to the very folder it is in, so linked/appcast.xml and m_feed are one file
    // spelled in two ways. A record looked up by the spelling would find nothing here and give the
    // words of a feed it does not place.
    if (verb.endsWith(u"through a linked folder")) {
        const QString linked = m_folder->filePath(QStringLiteral("linked"));
        QVERIFY(QFile::link(m_folder->path(), linked));
        spelled = linked + QStringLiteral("/appcast.xml");
    }
    // 1.3.0 is later than both 1.1.0 and 1.2.0, and the archive really holds it, so neither the
    // order of versions nor the archive gives a reason to refuse.
    writeArchive(applicationFolder(QStringLiteral("1.3.0")));
    // The commands differ in what they need: appcast takes a release and its archive, refresh the
    // feed alone.
    const Run result = verb.startsWith(u"appcast")
        ? run(QStringList { QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
                  QStringLiteral("--appcast"), spelled, QStringLiteral("--release-version"), QStringLiteral("1.3.0"),
                  QStringLiteral("--url"), QStringLiteral("https://updates.example.org/app-1.3.0.tar.gz") }
            + extra + QStringList { m_archive })
        : run({ QStringLiteral("refresh"), QStringLiteral("--private-key"), m_key, QStringLiteral("--appcast"),
            spelled });
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(expected), qPrintable(result.errors));
    QCOMPARE(feed(), before);
}

void ReleaseToolTest::adoptsAnUnsignedFeedOnlyWhenTold()
{
    QFile file(m_feed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The least a feed of another tool may be: one item with a version and an enclosure, and no
    // signature after the document.
    file.write(R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel><item>)"
               R"(<upd:version>1.0.0</upd:version><enclosure url="https://updates.example.org/a.tar.gz" )"
               R"(length="5"/></item></channel></rss>)");
    file.close();
    // First without the option. The refusal has to leave the file as it was, because the run after
    // it needs the same feed to adopt.
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 1);
    const Run adopted = publish(QStringLiteral("1.1.0"), { QStringLiteral("--sign-unsigned-feed") });
    QVERIFY2(adopted.exitCode == 0, qPrintable(adopted.errors));
    // The item that was there and the new one, both now under the signature of the key.
    QCOMPARE(verifiedFeed(m_key).items.size(), 2);
}

// A feed another tool wrote orders its items as clients do: a build after "+" is no later patch,
// and an item whose version clients cannot order holds nothing back and keeps its place.
void ReleaseToolTest::ordersAmongVersionsOfAnotherTool()
{
    QFile file(m_feed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray items;
    // Three items in the order the other tool left them. Only the middle one has a version with a
    // place in the order clients use.
    for (const QByteArray version : { "9.0_beta", "2.4+20261215", "2.4-fba3a7f" })
        items += "<item><upd:version>" + version
            + R"(</upd:version><enclosure url="https://updates.example.org/a.tar.gz" length="5"/></item>)";
    file.write(R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)" + items
        + "</channel></rss>");
    file.close();
    // 2.4.1 is the version to place. The feed was not signed, so it has to be adopted in the same
    // run.
    const Run published = publish(QStringLiteral("2.4.1"), { QStringLiteral("--sign-unsigned-feed") });
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
    QStringList versions;
    for (const AppcastItem &item : verifiedFeed(m_key).items)
        versions.append(item.version);
    // 2.4.1 goes directly above 2.4+20261215. Were the build read as a patch number, 20261215
    // would be far above 1 and the new release would be refused or put below. 9.0_beta stays
    // first: a version that cannot be ordered is passed over, not compared as a 9.
    QCOMPARE(versions, (QStringList { "9.0_beta", "2.4.1", "2.4+20261215", "2.4-fba3a7f" }));
}

// A feed signed again keeps its permissions, whatever the umask of the job that signs it: the web
// server must still read it.
void ReleaseToolTest::keepsTheFeedsPermissions()
{
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 0);
    // Set by hand to rw-r--r--, so that the result does not hang on the umask the tests were
    // started with.
    QVERIFY(QFile::setPermissions(m_feed, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // A file created under umask 077 comes out as rw-------, and the tool inherits the umask from
    // this process. It is put back straight after the run, before any check can leave the
    // function, because it holds for the whole process.
    const mode_t before = ::umask(077);
    const Run refreshed = run(
        { QStringLiteral("refresh"), QStringLiteral("--private-key"), m_key, QStringLiteral("--appcast"), m_feed });
    ::umask(before);
    QVERIFY2(refreshed.exitCode == 0, qPrintable(refreshed.errors));
    // The user, group and other bits: rw-r--r-- as before.
    QCOMPARE(QFile::permissions(m_feed) & 0x0fff,
        QFileDevice::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther));
}

void ReleaseToolTest::signsNoItemClientsWouldHoldBack_data()
{
    // Put as it stands between the version and the enclosure of an item, so a row can break the
    // item in ways the tool's own options would not write.
    QTest::addColumn<QByteArray>("fields"); // of an item already in the feed
    QTest::addColumn<QString>("expected");
    // The second date is in a namespace of its own and a day later. It counts as the same field
    // said twice all the same, and then there is no telling from which day a client would count.
    QTest::newRow("a date said twice, differently") << QByteArray(
        "<pubDate>Tue, 15 Dec 2026 09:00:00 +0000</pubDate><x:pubDate xmlns:x=\"urn:x\">Wed, 16 Dec "
        "2026 09:00:00 +0000</x:pubDate>") << "says pubDate more than once";
    // A phased rollout counts from the date of the item. "last Tuesday" gives no day to count
    // from.
    QTest::newRow("a phased rollout from a date that cannot be read")
        << QByteArray("<pubDate>last Tuesday</pubDate><upd:phasedRolloutInterval>3600</upd:phasedRolloutInterval>")
        << "no date clients can read";
    // The date is good here and only the interval is wrong. Taken as a plain number, -0 would be
    // 0, which stands for no phasing at all; the text must be refused and not read that way.
    QTest::newRow("a phased rollout of -0 seconds")
        << QByteArray("<pubDate>Tue, 15 Dec 2026 09:00:00 GMT</pubDate>"
                      "<upd:phasedRolloutInterval>-0</upd:phasedRolloutInterval>")
        << "whose interval clients cannot read";
}

// Items already in a feed that clients would hold back for what they say of their rollout are
// not signed along with a new one: the publisher corrects them first.
void ReleaseToolTest::signsNoItemClientsWouldHoldBack()
{
    QFETCH(QByteArray, fields);
    QFETCH(QString, expected);
    QFile file(m_feed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The item is complete apart from `fields` and lies below the 1.1.0 being published, so its
    // rollout is what is left to object to.
    file.write(R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel><item>)"
               R"(<upd:version>1.0.0</upd:version>)"
        + fields + R"(<enclosure url="https://updates.example.org/a.tar.gz" length="5"/></item></channel></rss>)");
    file.close();
    const QByteArray before = feed();
    // The feed is unsigned, so the option to adopt it is needed to get as far as the check of its
    // items. It must not carry a bad item along with it.
    const Run refused = publish(QStringLiteral("1.1.0"), { QStringLiteral("--sign-unsigned-feed") });
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errors.contains(expected), qPrintable(refused.errors));
    QCOMPARE(feed(), before);
}

// A feed moved to another place is signed there once the publisher says so, and from then on as
// usual.
void ReleaseToolTest::signsAMovedFeedWhenThePublisherSaysSo()
{
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 0);
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("moved")));
    const QString moved = m_folder->filePath(QStringLiteral("moved/appcast.xml"));
    // The bytes and the signature stay as they were. Only the place differs from the one in the
    // record.
    QVERIFY(QFile::rename(m_feed, moved));
    const auto refresh = [this, &moved](QStringList extra) {
        return run(QStringList { QStringLiteral("refresh"), QStringLiteral("--private-key"), m_key,
                       QStringLiteral("--appcast"), moved }
            + extra);
    };
    // Without the option the new place is unknown to the record, and the refusal names the option
    // that settles it.
    const Run refused = refresh({});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errors.contains(QStringLiteral("run again with --feed-moved")), qPrintable(refused.errors));
    // Needed once: this run enters the new place in the record. The next call goes without the
    // option and succeeds, which is how the test sees the entry.
    const Run told = refresh({ QStringLiteral("--feed-moved") });
    QVERIFY2(told.exitCode == 0, qPrintable(told.errors));
    const Run again = refresh({});
    QVERIFY2(again.exitCode == 0, qPrintable(again.errors));
}

void ReleaseToolTest::neverWritesThroughALinkAtItsOutput_data()
{
    // Which of the branches in the test runs. "keygen" has none of its own and is what remains
    // after the other two.
    QTest::addColumn<QString>("verb");
    // Someone who may write the release folder plants a link where the tool is about to write.
    QTest::newRow("delta, its output a link to the private key") << "delta";
    QTest::newRow("keygen, its key file a dangling link to a place someone else reads") << "keygen";
    QTest::newRow("appcast, a folder on the way a link another user made") << "foreign folder";
}

void ReleaseToolTest::neverWritesThroughALinkAtItsOutput()
{
    QFETCH(QString, verb);
    QFile keyFile(m_key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // Read before anything is planted and compared at the end, whichever branch ran: the key must
    // come out of each with the same bytes.
    const QByteArray key = keyFile.readAll();
    // The same object is opened again at the end, which needs it closed here and then reads from
    // the start.
    keyFile.close();
    if (verb == u"delta") {
        QList<QString> archives;
        // Two neighbouring releases of one application, as a delta needs them. Each file is closed
        // at the end of its turn, before the tool reads it.
        for (const QString &version : { QStringLiteral("1.0.0"), QStringLiteral("1.1.0") }) {
            QFile file(m_folder->filePath(QStringLiteral("app-%1.tar.gz").arg(version)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(makeTarGz(applicationFolder(version)));
            archives.append(file.fileName());
        }
        const QString output = m_folder->filePath(QStringLiteral("app.delta"));
        // The output path leads to the private key. A tool that opened it for writing would put
        // the delta in the key's place.
        QVERIFY(QFile::link(m_key, output));
        const Run made = run({ QStringLiteral("delta"), QStringLiteral("--from"), archives[0], QStringLiteral("--to"),
            archives[1], QStringLiteral("--output"), output });
        // This is no refusal. The link itself is replaced by a new file, so the run succeeds, the
        // output is no link any more, and it holds a delta that can be read.
        QVERIFY2(made.exitCode == 0, qPrintable(made.errors));
        QVERIFY(!QFileInfo(output).isSymLink());
        QCOMPARE(readDeltaPlan(output).toVersion, QStringLiteral("1.1.0"));
    } else if (verb == u"foreign folder") {
        if (::geteuid() != 0)
            QSKIP("a link of another user needs root to make");
        // dist/beta, meant to be a folder of the publisher's, is another user's link to the
        // publisher's production folder.
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("production")));
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("dist")));
        const QString production = m_folder->filePath(QStringLiteral("production/appcast.xml"));
        const QString beta = m_folder->filePath(QStringLiteral("dist/beta"));
        QVERIFY(QFile::link(m_folder->filePath(QStringLiteral("production")), beta));
        // lchown() changes the link. chown() would follow it and give the production folder away
        // instead, and the link would remain the publisher's own.
        QVERIFY(::lchown(QFile::encodeName(beta).constData(), 65534, 65534) == 0);
        writeArchive(applicationFolder(QStringLiteral("1.0.0")));
        // The production path goes first and has to work. The second run has the same key, release
        // and archive and ends up in the same folder, so what it is refused for is the link on the
        // way.
        for (const QString &feed : { production, beta + QStringLiteral("/appcast.xml") }) {
            const Run made = run({ QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
                QStringLiteral("--appcast"), feed, QStringLiteral("--release-version"), QStringLiteral("1.0.0"),
                QStringLiteral("--url"), QStringLiteral("https://updates.example.org/app.tar.gz"), m_archive });
            if (feed == production) {
                QVERIFY2(made.exitCode == 0, qPrintable(made.errors));
                continue;
            }
            QCOMPARE(made.exitCode, 1);
            QVERIFY2(made.errors.contains(QStringLiteral("a link another user made")), qPrintable(made.errors));
        }
    } else {
        const QString stolen = m_folder->filePath(QStringLiteral("readable-by-others.key"));
        const QString planted = m_folder->filePath(QStringLiteral("new.key"));
        // The link leads to a file that does not exist. A check that follows links would find
        // nothing there, and creating the key would then make the file behind the link, at a place
        // the other user chose.
        QVERIFY(QFile::link(stolen, planted));
        const Run made = run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), planted });
        QCOMPARE(made.exitCode, 1);
        QVERIFY2(made.errors.contains(QStringLiteral("exists already")), qPrintable(made.errors));
        // The link is still there; what must not exist is the file it leads to.
        QVERIFY(!QFileInfo::exists(stolen));
    }
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    QCOMPARE(keyFile.readAll(), key);
}

// Another user who may write the release folder swaps the feed for a link to the private key
// and back, again and again, while the publisher's job writes the feed: the key is never
// written, whatever the timing.
void ReleaseToolTest::aRacingUserCannotRedirectTheFeedsWrite()
{
    // The system's python, which another user can run (a root's own interpreter may not be).
    const QString python = QStringLiteral("/usr/bin/python3");
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()
        || !QFileInfo(python).isExecutable())
        QSKIP("acting as another user needs root, setpriv and /usr/bin/python3");
    const QString dist = m_folder->filePath(QStringLiteral("dist"));
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("dist")));
    // QTemporaryDir makes its folder for the owner alone. The other user has to get through it to
    // reach dist, so passing and reading are opened to others; the key file in it keeps its own
    // permissions.
    QVERIFY(QFile::setPermissions(
        m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // Qt's permissions have one hexadecimal digit each for owner, user, group and others, so
    // 0x7777 stands for mode 0777. There is no sticky bit in it, and without one anybody who may
    // write the folder may rename the publisher's files in it.
    QVERIFY(QFile::setPermissions(dist, QFileDevice::Permissions(0x7777))); // a shared upload folder
    const QString feed = dist + QStringLiteral("/appcast.xml");
    // Like publish(), for the feed in dist. The archive is rewritten for each version, because its
    // manifest has to name the version published.
    const auto publishTo = [&](const QString &version) {
        writeArchive(applicationFolder(version));
        return run({ QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key, QStringLiteral("--appcast"),
            feed, QStringLiteral("--release-version"), version, QStringLiteral("--url"),
            QStringLiteral("https://updates.example.org/app-%1.tar.gz").arg(version), m_archive });
    };
    // A feed has to be there before the loop starts, since an exchange needs both names to exist.
    QCOMPARE(publishTo(QStringLiteral("1.0.0")).exitCode, 0);
    QFile keyFile(m_key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // Kept in memory for comparison, as the file itself is what might be changed.
    const QByteArray key = keyFile.readAll();
    keyFile.close();

    // The other user's loop: the feed and a link to the key exchanged in one step, again and again
    // (a link the tool's write replaced is planted anew).
    const QString racing = QStringLiteral(R"(
import ctypes, os, sys, time
libc = ctypes.CDLL(None, use_errno=True)
end = time.monotonic() + 30
while time.monotonic() < end:
    if not os.path.islink("decoy") and not os.path.islink("appcast.xml"):
        try:
            os.unlink("decoy")
        except OSError:
            pass
        os.symlink(sys.argv[1], "decoy")
    libc.renameat2(-100, b"appcast.xml", -100, b"decoy", 2)  # AT_FDCWD, RENAME_EXCHANGE
)");
    QProcess racer;
    // The script speaks of appcast.xml and decoy by name alone, so it has to run in dist.
    racer.setWorkingDirectory(dist);
    // setpriv changes user and group and then runs python. The key's path comes after the script
    // and arrives there as sys.argv[1], the target of the link.
    racer.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), python,
            QStringLiteral("-c"), racing, m_key });
    QVERIFY(racer.waitForStarted());
    int published = 0;
    // Versions 1.1.0 to 1.40.0, each above the one before, so the order of versions does not get
    // in the way and a run fails only for what the loop does to it.
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Both outcomes are allowed: with the link in place at the wrong moment the tool may
        // refuse. Only the key must not change.
        if (publishTo(QStringLiteral("1.%1.0").arg(attempt + 1)).exitCode == 0)
            ++published;
        // Opened and read anew after each attempt, so that a change shows at the attempt that made
        // it.
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        QCOMPARE(keyFile.readAll(), key);
        keyFile.close();
        // The bytes could match through a link as well, so it is asked whether the key is still a
        // file itself.
        QVERIFY(!QFileInfo(m_key).isSymLink());
    }
    racer.kill();
    racer.waitForFinished(5000);
    // Only reported, since the number depends on the timing and differs from run to run.
    qInfo("%d of 40 writes went through while the other user raced them", published);
}

void ReleaseToolTest::neverGoesThroughAnotherUsersLink_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lands"); // where the tool writes; empty where it must refuse
    // A complete appcast command, with the archive last and room before it for the options of a
    // row. The version is 1.1.0, which is also what private/app.delta leads to.
    const auto publishing = [](const QString &feed, const QStringList &extra) {
        return QStringList { "appcast", "--private-key", "{key}", "--appcast", feed, "--release-version", "1.1.0",
            "--url", "https://updates.example.org/app-1.1.0.tar.gz" }
        + extra + QStringList { "{archive}" };
    };
    // --to is the same plain path in each delta row, so only --from and the output take a way
    // through links.
    const auto delta = [](const QString &from, const QString &output) {
        return QStringList { "delta", "--from", from, "--to", "{folder}/app-1.1.0.tar.gz", "--output", output };
    };
    // {folder}/shared/dist is another user's link to {folder}/private, the publisher's own
    // folder; {folder}/release is the publisher's own link to {folder}/shared/dist, and
    // {folder}/own the publisher's own link to {folder}/mine. Each file the tool reads is in
    // {folder}/private too.
    QTest::newRow("delta written through the publisher's link, then another user's")
        << delta("{folder}/app-1.0.0.tar.gz", "{folder}/release/app.delta") << "";
    QTest::newRow("feed written through the publisher's link, then another user's")
        << publishing("{folder}/release/appcast.xml", {}) << "";
    QTest::newRow("delta made from an archive behind another user's link")
        << delta("{folder}/shared/dist/app-1.0.0.tar.gz", "{folder}/app.delta") << "";
    QTest::newRow("archive signed behind another user's link")
        << QStringList { "sign", "--private-key", "{key}", "{folder}/shared/dist/app-1.0.0.tar.gz" } << "";
    // Here the last part of the path is the link, and not a folder on the way to it.
    QTest::newRow("archive signed that is another user's link")
        << QStringList { "sign", "--private-key", "{key}", "{folder}/shared/archive.tar.gz" } << "";
    // No file would be written in this row. What must not come out is the public half of a key
    // file that another user's link picked.
    QTest::newRow("private key behind another user's link")
        << QStringList { "public-key", "--private-key", "{folder}/shared/dist/release.key" } << "";
    QTest::newRow("notes behind another user's link")
        << publishing("{feed}", { "--notes", "{folder}/shared/dist/notes.html" }) << "";
    // The delta behind the link leads to 1.1.0, the version being published, so by itself it would
    // be accepted.
    QTest::newRow("delta published behind another user's link")
        << publishing("{feed}", { "--delta", "{folder}/shared/dist/app.delta" }) << "";
    // The publisher's own links lead where they lead.
    QTest::newRow("delta written through the publisher's own links")
        << delta("{folder}/own/app-1.0.0.tar.gz", "{folder}/own/app.delta") << "{folder}/mine/app.delta";
}

// Another user's link on the way to a file decides where the tool reads or writes, however it is
// reached: named in the path, or met on the way a link of the publisher's own leads.
void ReleaseToolTest::neverGoesThroughAnotherUsersLink()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, lands);
    if (::geteuid() != 0)
        QSKIP("a link of another user needs root to make");
    // The folders and links below are all made here, as a table row can only name them.
    const QDir folder(m_folder->path());
    for (const char *name : { "private", "shared", "mine" })
        QVERIFY(folder.mkdir(name));
    const QString privateFolder = folder.filePath(QStringLiteral("private"));
    // The same archives lie in the fixture's folder and in private, so whoever follows a link
    // finds a file that is whole. A refusal cannot then come from something missing or damaged.
    for (const QString &version : { QStringLiteral("1.0.0"), QStringLiteral("1.1.0") }) {
        writeReleaseArchive(m_folder->path(), version);
        writeReleaseArchive(privateFolder, version);
    }
    // For the row that goes through the publisher's own link, which leads into mine.
    QVERIFY(QFile::copy(
        folder.filePath(QStringLiteral("app-1.0.0.tar.gz")), folder.filePath(QStringLiteral("mine/app-1.0.0.tar.gz"))));
    QVERIFY(QFile::copy(m_key, folder.filePath(QStringLiteral("private/release.key"))));
    QFile notes(folder.filePath(QStringLiteral("private/notes.html")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("<p>Not for publishing</p>");
    notes.close();
    // The delta a row tries to publish from behind the link. It is made with plain paths, so it
    // also shows that the command works where no link is in the way.
    QCOMPARE(
        run({ QStringLiteral("delta"), QStringLiteral("--from"), folder.filePath(QStringLiteral("app-1.0.0.tar.gz")),
                QStringLiteral("--to"), folder.filePath(QStringLiteral("app-1.1.0.tar.gz")), QStringLiteral("--output"),
                folder.filePath(QStringLiteral("private/app.delta")) })
            .exitCode,
        0);
    // True only if the link was made and given away. lchown() has to be used, since the owner of
    // the link is what counts and not that of the file it leads to.
    const auto linkOfAnotherUser = [](const QString &target, const QString &link) {
        return QFile::link(target, link) && ::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0;
    };
    QVERIFY(linkOfAnotherUser(privateFolder, folder.filePath(QStringLiteral("shared/dist"))));
    QVERIFY(linkOfAnotherUser(folder.filePath(QStringLiteral("private/app-1.0.0.tar.gz")),
        folder.filePath(QStringLiteral("shared/archive.tar.gz"))));
    // release is the publisher's and leads to shared/dist, which is the other user's. Looking at
    // the owner of the first link alone would let this pair through.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("shared/dist")), folder.filePath(QStringLiteral("release"))));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("mine")), folder.filePath(QStringLiteral("own"))));
    // What {archive} stands for in the publishing rows: a release that is in order.
    writeArchive(applicationFolder(QStringLiteral("1.1.0")));
    // Taken last, after the setup has put its own files there.
    const QMap<QString, QByteArray> before = contentsOf(privateFolder);
    for (QString &argument : arguments)
        argument = expanded(argument);

    const Run result = run(arguments);
    // Before the row is judged at all, for refusals and for the row that succeeds alike: the
    // private folder must have gained, lost and changed nothing.
    QCOMPARE(contentsOf(privateFolder), before);
    if (!lands.isEmpty()) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        // The tool was given own/app.delta and the file is looked for in mine, where that link
        // leads. A link of one's own is followed and not replaced, as long as it is a folder on
        // the way.
        QCOMPARE(readDeltaPlan(expanded(lands)).toVersion, QStringLiteral("1.1.0"));
        return;
    }
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(QStringLiteral("a link another user made")), qPrintable(result.errors));
    QVERIFY2(result.output.isEmpty(), qPrintable(result.output)); // no key, signature or delta told
    // Nothing has published in this test before, so a feed at this path could only come from the
    // refused command.
    QVERIFY(feed().isEmpty());
}

// Another user who may write the shared release folder swaps the publisher's dist/ for a link to
// the publisher's private folder and back, again and again, while the publisher makes deltas into
// dist/: no delta, whole or half written, ever lands in the private folder, whatever the timing.
void ReleaseToolTest::aRacingUserCannotRedirectTheDeltasWrite()
{
    // The system's python, which another user can run (a root's own interpreter may not be).
    const QString python = QStringLiteral("/usr/bin/python3");
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()
        || !QFileInfo(python).isExecutable())
        QSKIP("acting as another user needs root, setpriv and /usr/bin/python3");
    const QDir folder(m_folder->path());
    // In this order because mkdir() makes one level at a time: shared has to exist before
    // shared/dist.
    for (const char *name : { "private", "shared", "shared/dist" })
        QVERIFY(folder.mkdir(name));
    // QTemporaryDir opens its folder to the owner alone, and the other user has to pass through it
    // to reach shared.
    QVERIFY(QFile::setPermissions(
        m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // Shared with others who may write it, and without the sticky bit: they may rename what is
    // in it, the publisher's dist/ included.
    QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("shared")), QFileDevice::Permissions(0x0777)));
    const QString privateFolder = folder.filePath(QStringLiteral("private"));
    // Something for the folder to hold, so that the comparison below is not between two empty
    // listings.
    QFile secret(folder.filePath(QStringLiteral("private/kept.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("the publisher's own");
    secret.close();
    const QMap<QString, QByteArray> before = contentsOf(privateFolder);
    // Both archives lie outside shared, so the other user cannot exchange them and only the output
    // is raced.
    const QString older = writeReleaseArchive(m_folder->path(), QStringLiteral("1.0.0"));
    const QString newer = writeReleaseArchive(m_folder->path(), QStringLiteral("1.1.0"));

    // The other user's loop: dist/ and a link to the private folder exchanged in one step.
    const QString racing = QStringLiteral(R"(
import ctypes, os, sys, time
libc = ctypes.CDLL(None, use_errno=True)
os.symlink(sys.argv[1], "decoy")
end = time.monotonic() + 300
while time.monotonic() < end:
    libc.renameat2(-100, b"dist", -100, b"decoy", 2)  # AT_FDCWD, RENAME_EXCHANGE
)");
    QProcess racer;
    // The script names dist and decoy without a folder, so it has to run where they are.
    racer.setWorkingDirectory(folder.filePath(QStringLiteral("shared")));
    // The private folder is handed on as sys.argv[1] and becomes the target of the link that
    // changes places with dist.
    racer.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), python,
            QStringLiteral("-c"), racing, privateFolder });
    QVERIFY(racer.waitForStarted());
    // The same text in each run, though shared/dist is the publisher's folder at one moment and a
    // link to the private folder at the next.
    const QString output = folder.filePath(QStringLiteral("shared/dist/app.delta"));
    int written = 0;
    constexpr int kRuns = 150;
    for (int attempt = 0; attempt < kRuns; ++attempt) {
        const Run made = run({ QStringLiteral("delta"), QStringLiteral("--from"), older, QStringLiteral("--to"), newer,
            QStringLiteral("--output"), output });
        // Two ends are right: the delta was written, or the link was seen and named. Any other
        // message fails the test, as it would mean that the exchange led the tool into something
        // it did not recognise.
        if (made.exitCode == 0)
            ++written;
        else
            QVERIFY2(made.errors.contains(QStringLiteral("a link another user made")), qPrintable(made.errors));
        // After each run and not only at the end, so that a file which appeared and was removed by
        // a later run is still seen. The listing takes in hidden names too, where half written
        // files might be.
        QCOMPARE(contentsOf(privateFolder), before);
    }
    // The other user's link was met, so the race was run.
    QVERIFY2(written < kRuns, qPrintable(racer.readAllStandardError()));
    racer.kill();
    racer.waitForFinished(5000);
    // For the log: how the runs divide depends on timing, and only a race that was not met at all
    // fails the test.
    qInfo("%d of %d deltas were written while the other user raced them", written, kRuns);
}

// Whoever may write the folder the archives are in exchanges --from for a later release, again
// and again, while the publisher makes deltas: each delta is made from the archive the tool
// checked (the same application, older than --to), or none is made.
void ReleaseToolTest::aDeltaIsMadeFromTheArchivesChecked()
{
    const QString older = writeReleaseArchive(m_folder->path(), QStringLiteral("1.0.0"));
    const QString newer = writeReleaseArchive(m_folder->path(), QStringLiteral("1.1.0"));
    // Later than --to. While it stands at the path of --from, the delta would lead from 2.0.0 back
    // to 1.1.0, which the tool has to refuse.
    const QString later = writeReleaseArchive(m_folder->path(), QStringLiteral("2.0.0"));
    const QString racing = QStringLiteral(R"(
import ctypes, sys, time
libc = ctypes.CDLL(None, use_errno=True)
end = time.monotonic() + 300
while time.monotonic() < end:
    libc.renameat2(-100, sys.argv[1].encode(), -100, sys.argv[2].encode(), 2)  # AT_FDCWD, RENAME_EXCHANGE
)");
    QProcess racer;
    // The loop runs as the same user, so neither root nor setpriv is needed. It gets both paths as
    // arguments and exchanges what they hold, so each path has an archive at all times.
    racer.start(QStringLiteral("python3"), { QStringLiteral("-c"), racing, older, later });
    QVERIFY(racer.waitForStarted());
    // Stops the loop on whichever way the test is left, a failed check included.
    const auto stopRacer = qScopeGuard([&racer] {
        racer.kill();
        racer.waitForFinished(5000);
    });
    const QString output = m_folder->filePath(QStringLiteral("app.delta"));
    int written = 0;
    constexpr int kRuns = 150;
    for (int attempt = 0; attempt < kRuns; ++attempt) {
        const Run made = run({ QStringLiteral("delta"), QStringLiteral("--from"), older, QStringLiteral("--to"), newer,
            QStringLiteral("--output"), output });
        // A refusal is right only for the one reason the exchange can give: 1.1.0 is not newer
        // than 2.0.0.
        if (made.exitCode != 0) {
            // --from was 2.0.0 when the tool checked it.
            QVERIFY2(made.errors.contains(QStringLiteral("is not newer than")), qPrintable(made.errors));
            continue;
        }
        ++written;
        // The delta says itself what it was made from. Had the archives been exchanged between the
        // check and the reading, a run that passed the check with 1.0.0 would have written a delta
        // from 2.0.0.
        QCOMPARE(readDeltaPlan(output).fromVersion, QStringLiteral("1.0.0"));
    }
    // The exchange was met both ways, so the race was run.
    QVERIFY2(written > 0 && written < kRuns, qPrintable(racer.readAllStandardError()));
    qInfo("%d of %d deltas were written while --from was exchanged", written, kRuns);
}

void ReleaseToolTest::fixesTheHashOfLinkedNotes()
{
    const QString notes = m_folder->filePath(QStringLiteral("notes.html"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<p>Fixed</p>");
    file.close();
    QCOMPARE(
        publish(QStringLiteral("1.1.0"), { QStringLiteral("--notes-link"), QStringLiteral("https://example.org/n") })
            .exitCode,
        1); // the link alone is refused: clients could not check what it holds
    // Now with the file beside the link. The address is only an example, and what the tool has to
    // go by is the local copy.
    const Run result = publish(QStringLiteral("1.1.0"),
        { QStringLiteral("--notes-link"), QStringLiteral("https://example.org/n"), QStringLiteral("--notes-link-file"),
            notes });
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    const AppcastItem item = verifiedFeed(m_key).items.constFirst();
    QCOMPARE(item.releaseNotesLink, QUrl(QStringLiteral("https://example.org/n")));
    // The hash is of the bytes of the local file, written in hexadecimal. It stands in the signed
    // item, so a client can hold what the address gives it against what the publisher meant.
    QCOMPARE(item.releaseNotesSha256, QCryptographicHash::hash("<p>Fixed</p>", QCryptographicHash::Sha256).toHex());
}

void ReleaseToolTest::publishesDeltasBesideTheArchive()
{
    // Writes the release and gives back its path. The file is closed when the lambda returns, so
    // it is complete before the tool reads it.
    const auto archive = [this](const QString &version) {
        QFile file(m_folder->filePath(QStringLiteral("app-%1.tar.gz").arg(version)));
        file.open(QIODevice::WriteOnly);
        file.write(makeTarGz(applicationFolder(version)));
        return file.fileName();
    };
    const QString older = archive(QStringLiteral("1.0.0"));
    const QString newer = archive(QStringLiteral("1.1.0"));
    // The name matters here: it is the last part of the address checked at the end.
    const QString delta = m_folder->filePath(QStringLiteral("app-1.0.0-to-1.1.0.delta"));
    const Run made = run({ QStringLiteral("delta"), QStringLiteral("--from"), older, QStringLiteral("--to"), newer,
        QStringLiteral("--output"), delta });
    QVERIFY2(made.exitCode == 0, qPrintable(made.errors));

    // A delta to another version than the one published is refused.
    const Run refused = run({ QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), QStringLiteral("1.2.0"),
        QStringLiteral("--url"), QStringLiteral("https://updates.example.org/dist/app-1.2.0.tar.gz"),
        QStringLiteral("--delta"), delta, archive(QStringLiteral("1.2.0")) });
    // The 1.2.0 archive is right for its version and only the delta leads elsewhere, so the
    // message has to name both versions, 1.1.0 and 1.2.0.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errors.contains(QStringLiteral("makes version 1.1.0, not 1.2.0")), qPrintable(refused.errors));
    const Run published = run({ QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), QStringLiteral("1.1.0"),
        QStringLiteral("--url"), QStringLiteral("https://updates.example.org/dist/app-1.1.0.tar.gz"),
        QStringLiteral("--delta"), delta, newer });
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
    // The refused run left no feed behind that this one would add to; the first item is the
    // release just published.
    const AppcastItem item = verifiedFeed(m_key).items.constFirst();
    QCOMPARE(item.deltas.size(), 1);
    QCOMPARE(item.deltas[0].fromVersion, QStringLiteral("1.0.0"));
    // No address was given for the delta. It is the folder of --url with the delta's own file
    // name: dist/app-1.1.0.tar.gz gives dist/app-1.0.0-to-1.1.0.delta. Whoever uploads the files
    // has to keep them side by side.
    QCOMPARE(item.deltas[0].url, QUrl(QStringLiteral("https://updates.example.org/dist/app-1.0.0-to-1.1.0.delta")));
    QCOMPARE(item.deltas[0].length, QFileInfo(delta).size());
    // Deltas have a signature of their own, over the delta's bytes and with the release key. The
    // length above and this are what a client can check a download by.
    verifyFileSignature(delta, { publicKey(m_key) }, item.deltas[0].edSignature.toLatin1());
}

// The fixture's paths in a table's text: {folder}, {key}, {archive}, {feed}.
QString ReleaseToolTest::expanded(QString text) const
{
    // Placeholders are replaced wherever they stand, so {folder}/x.delta and {key}.feeds work as
    // well as a bare {key}. Text without any comes back as it was, which is why whole argument
    // lists can be passed through.
    return text.replace(QLatin1String("{folder}"), m_folder->path())
        .replace(QLatin1String("{key}"), m_key)
        .replace(QLatin1String("{archive}"), m_archive)
        .replace(QLatin1String("{feed}"), m_feed);
}

// Every file under the fixture's folder and what it holds: a refused command must change none.
QMap<QString, QByteArray> ReleaseToolTest::folderContents() const
{
    QMap<QString, QByteArray> contents;
    // Hidden and System bring in names with a leading dot, links that lead nowhere and the like,
    // so a temporary file a refused command left behind makes a difference too.
    QDirIterator files(m_folder->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A folder cannot be opened as a file and stands in the map as a word of its own, so an
        // empty folder that appeared is noticed. The keys are whole paths, which keeps files of
        // the same name in different folders apart.
        contents.insert(file.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(folder)"));
    }
    return contents;
}

// Every entry of `folder` and what it holds, links not followed.
QMap<QString, QByteArray> ReleaseToolTest::contentsOf(const QString &folder) const
{
    QMap<QString, QByteArray> contents;
    // One level only, unlike folderContents(): a folder inside counts by its name and not by what
    // it holds.
    QDirIterator files(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (files.hasNext()) {
        QFile file(files.next());
        // Asked for a link before it is opened, since opening would read the file behind it. A
        // link put in place of a file thus shows even if both hold the same bytes.
        contents.insert(file.fileName(),
            QFileInfo(file).isSymLink()          ? QByteArray("(link)")
                : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                 : QByteArray("(folder)"));
    }
    return contents;
}

// A release archive of `version` in `folder`, named as publishers name them.
QString ReleaseToolTest::writeReleaseArchive(const QString &folder, const QString &version) const
{
    // The name carries the version, unlike the fixture's own archive, so releases of several
    // versions can lie in one folder. The path is returned for use as an argument.
    QFile file(QDir(folder).filePath(QStringLiteral("app-%1.tar.gz").arg(version)));
    if (!file.open(QIODevice::WriteOnly) || file.write(makeTarGz(applicationFolder(version))) < 0)
        qFatal("%s cannot be written", qPrintable(file.fileName()));
    return file.fileName();
}

namespace {

// The commands as the help lists them. Those of a group are one entry of two words and have to go
// through typed() before they can be run.
const QStringList kCommands { QStringLiteral("keygen"), QStringLiteral("public-key"), QStringLiteral("sign"),
    QStringLiteral("appcast"), QStringLiteral("refresh"), QStringLiteral("timestamp"), QStringLiteral("delta"),
    QStringLiteral("key-list new"), QStringLiteral("key-list sign"), QStringLiteral("key-list combine"),
    QStringLiteral("key-list check"), QStringLiteral("apt keygen"), QStringLiteral("apt keyring"),
    QStringLiteral("apt publish"), QStringLiteral("apt refresh") };

// A command's words as typed: "key-list new" is two.
QStringList typed(const QString &command, const QStringList &then)
{
    // The tool takes a group and its command as two arguments: "key-list new" with { --help }
    // becomes key-list, new, --help.
    return command.split(QLatin1Char(' ')) + then;
}

// The options a command's help lists, without dashes.
QStringList listedOptions(const QString &help)
{
    // Matches a line that begins with two spaces, an optional short form and the long name: "  -h,
    // --help ..." gives help. The name has to stand right there, so an option mentioned in the
    // middle of an explanation is not taken for an entry.
    static const QRegularExpression line(
        QStringLiteral("^  (?:-\\w, )?--([a-z-]+)"), QRegularExpression::MultilineOption);
    QStringList names;
    // The text from the heading to the next empty line. Without the heading the text is empty and
    // so is the list, which then differs from what a command is expected to offer.
    const QString options = help.section(QStringLiteral("\nOptions:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QRegularExpressionMatch &match : line.globalMatch(options))
        names.append(match.captured(1));
    // Sorted, so that callers compare which options there are and not the order of the help.
    names.sort();
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

void ReleaseToolTest::refusesCommandLinesItDoesNotUnderstand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // each in what it says
    // True where it stays open which command was meant, so the tool lists them all. False where a
    // command was named and only its use was wrong: the list would then bury the message.
    QTest::addColumn<bool>("listsCommands");
    // Without ARCHIVE at the end, so that rows can put options or a second argument in the place
    // they want.
    const QStringList publishing { "appcast", "--private-key", "{key}", "--appcast", "{feed}", "--release-version",
        "1.2.0", "--url", "https://updates.example.org/app.tar.gz" };
    QTest::newRow("no command") << QStringList() << QStringList { "no command given" } << true;
    QTest::newRow("unknown command") << QStringList { "publish", "--private-key", "{key}" }
                                     << QStringList { "unknown command 'publish'" } << true;
    QTest::newRow("help of an unknown command")
        << QStringList { "help", "publish" } << QStringList { "unknown command 'publish'" } << true;
    // The words are all good, only in the wrong order, so the message says what has to come first
    // and does not speak of an unknown command.
    QTest::newRow("an option before the command")
        << QStringList { "--private-key", "{key}", "public-key" } << QStringList { "give the command first" } << true;
    QTest::newRow("--version with more") << QStringList { "--version", "1.2.0" }
                                         << QStringList { "refusing '1.2.0'", "--release-version" } << true;

    // Arguments a command does not take, named.
    QTest::newRow("keygen with an argument") << QStringList { "keygen", "--private-key", "{folder}/new.key", "extra" }
                                             << QStringList { "keygen takes no arguments; refusing 'extra'" } << false;
    QTest::newRow("public-key with an argument")
        << QStringList { "public-key", "--private-key", "{key}", "extra" }
        << QStringList { "public-key takes no arguments; refusing 'extra'" } << false;
    // The first argument is the archive, and both of the others have to be named, in one message.
    QTest::newRow("sign with two archives")
        << QStringList { "sign", "--private-key", "{key}", "{archive}", "{folder}/other.tar.gz", "more" }
        << QStringList { "sign takes only ARCHIVE; refusing '{folder}/other.tar.gz', 'more'" } << false;
    QTest::newRow("appcast with two archives")
        << publishing + QStringList { "{archive}", "extra" }
        << QStringList { "appcast takes only ARCHIVE; refusing 'extra'" } << false;
    QTest::newRow("refresh with an argument")
        << QStringList { "refresh", "--private-key", "{key}", "--appcast", "{feed}", "extra" }
        << QStringList { "refresh takes no arguments; refusing 'extra'" } << false;
    QTest::newRow("delta with an argument")
        << QStringList { "delta", "--from", "{archive}", "--to", "{archive}", "--output", "{folder}/x.delta", "extra" }
        << QStringList { "delta takes no arguments; refusing 'extra'" } << false;

    // Options of other commands, and where they belong.
    QTest::newRow("appcast given --from")
        << publishing + QStringList { "--from", "{archive}", "{archive}" }
        << QStringList { "appcast does not take --from (an option of delta, key-list new)" } << false;
    // The list after "an option of" has to name each command that takes the option. A command that
    // gains the option or loses it changes the words of this row.
    QTest::newRow("keygen given --appcast")
        << QStringList { "keygen", "--private-key", "{folder}/new.key", "--appcast", "{feed}" }
        << QStringList { "keygen does not take --appcast (an option of appcast, announce, refresh, timestamp, "
                         "metainfo)" }
        << false;
    // --valid-for=3, the name and value in one word, has to be known as the option --valid-for.
    QTest::newRow("sign given --valid-for")
        << QStringList { "sign", "--private-key", "{key}", "--valid-for=3", "{archive}" }
        << QStringList { "sign does not take --valid-for (an option of appcast, announce, refresh, timestamp, key-list "
                         "new, apt publish, apt refresh)" }
        << false;
    QTest::newRow("refresh given --sign-unsigned-feed")
        << QStringList { "refresh", "--private-key", "{key}", "--appcast", "{feed}", "--sign-unsigned-feed" }
        << QStringList { "refresh does not take --sign-unsigned-feed (an option of appcast, announce)" } << false;
    // Neither key file exists, and neither is made: the tool does not let the last one win, as
    // there is no telling which was meant. This holds for options with one value; --root-key and
    // --also-sign-feed-with are repeated in other tests.
    QTest::newRow("an option given twice")
        << QStringList { "keygen", "--private-key", "{folder}/a.key", "--private-key", "{folder}/b.key" }
        << QStringList { "keygen takes --private-key once" } << false;
    QTest::newRow("a release version given twice")
        << QStringList { "appcast", "--private-key", "{key}", "--appcast", "{feed}", "--release-version", "1.2.0",
               "--release-version", "1.3.0", "--url", "https://updates.example.org/a.tar.gz", "{archive}" }
        << QStringList { "appcast takes --release-version once" } << false;
    QTest::newRow("delta given --private-key")
        << QStringList { "delta", "--private-key", "{key}", "--from", "{archive}", "--to", "{archive}", "--output",
               "{folder}/x.delta" }
        << QStringList { "delta does not take --private-key (an option of keygen, public-key, sign, appcast, announce, "
                         "refresh, timestamp, key-list sign)" }
        << false;
    // Two texts are expected: the refusal, and the name the option has now.
    QTest::newRow("appcast given --version, the old name of --release-version")
        << QStringList { "appcast", "--private-key", "{key}", "--appcast", "{feed}", "--version", "1.2.0", "--url",
               "https://updates.example.org/app.tar.gz", "{archive}" }
        << QStringList { "appcast does not take --version", "now given with --release-version" } << false;
    QTest::newRow("an option of no command") << QStringList { "sign", "--private-key", "{key}", "--fast", "{archive}" }
                                             << QStringList { "sign has no option --fast" } << false;

    // What a command needs.
    QTest::newRow("appcast without its version and address")
        << QStringList { "appcast", "--private-key", "{key}", "--appcast", "{feed}", "{archive}" }
        << QStringList { "appcast needs --release-version VERSION and --url URL" } << false;
    QTest::newRow("sign without the archive")
        << QStringList { "sign", "--private-key", "{key}" } << QStringList { "sign needs ARCHIVE" } << false;
    QTest::newRow("an option without its value") << QStringList { "public-key", "--private-key" }
                                                 << QStringList { "Missing value after '--private-key'" } << false;
    // --critical is a switch. Were its value passed over, --critical=no would publish a critical
    // update.
    QTest::newRow("a switch given a value") << publishing + QStringList { "--critical=yes", "{archive}" }
                                            << QStringList { "Unexpected value after '--critical'" } << false;
}

void ReleaseToolTest::refusesCommandLinesItDoesNotUnderstand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QFETCH(bool, listsCommands);
    // Puts a feed and the record beside the key in place, so that the comparison at the end has
    // files a refused command might have touched.
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 0);
    const QMap<QString, QByteArray> before = folderContents();
    for (QString &argument : arguments)
        argument = expanded(argument);

    const Run result = run(arguments);
    // 2 and not 1, so a script can tell a command line that is wrong from a job that was refused
    // for what its files hold.
    QCOMPARE(result.exitCode, 2);
    for (const QString &words : expected)
        QVERIFY2(result.errors.contains(expanded(words)), qPrintable(result.errors));
    for (const QString &command : kCommands) {
        // A line of the command list: two spaces, the name, a space. The name alone would not do,
        // since messages such as "keygen takes no arguments" hold it as well.
        const QString listed = QStringLiteral("\n  %1 ").arg(command);
        QVERIFY2(result.errors.contains(listed) == listsCommands, qPrintable(result.errors));
    }
    // Scripts read keys and signatures from standard output, so a refusal may leave nothing there.
    QVERIFY2(result.output.isEmpty(), qPrintable(result.output));
    QCOMPARE(folderContents(), before);
}

void ReleaseToolTest::eachCommandHasItsOwnHelp_data()
{
    QTest::addColumn<QString>("command");
    // Without help, which each command has and the test adds.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("arguments");
    QTest::newRow("keygen") << "keygen" << QStringList { "private-key", "role" } << "";
    QTest::newRow("public-key") << "public-key" << QStringList { "private-key" } << "";
    QTest::newRow("sign") << "sign" << QStringList { "private-key", "key-list" } << "ARCHIVE";
    QTest::newRow("appcast") << "appcast"
                             << QStringList { "private-key", "appcast", "release-version", "url", "short-version",
                                    "title", "notes", "notes-link", "notes-link-file", "os", "critical",
                                    "installer-arguments", "per-machine", "delta", "valid-for", "also-sign-feed-with",
                                    "key-list", "feed-moved", "sign-unsigned-feed", "phased-rollout",
                                    "minimum-autoupdate-version", "channel", "link", "feed-title", "feed-link",
                                    "feed-description" }
                             << "ARCHIVE";
    QTest::newRow("announce") << "announce"
                              << QStringList { "private-key", "appcast", "release-version", "short-version", "title",
                                     "notes", "critical", "valid-for", "also-sign-feed-with", "key-list", "feed-moved",
                                     "sign-unsigned-feed", "channel", "link", "feed-title", "feed-link",
                                     "feed-description" }
                              << "";
    QTest::newRow("refresh") << "refresh"
                             << QStringList { "private-key", "appcast", "valid-for", "also-sign-feed-with", "key-list",
                                    "feed-moved" }
                             << "";
    QTest::newRow("timestamp") << "timestamp"
                               << QStringList { "private-key", "appcast", "key-list", "also-sign-with", "valid-for" }
                               << "";
    QTest::newRow("delta") << "delta" << QStringList { "from", "to", "output" } << "";
    // Five options of its own and four for each of the three roles, such as root-key,
    // root-threshold, add-root-key and remove-root-key: 5 + 3 * 4 = 17.
    QStringList newOptions { "version", "expires", "valid-for", "from", "output" };
    for (const QString &role : QStringList { "root", "release", "timestamp" })
        newOptions
            += QStringList { role + "-key", role + "-threshold", "add-" + role + "-key", "remove-" + role + "-key" };
    QTest::newRow("key-list new") << "key-list new" << newOptions << "";
    QTest::newRow("key-list sign") << "key-list sign"
                                   << QStringList { "private-key", "key-list", "trusted", "previous" } << "";
    QTest::newRow("key-list combine") << "key-list combine" << QStringList { "output" } << "COPY...";
    QTest::newRow("key-list check") << "key-list check" << QStringList { "trusted", "key-list" } << "";
    QTest::newRow("apt keygen") << "apt keygen" << QStringList { "gpg-home", "name", "key-valid-for" } << "";
    QTest::newRow("apt keyring") << "apt keyring" << QStringList { "gpg-home", "output" } << "";
    QTest::newRow("apt publish") << "apt publish" << QStringList { "gpg-home", "repository", "valid-for", "origin" }
                                 << "PACKAGE...";
    QTest::newRow("apt refresh") << "apt refresh" << QStringList { "gpg-home", "repository", "valid-for", "origin" }
                                 << "";
}

void ReleaseToolTest::eachCommandHasItsOwnHelp()
{
    QFETCH(QString, command);
    QFETCH(QStringList, options);
    QFETCH(QString, arguments);
    const Run help = run(typed(command, { QStringLiteral("--help") }));
    QCOMPARE(help.exitCode, 0);
    // Help that was asked for is a result: it goes to standard output, and standard error stays
    // empty.
    QVERIFY2(help.errors.isEmpty(), qPrintable(help.errors));
    QVERIFY2(
        help.output.startsWith(QStringLiteral("Usage: solvane-release %1 ").arg(command)), qPrintable(help.output));
    // Two whole lists are compared, so an option that is missing from the help fails and so does
    // one too many. A new option has to be entered in the table too.
    QCOMPARE(listedOptions(help.output), sorted(options + QStringList { QStringLiteral("help") }));
    // One check for both cases. With an empty `arguments` the text looked for is the bare heading,
    // which must then not be there; otherwise the heading has to be followed by the argument's
    // name.
    QCOMPARE(help.output.contains(QStringLiteral("\nArguments:\n  ") + arguments), !arguments.isEmpty());
    QVERIFY2(help.output.contains(QStringLiteral("\nExample:\n  solvane-release %1 ").arg(command)),
        qPrintable(help.output));
    QVERIFY2(help.output.contains(QStringLiteral("Exit status: 0")), qPrintable(help.output));
    // The options of the other commands are not offered.
    for (const QString &other : QStringList { "--from", "--to ", "--output", "--appcast FEED", "--release-version",
             "--url", "--valid-for", "--sign-unsigned-feed", "--private-key" }) {
        // Takes the bare name out of the text looked for: "--appcast FEED" gives appcast and "--to
        // " gives to. Options this command does have are passed over.
        if (!options.contains(other.section(QLatin1Char(' '), 0, 0).mid(2)))
            QVERIFY2(!help.output.contains(QStringLiteral("\n  ") + other), qPrintable(help.output));
    }
    // The same help however it is asked for.
    QCOMPARE(run(typed(command, { QStringLiteral("-h") })).output, help.output);
    QCOMPARE(run(QStringList { QStringLiteral("help") } + typed(command, {})).output, help.output);
    // Asking for help goes before the check of the options. delta does not take --private-key and
    // others lack something they need, and they all have to answer with the help all the same.
    QCOMPARE(
        run(typed(command, { QStringLiteral("--private-key"), m_key, QStringLiteral("--help") })).output, help.output);
}

void ReleaseToolTest::helpListsTheCommands()
{
    const Run help = run({ QStringLiteral("--help") });
    QCOMPARE(help.exitCode, 0);
    // Each command has a line of its own, its name between two spaces and one. A command that is
    // only mentioned in the text does not count.
    for (const QString &command : kCommands)
        QVERIFY2(help.output.contains(QStringLiteral("\n  %1 ").arg(command)), qPrintable(help.output));
    QVERIFY2(help.output.contains(QStringLiteral("solvane-release COMMAND --help")), qPrintable(help.output));
    QVERIFY2(help.output.contains(QStringLiteral("Exit status: 0")), qPrintable(help.output));
    // No command's options: those are in its own help.
    QCOMPARE(listedOptions(help.output), sorted({ QStringLiteral("help"), QStringLiteral("version") }));
    // However it is asked for, the text is the same.
    QCOMPARE(run({ QStringLiteral("help") }).output, help.output);
    QCOMPARE(run({ QStringLiteral("-h") }).output, help.output);
}

void ReleaseToolTest::printsItsOwnVersion()
{
    const Run version = run({ QStringLiteral("--version") });
    QCOMPARE(version.exitCode, 0);
    // The macro is a string literal and is joined to the words around it when the test is
    // compiled. The whole output is compared, so nothing else may be printed with the version.
    QCOMPARE(version.output, QStringLiteral("solvane-release " RELEASE_TOOL_VERSION "\n"));
    QVERIFY2(version.errors.isEmpty(), qPrintable(version.errors));
}

void ReleaseToolTest::fileErrorsNameTheFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    // What the test prepares beyond the usual: "archives" writes releases 1.0.0 and 1.1.0 and a
    // file that is no archive, "damaged record" spoils the record beside the key.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    // The system's own words for a missing file. They follow the path, so the message tells which
    // of several files was meant.
    const QString missing = QStringLiteral("cannot be read: No such file or directory");
    // The three paths that can go wrong are parameters; the version, 1.2.0, is the one the test
    // puts into the archive.
    const auto publishing = [](const QString &key, const QString &feed, const QString &archive) {
        return QStringList { "appcast", "--private-key", key, "--appcast", feed, "--release-version", "1.2.0", "--url",
            "https://updates.example.org/app-1.2.0.tar.gz", archive };
    };
    const QStringList publish = publishing("{key}", "{feed}", "{archive}");

    QTest::newRow("missing private key") << QStringList { "public-key", "--private-key", "{folder}/missing.key" } << ""
                                         << "{folder}/missing.key " + missing;
    QTest::newRow("missing private key, publishing") << publishing("{folder}/missing.key", "{feed}", "{archive}") << ""
                                                     << "{folder}/missing.key " + missing;
    QTest::newRow("new key in a missing folder")
        << QStringList { "keygen", "--private-key", "{folder}/nowhere/new.key" } << ""
        << "{folder}/nowhere/new.key cannot be written: No such file or directory";
    QTest::newRow("missing notes file") << publish + QStringList { "--notes", "{folder}/notes.html" } << ""
                                        << "{folder}/notes.html " + missing;
    // Opening a folder for reading can succeed on Linux, and only reading from it fails. So the
    // message has to come from looking at what the path is.
    QTest::newRow("notes file that is a folder") << publish + QStringList { "--notes", "{folder}" } << ""
                                                 << "{folder} cannot be read: it is a folder, not a file";
    QTest::newRow("missing linked notes") << publish
            + QStringList { "--notes-link", "https://example.org/notes", "--notes-link-file", "{folder}/notes.html" }
                                          << ""
                                          << "{folder}/notes.html " + missing;
    QTest::newRow("missing archive to sign")
        << QStringList { "sign", "--private-key", "{key}", "{folder}/missing.tar.gz" } << ""
        << "{folder}/missing.tar.gz " + missing;
    QTest::newRow("missing archive to publish") << publishing("{key}", "{feed}", "{folder}/missing.tar.gz") << ""
                                                << "{folder}/missing.tar.gz " + missing;
    QTest::newRow("missing archive for a delta") << QStringList { "delta", "--from", "{folder}/missing.tar.gz", "--to",
        "{folder}/app-1.1.0.tar.gz", "--output", "{folder}/x.delta" }
                                                 << "archives"
                                                 << "{folder}/missing.tar.gz " + missing;
    QTest::newRow("not an archive, for a delta") << QStringList { "delta", "--from", "{folder}/notes.tar.gz", "--to",
        "{folder}/app-1.1.0.tar.gz", "--output", "{folder}/x.delta" }
                                                 << "archives"
                                                 << "{folder}/notes.tar.gz cannot be read: Unrecognized archive format";
    QTest::newRow("delta into a missing folder")
        << QStringList { "delta", "--from", "{folder}/app-1.0.0.tar.gz", "--to", "{folder}/app-1.1.0.tar.gz",
               "--output", "{folder}/nowhere/x.delta" }
        << "archives"
        << "{folder}/nowhere/x.delta cannot be written: No such file or directory";
    QTest::newRow("missing delta to publish") << publish + QStringList { "--delta", "{folder}/missing.delta" } << ""
                                              << "{folder}/missing.delta " + missing;
    // A feed that does not exist is a feed to be started, so the missing folder is met only when
    // the feed is to be written: "cannot be written".
    QTest::newRow("appcast into a missing folder")
        << publishing("{key}", "{folder}/nowhere/appcast.xml", "{archive}") << ""
        << "{folder}/nowhere/appcast.xml cannot be written: No such file or directory";
    // Here the path goes through a file. That is another error than a missing feed and must not be
    // taken for one, so it is met on reading.
    QTest::newRow("appcast under a file") << publishing("{key}", "{archive}/appcast.xml", "{archive}") << ""
                                          << "{archive}/appcast.xml cannot be read: Not a directory";
    QTest::newRow("appcast that is a folder") << publishing("{key}", "{folder}", "{archive}") << ""
                                              << "{folder} cannot be read: it is not a file";
    // Unlike appcast, which starts a feed where there is none, refresh has nothing to sign.
    QTest::newRow("missing feed to refresh")
        << QStringList { "refresh", "--private-key", "{key}", "--appcast", "{folder}/missing.xml" } << ""
        << "{folder}/missing.xml does not exist";
    // A damaged record of what the key signed is not taken for an empty one: its entries would be lost.
    QTest::newRow("damaged record of signed feeds") << publish << "damaged record"
                                                    << "{key}.feeds cannot be read: it is not the record";
    // The damaged record stops a new feed as well, which it could not have known: writing an entry
    // for it would replace the record and lose what the damaged file still holds.
    QTest::newRow("damaged record of signed feeds, a new feed")
        << publishing("{key}", "{folder}/new.xml", "{archive}") << "damaged record"
        << "{key}.feeds cannot be read: it is not the record";
}

void ReleaseToolTest::fileErrorsNameTheFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    // Brings the feed and the record into being, which the "damaged record" rows need.
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 0);
    // The release the table publishes.
    writeArchive(applicationFolder(QStringLiteral("1.2.0")));
    if (setup == u"archives") {
        for (const QString &version : QStringList { "1.0.0", "1.1.0" }) {
            QFile file(m_folder->filePath(QStringLiteral("app-%1.tar.gz").arg(version)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(makeTarGz(applicationFolder(version)));
        }
        // Named like an archive but holding text, so that the contents and not the name have to be
        // judged.
        QFile notArchive(m_folder->filePath(QStringLiteral("notes.tar.gz")));
        QVERIFY(notArchive.open(QIODevice::WriteOnly));
        notArchive.write("<p>Not an archive</p>");
    } else if (setup == u"damaged record") {
        QFile record(m_key + QStringLiteral(".feeds"));
        QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // JSON that breaks off. It is neither empty nor readable, the case in which a tool might
        // start a new record.
        record.write("{ \"cut short");
    }
    // After the setup, so that the damaged record is part of what must stay as it is.
    const QMap<QString, QByteArray> before = folderContents();
    for (QString &argument : arguments)
        argument = expanded(argument);

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(expanded(expected)), qPrintable(result.errors));
    QCOMPARE(folderContents(), before);
}

// The man page covers every command and every option its help offers, so a publisher can ship a
// release from it alone.
void ReleaseToolTest::manPageDescribesEveryCommandAndOption()
{
    QFile file(QStringLiteral(MAN_PAGE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    // In the source of a man page a dash meant as such is written with a backslash before it, so
    // key-list is looked for as key\-list.
    const auto roff = [](QString text) { return text.replace(QLatin1Char('-'), QLatin1String("\\-")); };
    for (const QString &command : kCommands) {
        QVERIFY2(page.contains(QStringLiteral("\n.SS ") + roff(command) + QLatin1Char('\n')), qPrintable(command));
        // From the command's heading to the next line that begins with .S, be it the next
        // command's .SS or the next chapter's .SH. An option described under another command does
        // not count for this one.
        const QString section = page.section(QStringLiteral("\n.SS ") + roff(command) + QLatin1Char('\n'), 1)
                                    .section(QStringLiteral("\n.S"), 0, 0);
        // The options come from the tool itself and not from a list kept here, so an option added
        // to a command fails this test until the page describes it.
        const Run help = run(typed(command, { QStringLiteral("--help") }));
        for (const QString &option : listedOptions(help.output)) {
            // Its own entry: ".TP", then the option in bold.
            const QRegularExpression entry(QStringLiteral("\\n\\.TP\\n\\.BI? (\\\\%)?")
                + QRegularExpression::escape(roff(QStringLiteral("--") + option)) + QStringLiteral("[ \\n]"));
            // Each command has help, so the page need not repeat it for each.
            if (option != u"help")
                QVERIFY2(section.contains(entry), qPrintable(command + QStringLiteral(" --") + option));
        }
    }
    for (const QString &heading : QStringList {
             "VERSIONS", "THE SIGNED FEED", "KEY ROTATION", "DELTA UPDATES", "EXIT STATUS", "FILES", "EXAMPLES" })
        QVERIFY2(page.contains(QStringLiteral("\n.SH ") + heading + QLatin1Char('\n')), qPrintable(heading));
}

// Every control reaches the signed feed as clients read it; a channel's releases order only
// against what the same clients see; an announcement carries its page and no archive.
void ReleaseToolTest::publishesThePublishersControls()
{
    // The controls of a release together in one item: steps of a day, a minimum version, and the
    // page the minimum version requires.
    const Run stable = publish(QStringLiteral("1.1.0"),
        { QStringLiteral("--phased-rollout"), QStringLiteral("86400"), QStringLiteral("--minimum-autoupdate-version"),
            QStringLiteral("1.0.2"), QStringLiteral("--link"), QStringLiteral("https://example.org/download/1.1.0") });
    QVERIFY2(stable.exitCode == 0, qPrintable(stable.errors));
    const Run beta = publish(QStringLiteral("1.2.0b1"), { QStringLiteral("--channel"), QStringLiteral("beta") });
    QVERIFY2(beta.exitCode == 0, qPrintable(beta.errors));
    // A fix for the stable channel after a newer beta: the stable clients never saw the beta.
    const Run fix = publish(QStringLiteral("1.1.1"));
    QVERIFY2(fix.exitCode == 0, qPrintable(fix.errors));
    // No --url and no archive: an announcement tells of a release that installations do not fetch
    // themselves.
    const Run announced = run({ QStringLiteral("announce"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), QStringLiteral("2.0.0"),
        QStringLiteral("--link"), QStringLiteral("https://example.org/download/2.0") });
    QVERIFY2(announced.exitCode == 0, qPrintable(announced.errors));

    const Appcast appcast = verifiedFeed(m_key);
    // 1.1.0, 1.2.0b1, 1.1.1 and 2.0.0.
    QCOMPARE(appcast.items.size(), 4);
    QCOMPARE(appcast.incompleteItems, 0);
    // Looked up by version, as this test is about the fields and not about the order of the items.
    QMap<QString, AppcastItem> byVersion;
    for (const AppcastItem &item : appcast.items)
        byVersion.insert(item.version, item);
    const AppcastItem phased = byVersion.value(QStringLiteral("1.1.0"));
    // 86400 seconds, a day, as given to --phased-rollout.
    QCOMPARE(phased.phasedRolloutInterval, 86400);
    QCOMPARE(phased.minimumAutoupdateVersion, QStringLiteral("1.0.2"));
    QCOMPARE(phased.link, QUrl(QStringLiteral("https://example.org/download/1.1.0")));
    QVERIFY(QDateTime::fromString(phased.pubDate, Qt::RFC2822Date).isValid()); // what phasing counts from
    // The stable channel is the one without a name, so this item goes to all clients.
    QVERIFY(phased.channel.isEmpty());
    QCOMPARE(byVersion.value(QStringLiteral("1.2.0b1")).channel, QStringLiteral("beta"));
    // 0 means that the release is not phased. The setting belongs to the item of 1.1.0 and must
    // not pass to those published later.
    QCOMPARE(byVersion.value(QStringLiteral("1.1.1")).phasedRolloutInterval, 0);
    const AppcastItem announcement = byVersion.value(QStringLiteral("2.0.0"));
    QVERIFY(announcement.informationalUpdate);
    // Marked as informational above and without an address here: a client has nothing to download
    // and is left with the page.
    QVERIFY(!announcement.enclosureUrl.isValid());
    QCOMPARE(announcement.link, QUrl(QStringLiteral("https://example.org/download/2.0")));

    // An announcement without its page is refused, and writes nothing.
    const QByteArray before = feed();
    const Run pageless = run({ QStringLiteral("announce"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), QStringLiteral("2.1.0") });
    // A page is something the command itself needs, so this is a matter of the command line: 2,
    // and not 1.
    QCOMPARE(pageless.exitCode, 2);
    QVERIFY2(pageless.errors.contains(QStringLiteral("--link")), qPrintable(pageless.errors));
    QCOMPARE(feed(), before);
}

// A public key or a signature that did not reach standard output (a full disk, a closed pipe) is
// a failure, whatever was done before.
void ReleaseToolTest::aResultThatCannotBeWrittenIsAFailure()
{
    for (const QStringList &arguments :
        { QStringList { QStringLiteral("public-key"), QStringLiteral("--private-key"), m_key },
            QStringList { QStringLiteral("sign"), QStringLiteral("--private-key"), m_key, m_archive } }) {
        // Started here and not through run(), because standard output has to go somewhere else.
        QProcess tool;
        // Each write to /dev/full fails as on a full disk. Output is often held in a buffer, where
        // the failure shows only when the buffer is written out at the end, so a tool that does
        // not look then would report success.
        tool.setStandardOutputFile(QStringLiteral("/dev/full"));
        tool.start(QStringLiteral(RELEASE_TOOL), arguments);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(tool.readAllStandardError().contains("could not be written to standard output"),
            qPrintable(arguments.constFirst()));
    }
}

namespace {

// The files of release `version` of the fixture's application, its manifest naming it `name`.
QList<ArchiveEntry> releaseOf(const QString &name, const QString &version)
{
    // The manifest is the first entry that applicationFolder() gives, and other tests here count
    // on that place as well. Only its name field changes; the program stays solvane-demo, so the
    // release is still complete.
    QList<ArchiveEntry> entries = applicationFolder(version);
    entries[0].content.replace("\"name\": \"solvane-demo\"", "\"name\": \"" + name.toUtf8() + "\"");
    return entries;
}

// What a feed's channel says of the application: its title, link and description.
QStringList channelOf(const QByteArray &feed)
{
    // Title, link and description in this order. A field the channel lacks stays empty, like one
    // that is there without text.
    QStringList said { {}, {}, {} };
    // Only the document: the signature trailer after it is no part of the XML.
    QXmlStreamReader reader(splitSignedFeed(feed).signedBytes);
    // The first step enters the root element and the second its first child, which has to be the
    // channel.
    if (!reader.readNextStartElement() || !reader.readNextStartElement() || reader.name() != u"channel")
        return { QStringLiteral("(no channel)") };
    static const QStringList fields { QStringLiteral("title"), QStringLiteral("link"), QStringLiteral("description") };
    while (reader.readNextStartElement()) {
        const qsizetype field = fields.indexOf(reader.name().toString());
        // Only the channel's own fields count. Items are skipped whole with what is in them, or
        // the title of a release would take the place of the title of the feed.
        if (field >= 0 && reader.namespaceUri().isEmpty())
            said[field] = reader.readElementText();
        else
            reader.skipCurrentElement();
    }
    return said;
}

} // namespace

void ReleaseToolTest::publishesOnlyTheReleaseClientsInstall_data()
{
    QTest::addColumn<QByteArray>("archive"); // published as release 1.1.0
    QTest::addColumn<QString>("expected"); // in what it says; empty where the archive is published
    const QList<ArchiveEntry> release = applicationFolder(QStringLiteral("1.1.0"));
    // A copy of the good release with one entry changed, so that each row differs from an accepted
    // archive in a single thing.
    const auto changed = [&release](const QString &path, const std::function<void(ArchiveEntry &)> &change) {
        QList<ArchiveEntry> entries = release;
        for (ArchiveEntry &entry : entries) {
            if (entry.path == path)
                change(entry);
        }
        return entries;
    };
    const auto without = [&release](const QString &path) {
        QList<ArchiveEntry> entries = release;
        entries.removeIf([&path](const ArchiveEntry &entry) { return entry.path == path; });
        return entries;
    };
    const QString noManifest = QStringLiteral("{archive} holds no solvane-manifest.json at its top, so clients would "
                                              "refuse it; build it with the bundle function");
    const QString noProgram = QStringLiteral("{archive} does not hold its program solvane-demo");

    QTest::newRow("no manifest") << makeTarGz(without(QStringLiteral("solvane-manifest.json"))) << noManifest;
    // The whole release one folder further down, as an archive comes out when the folder itself is
    // packed and not its contents. The manifest is there, but not at the top.
    QList<ArchiveEntry> inAFolder { { QStringLiteral("myapp-1.1.0"), {}, ArchiveEntry::Directory, {}, 0755 } };
    for (ArchiveEntry entry : release) {
        entry.path.prepend(QStringLiteral("myapp-1.1.0/"));
        inAFolder.append(entry);
    }
    QTest::newRow("the manifest in a folder of the archive") << makeTarGz(inAFolder) << noManifest;
    // The manifest's bytes are in the archive, at the place the link leads to. So nothing is
    // missing, and it is refused for being a link.
    QList<ArchiveEntry> linkedManifest = changed(QStringLiteral("solvane-manifest.json"), [](ArchiveEntry &entry) {
        entry.kind = ArchiveEntry::Symlink;
        entry.linkTarget = QStringLiteral("share/manifest.json");
    });
    linkedManifest.append({ QStringLiteral("share/manifest.json"), release[0].content });
    QTest::newRow("the manifest a link") << makeTarGz(linkedManifest) << noManifest;
    QTest::newRow("a manifest that is not JSON") << makeTarGz(changed(QStringLiteral("solvane-manifest.json"),
        [](ArchiveEntry &entry) { entry.content = "{ \"name\": \"solvane-demo\", cut short"; }))
                                                 << "The manifest in {archive} is not readable";
    // 1024 * 1024 spaces after the text make it longer than 1 MiB by the length of the manifest
    // itself. Spaces at the end leave the JSON readable, so the size is what is refused.
    QTest::newRow("a manifest past 1 MiB") << makeTarGz(changed(QStringLiteral("solvane-manifest.json"),
        [](ArchiveEntry &entry) { entry.content += QByteArray(1024 * 1024, ' '); }))
                                           << "{archive} holds a solvane-manifest.json of more than 1024 KiB";
    // A complete release, only not the one the command names.
    QTest::newRow("another version") << makeTarGz(applicationFolder(QStringLiteral("1.0.0")))
                                     << "{archive} holds version 1.0.0, not the 1.1.0 being published";
    QTest::newRow("no program") << makeTarGz(without(QStringLiteral("solvane-demo"))) << noProgram;
    // Mode 0644 has no right to run in it. The file is there, but as a program it counts as
    // missing.
    QTest::newRow("a program its owner may not run")
        << makeTarGz(changed(QStringLiteral("solvane-demo"), [](ArchiveEntry &entry) { entry.mode = 0644; }))
        << noProgram;
    // The link leads to a file in the archive that may be run, so again it is only the link that
    // is refused.
    QList<ArchiveEntry> linkedProgram = changed(QStringLiteral("solvane-demo"), [](ArchiveEntry &entry) {
        entry.kind = ArchiveEntry::Symlink;
        entry.linkTarget = QStringLiteral("share/solvane-demo");
    });
    linkedProgram.append({ QStringLiteral("share/solvane-demo"), "#!/bin/sh\n", ArchiveEntry::File, {}, 0755 });
    QTest::newRow("a program that is a link") << makeTarGz(linkedProgram) << noProgram;

    // As tar writes them with ".", and with the program in a folder, before its manifest.
    QList<ArchiveEntry> dotted = release;
    for (ArchiveEntry &entry : dotted)
        entry.path.prepend(QStringLiteral("./"));
    QTest::newRow("entries named from ./") << makeTarGz(dotted) << "";
    QList<ArchiveEntry> inBin = changed(
        QStringLiteral("solvane-demo"), [](ArchiveEntry &entry) { entry.path = QStringLiteral("bin/solvane-demo"); });
    // The folder's own entry goes to the front, as tar writes a folder before what is in it. The
    // manifest moves from the first place to the second.
    inBin.prepend({ QStringLiteral("bin"), {}, ArchiveEntry::Directory, {}, 0755 });
    inBin.move(1, inBin.size() - 1); // the manifest, last
    // The manifest has to say where the program now is. As it comes last, the tool cannot look for
    // the program while it passes the entries and has to remember them until it knows the name.
    inBin.last().content.replace("\"executable\": \"solvane-demo\"", "\"executable\": \"bin/solvane-demo\"");
    QTest::newRow("the program in a folder, before the manifest") << makeTarGz(inBin) << "";
}

// Installations download an archive only to refuse it unless it is the release published, whole:
// such an archive is never signed into the feed.
void ReleaseToolTest::publishesOnlyTheReleaseClientsInstall()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, expected);
    QFile file(m_archive);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(archive);
    file.close();
    // Taken after the archive is written, so a refused run must leave the folder without a feed
    // and without a record.
    const QMap<QString, QByteArray> before = folderContents();

    // Not publish(), which would first replace the archive of the row with a good one.
    const Run result = publishArchive(QStringLiteral("1.1.0"));
    if (expected.isEmpty()) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        QCOMPARE(verifiedFeed(m_key).items.constFirst().version, QStringLiteral("1.1.0"));
        return;
    }
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(expanded(expected)), qPrintable(result.errors));
    // A signature in the feed would last longer than the mistake: the whole folder has to be as it
    // was.
    QCOMPARE(folderContents(), before);
}

// An MSI or a setup program is published as it is, for Windows, with what the signed item says of
// running it; what clients would refuse is refused here.
void ReleaseToolTest::publishesAWindowsInstaller_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    // A row has either words here or the three fields after it; in a refused row those stay empty
    // and are not looked at.
    QTest::addColumn<QString>("refusal"); // empty: published
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("scope");
    const QStringList windows { QStringLiteral("--os"), QStringLiteral("windows") };
    QTest::newRow("an MSI") << "app-1.1.0.msi" << windows << ""
                            << "application/x-msi"
                            << ""
                            << "";
    QTest::newRow("a per-machine MSI") << "app-1.1.0.msi" << windows + QStringList { "--per-machine" } << ""
                                       << "application/x-msi"
                                       << ""
                                       << "perMachine";
    // Spaces at either end are dropped and the two in the middle become one: " /S  /NCRC " is
    // published as "/S /NCRC".
    QTest::newRow("a setup program with its arguments")
        << "app-1.1.0-setup.exe" << windows + QStringList { "--installer-arguments", " /S  /NCRC " } << ""
        << "application/vnd.microsoft.portable-executable"
        << "/S /NCRC"
        << "";
    // The system is left out here, and the refusal names the option that puts it right.
    QTest::newRow("an MSI for Linux") << "app-1.1.0.msi" << QStringList()
                                      << "is a Windows installer: publish it with --os windows"
                                      << ""
                                      << ""
                                      << "";
    // For an MSI the option itself is refused, whatever the value.
    QTest::newRow("an MSI with arguments")
        << "app-1.1.0.msi" << windows + QStringList { "--installer-arguments", "TARGETDIR=C:\\" }
        << "leave out --installer-arguments"
        << ""
        << ""
        << "";
    QTest::newRow("an argument with a quote")
        << "app-1.1.0-setup.exe" << windows + QStringList { "--installer-arguments", "/D=\"C:\\a b\"" }
        << "may hold no quote"
        << ""
        << ""
        << "";
    // The name of the fixture's own archive, so the test publishes a real release under it and the
    // only thing wrong is the option for installers.
    QTest::newRow("an archive with installer options")
        << "app.tar.gz" << windows + QStringList { "--per-machine" } << "are for an MSI or a setup program"
        << ""
        << ""
        << "";
}

void ReleaseToolTest::publishesAWindowsInstaller()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(QString, refusal);
    QFETCH(QString, type);
    QFETCH(QString, arguments);
    QFETCH(QString, scope);
    writeArchive(applicationFolder(QStringLiteral("1.1.0")));
    const QString installer = m_folder->filePath(name);
    // Only for the installers: in the archive row both paths are one, and writing here would spoil
    // the release just made.
    if (installer != m_archive) {
        QFile file(installer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("MZ, as a setup program or an MSI is published: the tool reads neither");
    }
    // --feed-title is given because an installer has no manifest from which a new feed could take
    // its title. It leaves the rows to be judged by what they say of the installer.
    const QStringList command { QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), QStringLiteral("1.1.0"),
        QStringLiteral("--feed-title"), QStringLiteral("Solvane Demo"), QStringLiteral("--url"),
        QStringLiteral("https://updates.example.org/") + name };
    const Run result = run(command + options + QStringList { installer });
    if (!refusal.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains(refusal), qPrintable(result.errors));
        QVERIFY(!QFile::exists(m_feed));
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    const AppcastItem item = verifiedFeed(m_key).items.constFirst();
    // The system stands in the item, so clients of another system can pass it over.
    QCOMPARE(item.os, QStringLiteral("windows"));
    QCOMPARE(item.enclosureType, type);
    QCOMPARE(item.installerArguments, arguments);
    QCOMPARE(item.installScope, scope);
    // The length in the item is that of the file as it lies there: the installer is published as
    // it is and not packed into anything.
    QCOMPARE(item.enclosureLength, QFileInfo(installer).size());
}

void ReleaseToolTest::describesANewFeedAsTheApplication_data()
{
    QTest::addColumn<bool>("feedExists");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("channel"); // its title, link and description
    QTest::newRow("named as the archive's manifest names it")
        << false << QStringList() << QStringList { "acme-editor", "", "" };
    QTest::newRow("as the publisher describes it")
        << false
        << QStringList { "--feed-title", "Acme Editor", "--feed-link", "https://acme.example/editor",
               "--feed-description", "Updates of Acme Editor & its plug-ins" }
        << QStringList { "Acme Editor", "https://acme.example/editor", "Updates of Acme Editor & its plug-ins" };
    // The feed was started from the manifest of the release before and keeps that title, although
    // the options ask for another.
    QTest::newRow("an existing feed keeps its own")
        << true << QStringList { "--feed-title", "Acme Editor", "--feed-description", "Other" }
        << QStringList { "acme-editor", "", "" };
}

// A feed the tool starts speaks of the application whose archive it publishes, never of another.
void ReleaseToolTest::describesANewFeedAsTheApplication()
{
    QFETCH(bool, feedExists);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, channel);
    if (feedExists) {
        // Started without any description, so that its channel has only the manifest's name, and a
        // later change of it would show.
        writeArchive(releaseOf(QStringLiteral("acme-editor"), QStringLiteral("1.0.0")));
        QCOMPARE(publishArchive(QStringLiteral("1.0.0")).exitCode, 0);
    }
    writeArchive(releaseOf(QStringLiteral("acme-editor"), QStringLiteral("1.1.0")));
    const Run result = publishArchive(QStringLiteral("1.1.0"), extra);
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    QCOMPARE(channelOf(feed()), channel);
    // One item for a new feed, two where the release before was published first: the options must
    // not start an existing feed over.
    QCOMPARE(verifiedFeed(m_key).items.size(), feedExists ? 2 : 1);
    // Options that describe a new feed, given for one that exists, are said to be left unused.
    QCOMPARE(result.errors.contains(QStringLiteral("keeps its channel as it is")), feedExists);
}

// An announcement carries no archive to name the application from: its new feed is titled as the
// publisher says, or not started.
void ReleaseToolTest::announceStartsAFeedOnlyWithItsTitle()
{
    const QStringList announce { QStringLiteral("announce"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), QStringLiteral("2.0.0"),
        QStringLiteral("--link"), QStringLiteral("https://acme.example/download/2.0") };
    const Run untitled = run(announce);
    // 1 and not 2: the command line is right in itself, and the title is missing only because
    // there is no feed yet at this path.
    QCOMPARE(untitled.exitCode, 1);
    QVERIFY2(untitled.errors.contains(QStringLiteral("%1 is a new feed, and its channel needs a title").arg(m_feed)),
        qPrintable(untitled.errors));
    QVERIFY(!QFileInfo::exists(m_feed));
    // The same command with the title added, so the title is all that was missing.
    const Run titled = run(announce + QStringList { QStringLiteral("--feed-title"), QStringLiteral("Acme Editor") });
    QVERIFY2(titled.exitCode == 0, qPrintable(titled.errors));
    QCOMPARE(channelOf(feed()), (QStringList { "Acme Editor", "", "" }));
    QVERIFY(verifiedFeed(m_key).items.constFirst().informationalUpdate);
}

void ReleaseToolTest::makesDeltasOnlyToALaterReleaseOfTheApplication_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("expected"); // in what it says
    const auto release = [](const QString &version) { return makeTarGz(applicationFolder(version)); };
    QList<ArchiveEntry> unmarked = applicationFolder(QStringLiteral("1.0.0"));
    unmarked.removeFirst(); // the manifest
    QTest::newRow("from an archive without a manifest")
        << makeTarGz(unmarked) << release(QStringLiteral("1.1.0"))
        << "{folder}/from.tar.gz holds no solvane-manifest.json at its top";
    // 1.1.0 after 1.0.0 would be in order, so only the names of the applications stand against it.
    QTest::newRow("to an archive of another application")
        << release(QStringLiteral("1.0.0"))
        << makeTarGz(releaseOf(QStringLiteral("acme-editor"), QStringLiteral("1.1.0")))
        << "{folder}/from.tar.gz is a release of solvane-demo and {folder}/to.tar.gz one of acme-editor";
    QTest::newRow("to an earlier release")
        << release(QStringLiteral("1.1.0")) << release(QStringLiteral("1.0.0"))
        << "{folder}/to.tar.gz holds version 1.0.0, which is not newer than the 1.1.0 of {folder}/from.tar.gz";
    // A part that is left out counts as 0, so 1.1 and 1.1.0 are one release and a delta between
    // them leads nowhere. Compared as text they would differ.
    QTest::newRow("to the same release, however spelled")
        << release(QStringLiteral("1.1.0")) << release(QStringLiteral("1.1"))
        << "{folder}/to.tar.gz holds version 1.1, which is not newer than the 1.1.0";
    // "latest" has no place in the order of versions, so it can be called neither newer nor older.
    QTest::newRow("to a version that cannot be ordered")
        << release(QStringLiteral("1.0.0")) << release(QStringLiteral("latest")) << "cannot be ordered";
}

// Installations take a delta only from an earlier release of the same application: no other is
// written.
void ReleaseToolTest::makesDeltasOnlyToALaterReleaseOfTheApplication()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, expected);
    // Each file is closed at the end of its turn, before the tool reads either. Both lie in the
    // fixture's folder, where the comparison below includes them.
    for (const auto &[name, bytes] : { std::pair { "from.tar.gz", from }, std::pair { "to.tar.gz", to } }) {
        QFile file(m_folder->filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QMap<QString, QByteArray> before = folderContents();
    const Run result = run(
        { QStringLiteral("delta"), QStringLiteral("--from"), expanded("{folder}/from.tar.gz"), QStringLiteral("--to"),
            expanded("{folder}/to.tar.gz"), QStringLiteral("--output"), expanded("{folder}/app.delta") });
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(expanded(expected)), qPrintable(result.errors));
    QVERIFY2(result.output.isEmpty(), qPrintable(result.output));
    // The output is in this folder too: a delta, or the beginning of one, would show.
    QCOMPARE(folderContents(), before);
}

// The tool serves any application: what it says of itself names none.
void ReleaseToolTest::helpSpeaksOfTheApplication()
{
    QStringList texts { run({ QStringLiteral("--help") }).output };
    // announce is added because kCommands does not hold it. For a group's command typed() makes
    // the words apart.
    for (const QString &command : kCommands + QStringList { QStringLiteral("announce") })
        texts.append(run(typed(command, { QStringLiteral("--help") })).output);
    QFile manPage(QStringLiteral(MAN_PAGE));
    QVERIFY(manPage.open(QIODevice::ReadOnly));
    // The page writes a dash with a backslash before it, and solvane-demo would not be found in it
    // unless the backslashes go.
    texts.append(QString::fromUtf8(manPage.readAll()).remove(QLatin1Char('\\')));
    for (const QString &text : std::as_const(texts)) {
        // An empty text names no application either. Without this check a command whose help
        // failed would pass.
        QVERIFY(!text.isEmpty());
        for (const QString &name : { QStringLiteral("Solvane Demo"), QStringLiteral("solvane-demo") })
            QVERIFY2(!text.contains(name, Qt::CaseInsensitive), qPrintable(text.left(200)));
    }
}

// An adopter builds their own application: the advice on where a new key goes names the setting
// every build of the library has, never this application's CMake variable.
void ReleaseToolTest::keyAdviceNamesTheAdoptersOwnSetting()
{
    QStringList texts;
    for (const QString &role : { QStringLiteral("root"), QStringLiteral("release"), QStringLiteral("timestamp") }) {
        const Run made = run({ QStringLiteral("keygen"), QStringLiteral("--role"), role,
            QStringLiteral("--private-key"), m_folder->filePath(QStringLiteral("advised-%1.key").arg(role)) });
        QVERIFY2(made.exitCode == 0, qPrintable(made.errors));
        // The advice goes to standard error, which leaves standard output to the public key alone.
        texts.append(made.errors);
    }
    // The second of the three roles in the loop, release: its public key is the one an application
    // is built with. The other two are only checked for what they must not say, in the loop at the
    // end.
    QVERIFY2(texts.at(1).contains(QLatin1String("UpdateFacility::Options::publicKey")), qPrintable(texts.at(1)));
    for (const QString &command : { QStringLiteral("keygen"), QStringLiteral("public-key") })
        texts.append(run({ command, QStringLiteral("--help") }).output);
    for (const QString &text : std::as_const(texts))
        QVERIFY2(!text.contains(QLatin1String("SOLVANE_")), qPrintable(text));
}

// Runs a key list command, keeping what it printed.
ReleaseToolTest::Run ReleaseToolTest::runKeyList(const QStringList &arguments)
{
    const Run result = run(arguments);
    // Both streams are kept, since a private key must not turn up in either. Only commands run
    // through here are covered by the check that reads m_said.
    m_said += result.output + result.errors;
    return result;
}

void ReleaseToolTest::holdKey(const QString &name, const QString &role)
{
    // A folder named after the key stands for the machine. Nothing but keygen and
    // signOnItsMachine() puts files there in the setup, so its contents are what the holder was
    // given.
    const QString machine = m_folder->filePath(name);
    QVERIFY(QDir().mkpath(machine));
    const QString privateKey = QDir(machine).filePath(name + QStringLiteral(".key"));
    const Run made = runKeyList(
        { QStringLiteral("keygen"), QStringLiteral("--private-key"), privateKey, QStringLiteral("--role"), role });
    // A failure here leaves only this function. Callers ask currentTestFailed() before they go on,
    // because looking up a missing name with [] would quietly add an empty key.
    QVERIFY2(made.exitCode == 0, qPrintable(made.errors));
    // keygen prints the public key and a line end; without the latter it can be an argument.
    m_heldKeys.insert(name, { machine, privateKey, made.output.trimmed() });
}

QString ReleaseToolTest::keyListPath(const QString &name) const
{
    // An empty name gives the folder itself, which is how signFirstKeyList() makes it.
    return m_folder->filePath(QStringLiteral("keys/") + name);
}

// The list travels to the holder's machine, is signed there with the one key held there, and
// travels back.
ReleaseToolTest::Run ReleaseToolTest::signOnItsMachine(const QString &holder, const QString &keyList, QStringList extra)
{
    // The holder has to be known: [] with another name would add one with empty paths.
    const HeldKey &key = m_heldKeys[holder];
    const QString copy = QDir(key.machine).filePath(QFileInfo(keyList).fileName());
    // QFile::copy() does not replace a file. An earlier copy, signed or not, is dropped, so the
    // holder signs the list as it now is under keys/.
    QFile::remove(copy);
    if (!QFile::copy(keyList, copy))
        qFatal("%s cannot be copied", qPrintable(keyList));
    for (QString &argument : extra) {
        // An argument that names an existing file is taken for a list to carry along, and option
        // names pass through. keys/1.json becomes previous-1.json on the holder's machine, the
        // name the tool then uses in its messages and the tables expect.
        if (QFileInfo(argument).isFile()) {
            const QString previous
                = QDir(key.machine).filePath(QStringLiteral("previous-") + QFileInfo(argument).fileName());
            // Replaced as well, since a holder may be handed a list of the same name twice in one
            // test.
            QFile::remove(previous);
            QFile::copy(argument, previous);
            argument = previous;
        }
    }
    // The signature goes into the holder's copy. The list under keys/ stays as it was until the
    // copies are combined into it.
    return runKeyList(QStringList { QStringLiteral("key-list"), QStringLiteral("sign"), QStringLiteral("--private-key"),
                          key.privateKey, QStringLiteral("--key-list"), copy }
        + extra);
}

// Version 1 of a publisher's key list: root keys r1, r2 and r3, two of which must sign; release key
// rel, timestamp key ts. r1 and r3 sign it apart, and their copies are combined into keys/1.json.
void ReleaseToolTest::signFirstKeyList()
{
    for (const QString &root : { QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3") })
        holdKey(root, QStringLiteral("root"));
    holdKey(QStringLiteral("rel"), QStringLiteral("release"));
    holdKey(QStringLiteral("ts"), QStringLiteral("timestamp"));
    QVERIFY(QDir().mkpath(keyListPath({})));
    // Written without signatures. Two of three root keys have to sign, so one holder may be away,
    // and no holder can change the list alone; the other two roles have one key each.
    const Run made = runKeyList({ QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--version"),
        QStringLiteral("1"), QStringLiteral("--valid-for"), QStringLiteral("365"), QStringLiteral("--root-key"),
        m_heldKeys[QStringLiteral("r1")].publicKey, QStringLiteral("--root-key"),
        m_heldKeys[QStringLiteral("r2")].publicKey, QStringLiteral("--root-key"),
        m_heldKeys[QStringLiteral("r3")].publicKey, QStringLiteral("--root-threshold"), QStringLiteral("2"),
        QStringLiteral("--release-key"), m_heldKeys[QStringLiteral("rel")].publicKey, QStringLiteral("--timestamp-key"),
        m_heldKeys[QStringLiteral("ts")].publicKey, QStringLiteral("--output"),
        keyListPath(QStringLiteral("1.json")) });
    QVERIFY2(made.exitCode == 0, qPrintable(made.errors));
    // r1 and r3 and not r2, which shows that any two will do.
    for (const QString &holder : { QStringLiteral("r1"), QStringLiteral("r3") }) {
        const Run signedCopy = signOnItsMachine(holder, keyListPath(QStringLiteral("1.json")));
        QVERIFY2(signedCopy.exitCode == 0, qPrintable(signedCopy.errors));
        // Each starts from the list without signatures, so the second copy also says 1 and not 2:
        // neither holder has seen the other's.
        QVERIFY2(signedCopy.output.contains(QStringLiteral("1 of the 3 root keys")), qPrintable(signedCopy.output));
    }
    // Both copies hold the same list with one signature each. The result replaces the unsigned
    // list in keys/, which has two signatures from then on, as many as it asks for.
    const Run combined = runKeyList({ QStringLiteral("key-list"), QStringLiteral("combine"), QStringLiteral("--output"),
        keyListPath(QStringLiteral("1.json")), m_heldKeys[QStringLiteral("r1")].machine + QStringLiteral("/1.json"),
        m_heldKeys[QStringLiteral("r3")].machine + QStringLiteral("/1.json") });
    QVERIFY2(combined.exitCode == 0, qPrintable(combined.errors));
}

// {r1.key}: a held key's private key file, {r1.pub} its public key, {r1} its machine's folder.
QString ReleaseToolTest::expandedKeys(QString text) const
{
    // The closing brace is part of the text looked for, so {rel} does not match the start of
    // {rel2}. Names that are not in the map stay as they are, which makes a misspelled one easy to
    // see in the tool's message.
    for (auto held = m_heldKeys.cbegin(); held != m_heldKeys.cend(); ++held) {
        text.replace(QStringLiteral("{%1.key}").arg(held.key()), held->privateKey)
            .replace(QStringLiteral("{%1.pub}").arg(held.key()), held->publicKey)
            .replace(QStringLiteral("{%1}").arg(held.key()), held->machine);
    }
    // The fixture's own placeholders last, so {folder}/keys/1.json and {r1.pub} can stand in one
    // text.
    return expanded(text);
}

void ReleaseToolTest::keygenSaysWhereEachRolesKeyLives_data()
{
    QTest::addColumn<QStringList>("role");
    QTest::addColumn<QString>("advice");
    // Leaving the role out has to mean release: this row and the next expect the same words.
    QTest::newRow("release, by default") << QStringList() << "keep it where releases are signed";
    QTest::newRow("release") << QStringList { "--role", "release" } << "keep it where releases are signed";
    QTest::newRow("root") << QStringList { "--role", "root" } << "keep it offline";
    QTest::newRow("timestamp") << QStringList { "--role", "timestamp" }
                               << "keep it on the host of the scheduled job that signs the feed again";
}

// Whatever the role, the key is made as before: its public key alone on standard output (for
// scripts), its private key in a file of mode 0600 and never printed; only the advice differs.
void ReleaseToolTest::keygenSaysWhereEachRolesKeyLives()
{
    QFETCH(QStringList, role);
    QFETCH(QString, advice);
    const QString privateKey = m_folder->filePath(QStringLiteral("new.key"));
    const Run made = run(QStringList { QStringLiteral("keygen"), QStringLiteral("--private-key"), privateKey } + role);
    QCOMPARE(made.exitCode, 0);
    // The whole of standard output is compared, with one line end. The public key is asked for
    // again from the file, so the test also sees that what was printed belongs to the key that was
    // saved.
    QCOMPARE(made.output, QString::fromLatin1(publicKey(privateKey)) + QLatin1Char('\n'));
    QVERIFY2(made.errors.contains(advice), qPrintable(made.errors));
    // Reading and writing by the owner are taken out of the permissions, and nothing may remain:
    // neither rights of the group or of others nor the right to run the file.
    QCOMPARE(QFileInfo(privateKey).permissions()
            & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
        QFileDevice::Permissions());
    QFile keyFile(privateKey);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // The file's text as a whole, looked for in both streams.
    QVERIFY(!(made.output + made.errors).contains(QString::fromLatin1(keyFile.readAll().trimmed())));

    // A role it does not know makes no key.
    const QString other = m_folder->filePath(QStringLiteral("other.key"));
    const Run unknown = run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), other,
        QStringLiteral("--role"), QStringLiteral("owner") });
    // 1 and not 2: --role is an option keygen knows, and it is the value that is refused.
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.errors.contains(QStringLiteral("--role must be root, release or timestamp")),
        qPrintable(unknown.errors));
    // The role is checked before the key is made, so no file is left that looks like a key.
    QVERIFY(!QFileInfo::exists(other));
}

// Three root holders, each with one key on a machine of their own, two of them needed: two sign
// copies apart, the copies are combined, and the list reads as installations will trust it.
void ReleaseToolTest::rootHoldersSignAKeyListOnSeparateMachines()
{
    // The setup itself is the story here: its own checks cover the signing on two machines and the
    // combining.
    signFirstKeyList();
    if (QTest::currentTestFailed())
        return;
    const QString list = keyListPath(QStringLiteral("1.json"));
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray document = file.readAll();
    // Accepts the list only if enough of its own root keys signed it, as an installation does with
    // the list it was built with.
    const KeyList trusted = readTrustedKeyList(document);
    QCOMPARE(trusted.version, 1);
    QCOMPARE(trusted.root.threshold, 2);
    QCOMPARE(trusted.root.publicKeys.size(), 3);
    QCOMPARE(QString::fromLatin1(trusted.release.publicKeys.constFirst().toBase64()),
        m_heldKeys[QStringLiteral("rel")].publicKey);
    // 365 days from now, with an hour to spare for the time the setup took.
    QVERIFY(qAbs(QDateTime::currentDateTimeUtc().addDays(365).secsTo(trusted.expires)) < 3600);

    // One holder's copy alone is not enough.
    const Run once = runKeyList({ QStringLiteral("key-list"), QStringLiteral("check"), QStringLiteral("--trusted"),
        m_heldKeys[QStringLiteral("r1")].machine + QStringLiteral("/1.json") });
    QCOMPARE(once.exitCode, 1);
    QVERIFY2(once.errors.contains(QStringLiteral("1 of the 3 root keys")), qPrintable(once.errors));

    // Signing again with a key that signed adds nothing.
    const Run again = signOnItsMachine(QStringLiteral("r3"), list);
    // A second signature by the same key is no error, only pointless. Whoever repeats a step gets
    // a note and success.
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.errors.contains(QStringLiteral("signed by this key already")), qPrintable(again.errors));
    QFile copy(m_heldKeys[QStringLiteral("r3")].machine + QStringLiteral("/1.json"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy was made from the combined list, so it has to be that list byte for byte: no third
    // signature, and no second one by r3 that might be counted as another.
    QCOMPARE(copy.readAll(), document);

    const Run checked
        = runKeyList({ QStringLiteral("key-list"), QStringLiteral("check"), QStringLiteral("--trusted"), list });
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.errors));
    QVERIFY2(checked.output.contains(
                 QStringLiteral("version 1 (%1), valid until %2").arg(list, trusted.expires.toString(Qt::ISODate))),
        qPrintable(checked.output));
    QVERIFY2(checked.output.contains(QStringLiteral("root keys, 2 of 3 must sign")), qPrintable(checked.output));
    // Each key stands at the start of a line of its own, so a person can hold it against what the
    // holder of the key read out.
    for (const HeldKey &held : std::as_const(m_heldKeys))
        QVERIFY2(checked.output.contains(QStringLiteral("\n  ") + held.publicKey), qPrintable(checked.output));

    // No private key was ever printed, and each stayed readable by its owner alone.
    for (const HeldKey &held : std::as_const(m_heldKeys)) {
        QFile keyFile(held.privateKey);
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        // m_said has all that the key list commands of this test printed, from the making of the
        // keys on.
        QVERIFY(!m_said.contains(QString::fromLatin1(keyFile.readAll().trimmed())));
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(held.privateKey).constData(), &status), 0);
        // The low nine bits are the rights of owner, group and others. This is asked at the end,
        // after the keys have been used, since a command that writes beside a key might have
        // changed them.
        QCOMPARE(status.st_mode & 0777, 0600u);
    }
}

// A release key is stolen: the next list leaves it out and names a new one, and a root key is
// replaced too. The old root keys vouch for the new list, the new ones show they are held, and an
// installation that trusts version 1 follows to version 2.
void ReleaseToolTest::aRotationRevokesAStolenReleaseKey()
{
    signFirstKeyList();
    holdKey(QStringLiteral("r4"), QStringLiteral("root"));
    holdKey(QStringLiteral("rel2"), QStringLiteral("release"));
    if (QTest::currentTestFailed())
        return;
    const QString first = keyListPath(QStringLiteral("1.json"));
    const QString next = keyListPath(QStringLiteral("2.json"));
    // The version is not given: a list made from version 1 is version 2. The threshold of 2 is
    // taken over too, so the root keys are now r2, r3 and r4, and two of them must sign.
    const Run made = runKeyList({ QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--from"), first,
        QStringLiteral("--remove-release-key"), m_heldKeys[QStringLiteral("rel")].publicKey,
        QStringLiteral("--add-release-key"), m_heldKeys[QStringLiteral("rel2")].publicKey,
        QStringLiteral("--remove-root-key"), m_heldKeys[QStringLiteral("r1")].publicKey,
        QStringLiteral("--add-root-key"), m_heldKeys[QStringLiteral("r4")].publicKey, QStringLiteral("--valid-for"),
        QStringLiteral("365"), QStringLiteral("--output"), next });
    QVERIFY2(made.exitCode == 0, qPrintable(made.errors));
    QVERIFY2(made.output.contains(QStringLiteral("version 2")), qPrintable(made.output));

    // r1, a root key of version 1 only, signs with the list before; r2 is a root key of both.
    const Run byOldRoot = signOnItsMachine(QStringLiteral("r1"), next, { QStringLiteral("--trusted"), first });
    QVERIFY2(byOldRoot.exitCode == 0, qPrintable(byOldRoot.errors));
    // The holder sees what the list changes before the key signs it.
    for (const QString &change :
        { QStringLiteral("removes the release key ") + m_heldKeys[QStringLiteral("rel")].publicKey,
            QStringLiteral("adds the release key ") + m_heldKeys[QStringLiteral("rel2")].publicKey,
            QStringLiteral("removes the root key ") + m_heldKeys[QStringLiteral("r1")].publicKey,
            QStringLiteral("adds the root key ") + m_heldKeys[QStringLiteral("r4")].publicKey })
        QVERIFY2(byOldRoot.output.contains(change), qPrintable(byOldRoot.output));
    // r2 is named by list 2 itself, so it can sign without being shown the list before. r1 could
    // not: it is gone from list 2, and only list 1 says that it is a root key.
    const Run byBoth = signOnItsMachine(QStringLiteral("r2"), next);
    QVERIFY2(byBoth.exitCode == 0, qPrintable(byBoth.errors));
    const QStringList check { QStringLiteral("key-list"), QStringLiteral("check"), QStringLiteral("--trusted"), first,
        QStringLiteral("--key-list"), next };
    // Kept as a list, since the third copy is added to it later and the same command run again.
    QStringList combine { QStringLiteral("key-list"), QStringLiteral("combine"), QStringLiteral("--output"), next,
        m_heldKeys[QStringLiteral("r1")].machine + QStringLiteral("/2.json"),
        m_heldKeys[QStringLiteral("r2")].machine + QStringLiteral("/2.json") };
    QCOMPARE(runKeyList(combine).exitCode, 0);
    // Two of the old root keys, but one of its own: not yet followed.
    const Run halfSigned = runKeyList(check);
    // r1 and r2 are two of the old root keys r1, r2 and r3, so the old list vouches for the new
    // one. Of the new root keys only r2 has signed, one of the two needed. The change needs both
    // sides.
    QCOMPARE(halfSigned.exitCode, 1);
    QVERIFY2(halfSigned.errors.contains(next
                 + QStringLiteral(": The publisher's key list could not be updated to "
                                  "version 2: it is not signed by 2 of the root keys it "
                                  "names itself")),
        qPrintable(halfSigned.errors));

    // r4 signs the list combined so far. Its signature is the second by a key of list 2, and shows
    // that the new key is really held by someone.
    const Run byNewRoot = signOnItsMachine(QStringLiteral("r4"), next);
    QVERIFY2(byNewRoot.exitCode == 0, qPrintable(byNewRoot.errors));
    combine.append(m_heldKeys[QStringLiteral("r4")].machine + QStringLiteral("/2.json"));
    QCOMPARE(runKeyList(combine).exitCode, 0);
    const Run checked = runKeyList(check);
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.errors));
    QVERIFY2(checked.output.contains(QStringLiteral("version 2 (%1)").arg(next)), qPrintable(checked.output));
    QVERIFY2(checked.output.contains(m_heldKeys[QStringLiteral("rel2")].publicKey), qPrintable(checked.output));
    // What is printed is the list reached in the end, so the stolen key and the root key that was
    // replaced must not be in it.
    QVERIFY2(!checked.output.contains(m_heldKeys[QStringLiteral("rel")].publicKey), qPrintable(checked.output));
    QVERIFY2(!checked.output.contains(m_heldKeys[QStringLiteral("r1")].publicKey), qPrintable(checked.output));

    // As an installation trusting version 1 reads it.
    QFile firstFile(first);
    QFile nextFile(next);
    QVERIFY(firstFile.open(QIODevice::ReadOnly) && nextFile.open(QIODevice::ReadOnly));
    // The same step through the library, without the tool: list 1 is trusted by itself, and list 2
    // only because of list 1.
    const KeyList followed = nextTrustedKeyList(readTrustedKeyList(firstFile.readAll()), nextFile.readAll());
    QCOMPARE(followed.version, 2);
    // The whole list of release keys and not only the new one in it: were the old key still there,
    // whoever has it could go on signing releases.
    QCOMPARE(followed.release.publicKeys,
        QList<QByteArray> { QByteArray::fromBase64(m_heldKeys[QStringLiteral("rel2")].publicKey.toLatin1()) });
    QVERIFY(!followed.root.publicKeys.contains(
        QByteArray::fromBase64(m_heldKeys[QStringLiteral("r1")].publicKey.toLatin1())));
}

void ReleaseToolTest::refusesWhatWouldBreakTheKeyLists_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // each in what it says
    // A list that is complete except for the keys of the other two roles and the root threshold,
    // which the rows add so as to be wrong in one thing.
    const QStringList newList { "key-list", "new", "--version", "1", "--valid-for", "30", "--root-key", "{r1.pub}",
        "--root-key", "{r2.pub}", "--output", "{folder}/keys/new.json" };
    const QString refused = "{folder}/keys/new.json was not written, as installations would refuse it";

    // The key is in the list, but as a release key. The message says what it is there, which a
    // bare "not a root key" would leave open.
    QTest::newRow("a release key signing")
        << QStringList { "key-list", "sign", "--private-key", "{rel.key}", "--key-list", "{folder}/keys/1.json" }
        << QStringList { "The private key {rel.key} is not a root key of {folder}/keys/1.json (version 1) (it is a "
                         "release key there, which signs no key list)" };
    QTest::newRow("a key of neither list")
        << QStringList { "key-list", "sign", "--private-key", "{stranger.key}", "--key-list", "{folder}/keys/2.json",
               "--trusted", "{folder}/keys/1.json" }
        << QStringList { "The private key {stranger.key} is not a root key of {folder}/keys/2.json (version 2) nor "
                         "of {folder}/keys/1.json (version 1)" };
    // List 2 has replaced r1, so by itself it does not know the key. With --trusted and list 1 the
    // same holder may sign, as the rotation test does.
    QTest::newRow("a root key of the previous list, that list not given")
        << QStringList { "key-list", "sign", "--private-key", "{r1.key}", "--key-list", "{folder}/keys/2.json" }
        << QStringList { "is not a root key of {folder}/keys/2.json (version 2); only root keys sign key lists" };
    // other-1.json names r1 as its one root key and has not been signed by anyone: 0 of the 1.
    QTest::newRow("a trusted list not signed by its own root keys")
        << QStringList { "key-list", "sign", "--private-key", "{r2.key}", "--key-list", "{folder}/keys/2.json",
               "--trusted", "{folder}/keys/other-1.json" }
        << QStringList { "{folder}/keys/other-1.json cannot be trusted: 0 of the 1 root keys" };
    // The copy is signed by r4 alone, and list 1 does not know r4. A good signature by a new key
    // says nothing to those who trust the old list.
    QTest::newRow("a previous list not signed by the trusted root keys")
        << QStringList { "key-list", "sign", "--private-key", "{r2.key}", "--key-list", "{folder}/keys/2.json",
               "--trusted", "{folder}/keys/1.json", "--previous", "{r4}/2.json" }
        << QStringList { "{r4}/2.json: The publisher's key list could not be updated to version 2: it is not signed "
                         "by 2 of the root keys this installation trusts" };
    QTest::newRow("a previous list without the trusted one") << QStringList { "key-list", "sign", "--private-key",
        "{r2.key}", "--key-list", "{folder}/keys/2.json", "--previous", "{folder}/keys/1.json" }
                                                             << QStringList { "--previous needs --trusted FIRST" };
    // Version 1 is given both as the trusted list and as the one to sign. The list to sign has to
    // be the very next version after the one reached.
    QTest::newRow("a list that is not the one after the list reached")
        << QStringList { "key-list", "sign", "--private-key", "{r2.key}", "--key-list", "{folder}/keys/1.json",
               "--trusted", "{folder}/keys/1.json" }
        << QStringList { "{folder}/keys/1.json is version 1, not the version after {folder}/keys/1.json (version 1)" };
    QTest::newRow("combining different lists") << QStringList {
        "key-list", "combine", "--output", "{folder}/keys/combined.json", "{r1}/1.json", "{folder}/keys/2.json"
    } << QStringList { "{folder}/keys/2.json signs another list than {r1}/1.json (version 1 there, 2 here)" };
    // Both are version 1, but they are different lists: other root keys and another end.
    // Signatures may only be brought together if they are for the same bytes, so the version
    // number is not enough to go by.
    QTest::newRow("combining one list with another of its version") << QStringList {
        "key-list", "combine", "--output", "{folder}/keys/combined.json", "{r1}/1.json", "{folder}/keys/other-1.json"
    } << QStringList { "{folder}/keys/other-1.json signs another list than {r1}/1.json" };
    // A feed carries at most 4 signatures, its timestamp among them, which leaves 3 for release
    // keys. A list that asks for 4 could be signed well enough, but no feed would ever satisfy it.
    QTest::newRow("a release threshold above what a feed carries")
        << newList
            + QStringList { "--release-key", "{rel.pub}", "--release-key", "{r3.pub}", "--release-key", "{r4.pub}",
                  "--release-key", "{stranger.pub}", "--release-threshold", "4", "--timestamp-key", "{ts.pub}",
                  "--root-threshold", "1" }
        << QStringList { "{folder}/keys/new.json was not written: a release threshold of 4 is more than the 3 "
                         "release signatures a feed carries beside its timestamp" };
    QTest::newRow("a threshold above the number of keys")
        << newList
            + QStringList { "--root-threshold", "3", "--release-key", "{rel.pub}", "--timestamp-key", "{ts.pub}" }
        << QStringList { refused,
               "the threshold of its root role is not a whole number from 1 to the number of its "
               "keys (2)" };
    QTest::newRow("a key in two roles") << newList
            + QStringList { "--root-threshold", "2", "--release-key", "{rel.pub}", "--timestamp-key", "{rel.pub}" }
                                        << QStringList { refused, "the key {rel.pub} is listed in more than one role" };
    // A day long past, written as a date alone. Such a list would be refused from the moment it
    // was signed.
    QTest::newRow("an expiry passed") << QStringList { "key-list", "new", "--from", "{folder}/keys/1.json", "--expires",
        "2020-01-01", "--output", "{folder}/keys/new.json" }
                                      << QStringList { "--expires 2020-01-01 has passed" };
    // So many days lead beyond what a date can hold; the limit is there before the sum is made.
    QTest::newRow("a validity beyond any date") << QStringList { "key-list", "new", "--from", "{folder}/keys/1.json",
        "--valid-for", "9999999999", "--output", "{folder}/keys/new.json" }
                                                << QStringList { "--valid-for must be a whole number of days from 1 "
                                                                 "to 3660" };
    QTest::newRow("a release key made a root key")
        << QStringList { "key-list", "new", "--from", "{folder}/keys/1.json", "--add-root-key", "{rel.pub}",
               "--valid-for", "30", "--output", "{folder}/keys/new.json" }
        << QStringList { "{rel.pub} is a release key in {folder}/keys/1.json; a root key "
                         "must be one that was never kept online" };
    // r2 leaves the root keys in the same command, so in the new list it would have one role only
    // and the check for keys in two roles would find nothing. It is refused for what it was in the
    // list before.
    QTest::newRow("a root key made a release key")
        << QStringList { "key-list", "new", "--from", "{folder}/keys/1.json", "--remove-root-key", "{r2.pub}",
               "--add-release-key", "{r2.pub}", "--valid-for", "30", "--output", "{folder}/keys/new.json" }
        << QStringList { "{r2.pub} is a root key in {folder}/keys/1.json; a root key never becomes a release key" };
    QTest::newRow("a root key made a timestamp key")
        << QStringList { "key-list", "new", "--from", "{folder}/keys/1.json", "--remove-root-key", "{r1.pub}",
               "--add-timestamp-key", "{r1.pub}", "--valid-for", "30", "--output", "{folder}/keys/new.json" }
        << QStringList { "{r1.pub} is a root key in {folder}/keys/1.json; a root key never becomes a timestamp key" };
    // ts is in the list, but as a timestamp key. A key is removed from the role that was named and
    // is not looked for in the others.
    QTest::newRow("removing a key the list does not have") << QStringList { "key-list", "new", "--from",
        "{folder}/keys/1.json", "--remove-release-key", "{ts.pub}", "--valid-for", "30", "--output",
        "{folder}/keys/new.json" } << QStringList { "{folder}/keys/1.json lists no release key {ts.pub} to remove" };
    // Three root keys less two leave one, and the threshold of 2 is taken over from list 1. Nobody
    // could ever sign enough for such a list.
    QTest::newRow("a rotation leaving fewer root keys than must sign") << QStringList { "key-list", "new", "--from",
        "{folder}/keys/1.json", "--remove-root-key", "{r1.pub}", "--remove-root-key", "{r2.pub}", "--valid-for", "30",
        "--output", "{folder}/keys/new.json" } << QStringList { refused, "the threshold of its root role" };
    // The output exists already, with its signatures. Writing the new list there would lose the
    // list that the next one has to be vouched for by.
    QTest::newRow("overwriting a list") << QStringList { "key-list", "new", "--from", "{folder}/keys/1.json",
        "--valid-for", "30", "--output", "{folder}/keys/1.json" }
                                        << QStringList { "{folder}/keys/1.json" };
    // The copy on the machine of r1 has one signature; the combined one under keys/ has the two it
    // needs.
    QTest::newRow("checking a list signed by too few")
        << QStringList { "key-list", "check", "--trusted", "{r1}/1.json" }
        << QStringList { "{r1}/1.json cannot be trusted: 1 of the 3 root keys of {r1}/1.json (version 1) signed it; "
                         "2 must" };
    QTest::newRow("checking a next list signed by too few of the trusted root keys")
        << QStringList { "key-list", "check", "--trusted", "{folder}/keys/1.json", "--key-list", "{r4}/2.json" }
        << QStringList { "{r4}/2.json: The publisher's key list could not be updated to version 2: it is not signed "
                         "by 2 of the root keys this installation trusts" };
    // After version 1 only version 2 can follow, so the list that is offered a second time says
    // the wrong number.
    QTest::newRow("checking lists out of order")
        << QStringList { "key-list", "check", "--trusted", "{folder}/keys/1.json", "--key-list",
               "{folder}/keys/1.json" }
        << QStringList { "{folder}/keys/1.json: The publisher's key list could not be updated to version 2: the list "
                         "offered says it is version 1" };
}

// Each refusal says why, names the file, and changes no file.
void ReleaseToolTest::refusesWhatWouldBreakTheKeyLists()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    signFirstKeyList();
    holdKey(QStringLiteral("r4"), QStringLiteral("root"));
    holdKey(QStringLiteral("stranger"), QStringLiteral("root"));
    if (QTest::currentTestFailed())
        return;
    // Version 2 replaces r1 with r4; r4 alone signs a copy. Another version 1 expires at another time.
    QCOMPARE(runKeyList({ QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--from"),
                            keyListPath(QStringLiteral("1.json")), QStringLiteral("--remove-root-key"),
                            m_heldKeys[QStringLiteral("r1")].publicKey, QStringLiteral("--add-root-key"),
                            m_heldKeys[QStringLiteral("r4")].publicKey, QStringLiteral("--valid-for"),
                            QStringLiteral("30"), QStringLiteral("--output"), keyListPath(QStringLiteral("2.json")) })
                 .exitCode,
        0);
    // Signed on the machine of r4 only, so {r4}/2.json has that one signature and keys/2.json has
    // none.
    QCOMPARE(signOnItsMachine(QStringLiteral("r4"), keyListPath(QStringLiteral("2.json"))).exitCode, 0);
    QCOMPARE(runKeyList({ QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--from"),
                            keyListPath(QStringLiteral("2.json")), QStringLiteral("--valid-for"), QStringLiteral("20"),
                            QStringLiteral("--output"), keyListPath(QStringLiteral("3.json")) })
                 .exitCode,
        0);
    // Only the making of a third list from the second was of interest. The file is gone before the
    // folder is compared.
    QVERIFY(QFile::remove(keyListPath(QStringLiteral("3.json"))));
    // r1 alone is its root key and the end is another, so it is version 1 like the real list and
    // still not the same list.
    QCOMPARE(runKeyList(
                 { QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--version"), QStringLiteral("1"),
                     QStringLiteral("--valid-for"), QStringLiteral("20"), QStringLiteral("--root-key"),
                     m_heldKeys[QStringLiteral("r1")].publicKey, QStringLiteral("--root-threshold"),
                     QStringLiteral("1"), QStringLiteral("--release-key"), m_heldKeys[QStringLiteral("rel")].publicKey,
                     QStringLiteral("--timestamp-key"), m_heldKeys[QStringLiteral("ts")].publicKey,
                     QStringLiteral("--output"), keyListPath(QStringLiteral("other-1.json")) })
                 .exitCode,
        0);
    // After all the setup, so the comparison at the end sees only what the refused command did.
    const QMap<QString, QByteArray> before = folderContents();
    for (QString &argument : arguments)
        argument = expandedKeys(argument);

    const Run result = runKeyList(arguments);
    // All of these are refusals of what the lists hold, so they end in 1; a key list command line
    // that is wrong ends in 2, as keyListCommandsAreAGroup() shows.
    QCOMPARE(result.exitCode, 1);
    for (const QString &words : expected)
        QVERIFY2(result.errors.contains(expandedKeys(words)), qPrintable(result.errors));
    QVERIFY2(result.output.isEmpty(), qPrintable(result.output));
    QCOMPARE(folderContents(), before);
}

// keys/`name`, made with key-list new and `arguments` ({r1.pub} and the like), signed by each of
// `holders` on their machine (with no list before it given) and their copies combined.
void ReleaseToolTest::makeSignedKeyList(const QString &name, QStringList arguments, const QStringList &holders)
{
    // Placeholders can be used here only for keys that are already held, so callers make the keys
    // first.
    for (QString &argument : arguments)
        argument = expandedKeys(argument);
    const Run made = runKeyList(QStringList { QStringLiteral("key-list"), QStringLiteral("new") } + arguments
        + QStringList { QStringLiteral("--output"), keyListPath(name) });
    QVERIFY2(made.exitCode == 0, qPrintable(made.errors));
    QStringList combine { QStringLiteral("key-list"), QStringLiteral("combine"), QStringLiteral("--output"),
        keyListPath(name) };
    for (const QString &holder : holders) {
        // Each holder gets the list without signatures from keys/, as nothing is written back
        // there until the end. The order of the holders therefore does not matter.
        const Run signedCopy = signOnItsMachine(holder, keyListPath(name));
        QVERIFY2(signedCopy.exitCode == 0, qPrintable(signedCopy.errors));
        combine.append(QDir(m_heldKeys[holder].machine).filePath(name));
    }
    // The output is the path of the unsigned list, which the signed one replaces.
    const Run combined = runKeyList(combine);
    QVERIFY2(combined.exitCode == 0, qPrintable(combined.errors));
}

void ReleaseToolTest::aKeyNeverMovesBetweenRootAndOnlineRoles_data()
{
    // These are further arguments of key-list new. Whatever they do not name is taken over from
    // the list before.
    QTest::addColumn<QStringList>("second"); // how list 2 changes list 1
    QTest::addColumn<QStringList>("third"); // how list 3 changes list 2
    // For a holder who signs list 3 and is given lists 1 and 2. Empty in the one row where both
    // this step and the check succeed.
    QTest::addColumn<QString>("signRefusal"); // empty: each step is taken
    QTest::addColumn<QString>("checkRefusal");

    // The holder of r2 signs copies on its machine (previous-1.json is its copy of 1.json).
    const QString becomes
        = "{%1.pub} is a root key in {r2}/previous-1.json; a root key never becomes a %2 key (as in {r2}/3.json)";
    // For key-list check, which words it as an installation would. The %1 and %2 are filled in by
    // the rows, and the placeholders for the keys that remain only when the test runs.
    const QString wasRoot = "{folder}/keys/3.json: The publisher's key list could not be updated to version 3: it "
                            "names the key {%1.pub} as a %2 key, which was a root key";
    const QString wasOnline
        = "{%1.pub} is a %2 key in %3; a root key must be one that was never kept online: make a new one with keygen "
          "--role root";
    // Takes r1 out of the root keys in list 2, so list 2 no longer says that it was one.
    const QStringList rootRotated { "--remove-root-key", "{r1.pub}", "--add-root-key", "{r4.pub}" };
    QTest::newRow("new keys") << rootRotated << QStringList { "--add-release-key", "{rel2.pub}" } << QString()
                              << QString();
    QTest::newRow("a root key of list 1 made a release key in list 3")
        << rootRotated << QStringList { "--add-release-key", "{r1.pub}" } << becomes.arg("r1", "release")
        << wasRoot.arg("r1", "release");
    QTest::newRow("a root key of list 1 made a timestamp key in list 3")
        << rootRotated << QStringList { "--add-timestamp-key", "{r1.pub}" } << becomes.arg("r1", "timestamp")
        << wasRoot.arg("r1", "timestamp");
    // The other direction: a key that lived on a machine for releases would become a root key.
    // List 2 drops it first, so again only list 1 tells.
    QTest::newRow("a release key of list 1 made a root key in list 3")
        << QStringList { "--remove-release-key", "{rel.pub}", "--add-release-key", "{rel2.pub}" }
        << QStringList { "--add-root-key", "{rel.pub}" } << wasOnline.arg("rel", "release", "{r2}/previous-1.json")
        << wasOnline.arg("rel", "release", "{folder}/keys/1.json");
    QTest::newRow("a timestamp key of list 1 made a root key in list 3")
        << QStringList { "--remove-timestamp-key", "{ts.pub}", "--add-timestamp-key", "{ts2.pub}" }
        << QStringList { "--add-root-key", "{ts.pub}" } << wasOnline.arg("ts", "timestamp", "{r2}/previous-1.json")
        << wasOnline.arg("ts", "timestamp", "{folder}/keys/1.json");
}

// A key keeps its side for good: a root key is never put where an online role's key lives (whoever
// takes that host would hold a root key), and a key that lived there never becomes a root key, however
// many lists lie between. key-list new sees only the list before; key-list sign and check see the
// chain from the first list, and refuse.
void ReleaseToolTest::aKeyNeverMovesBetweenRootAndOnlineRoles()
{
    QFETCH(QStringList, second);
    QFETCH(QStringList, third);
    QFETCH(QString, signRefusal);
    QFETCH(QString, checkRefusal);
    signFirstKeyList();
    holdKey(QStringLiteral("r4"), QStringLiteral("root"));
    holdKey(QStringLiteral("rel2"), QStringLiteral("release"));
    holdKey(QStringLiteral("ts2"), QStringLiteral("timestamp"));
    if (QTest::currentTestFailed())
        return;
    // r2 and r3 are root keys of every list here, and two of them must sign.
    const QStringList validity { QStringLiteral("--valid-for"), QStringLiteral("30") };
    // r2 and r3 are two root keys of list 1 and of list 2 alike, so their signatures satisfy both,
    // in each row.
    makeSignedKeyList(QStringLiteral("2.json"),
        QStringList { QStringLiteral("--from"), keyListPath(QStringLiteral("1.json")) } + second + validity,
        { QStringLiteral("r2"), QStringLiteral("r3") });
    if (QTest::currentTestFailed())
        return;
    const QString third3 = keyListPath(QStringLiteral("3.json"));
    QStringList newThird = QStringList { QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--from"),
        keyListPath(QStringLiteral("2.json")) }
        + third + validity + QStringList { QStringLiteral("--output"), third3 };
    for (QString &argument : newThird)
        argument = expandedKeys(argument);
    const Run madeThird = runKeyList(newThird);
    // It succeeds even in the rows that are refused later, because this command sees list 2 alone,
    // and there the key has no role any more.
    QVERIFY2(madeThird.exitCode == 0, qPrintable(madeThird.errors));

    // Both lists are carried to the machine of r2, where the chain goes from list 1 through list 2
    // to the one to be signed.
    const Run signedWithChain = signOnItsMachine(QStringLiteral("r2"), third3,
        { QStringLiteral("--trusted"), keyListPath(QStringLiteral("1.json")), QStringLiteral("--previous"),
            keyListPath(QStringLiteral("2.json")) });
    const Run checked = [&] {
        // Signed as a holder who was given no chain would sign it, for check to judge.
        for (const QString &holder : { QStringLiteral("r2"), QStringLiteral("r3") }) {
            // Here the holders get no earlier list, so nothing tells them of the key's past and
            // they sign. It starts from a new copy of list 3, whatever became of the one above.
            const Run signedCopy = signOnItsMachine(holder, third3);
            // A signing that fails is handed on as the result, so that its message shows in the
            // checks below and the check is not run on a list that is short of a signature.
            if (signedCopy.exitCode != 0)
                return signedCopy;
        }
        runKeyList({ QStringLiteral("key-list"), QStringLiteral("combine"), QStringLiteral("--output"), third3,
            QDir(m_heldKeys[QStringLiteral("r2")].machine).filePath(QStringLiteral("3.json")),
            QDir(m_heldKeys[QStringLiteral("r3")].machine).filePath(QStringLiteral("3.json")) });
        return runKeyList({ QStringLiteral("key-list"), QStringLiteral("check"), QStringLiteral("--trusted"),
            keyListPath(QStringLiteral("1.json")), QStringLiteral("--key-list"), keyListPath(QStringLiteral("2.json")),
            QStringLiteral("--key-list"), third3 });
    }();
    // The row with new keys only. It shows that a chain of three lists is accepted as such, so
    // that the refusals of the other rows are about the keys.
    if (signRefusal.isEmpty()) {
        QVERIFY2(signedWithChain.exitCode == 0, qPrintable(signedWithChain.errors));
        QVERIFY2(checked.exitCode == 0, qPrintable(checked.errors));
        QVERIFY2(checked.output.contains(QStringLiteral("newest key list: version 3")), qPrintable(checked.output));
        return;
    }
    QCOMPARE(signedWithChain.exitCode, 1);
    QVERIFY2(signedWithChain.errors.contains(expandedKeys(signRefusal)), qPrintable(signedWithChain.errors));
    // The refusal comes before the list is shown or signed.
    QVERIFY2(signedWithChain.output.isEmpty(), qPrintable(signedWithChain.output));
    QCOMPARE(checked.exitCode, 1);
    QVERIFY2(checked.errors.contains(expandedKeys(checkRefusal)), qPrintable(checked.errors));
}

void ReleaseToolTest::signingShowsTheChangeFromTheListReached_data()
{
    // Filled in and carried to the machine of r1 along with list 2, so the tool's messages name
    // the copies there, such as {r1}/previous-1.json.
    QTest::addColumn<QStringList>("chain"); // how the sign command is given the lists before
    QTest::addColumn<bool>("signs");
    QTest::addColumn<QStringList>("said"); // each on standard output where it signs, else in the refusal
    // Two changes and both have to be said, the threshold as well as the key: lowering it to 1
    // would let a single root holder decide alone.
    QTest::newRow("reached from the trusted list")
        << QStringList { "--trusted", "{folder}/keys/1.json" } << true
        << QStringList { "against version 1 ({r1}/previous-1.json), it:", "changes the root threshold from 2 to 1",
               "adds the release key {evil.pub}" };
    QTest::newRow("a forged list before it, beside the trusted list")
        << QStringList { "--trusted", "{folder}/keys/1.json", "--previous", "{folder}/keys/forged-1.json" } << false
        << QStringList { "{r1}/previous-forged-1.json: The publisher's key list could not be updated to version 2: "
                         "it is not signed by 2 of the root keys this installation trusts" };
    // Signing without a list before is possible, but the tool then says that nothing was compared
    // and shows what the list holds instead.
    QTest::newRow("no list before it given")
        << QStringList() << true
        << QStringList { "signing key list version 2",
               "root keys, 1 of 3 must sign:", "not compared with the list before it: with --trusted FIRST" };
    QTest::newRow("a forged list before it, alone") << QStringList { "--previous", "{folder}/keys/forged-1.json" }
                                                    << false << QStringList { "--previous needs --trusted FIRST" };
}

// A holder is handed list 2, which lowers the root threshold and adds a release key, with a list 1
// forged to hold those very keys, signed by a key of the forger's own: against it the change looks
// like nothing. What the holder is shown is the change from the list installations reached, from
// the trusted first list on; a list before that is not reached so is refused, and nothing signed.
void ReleaseToolTest::signingShowsTheChangeFromTheListReached()
{
    QFETCH(QStringList, chain);
    QFETCH(bool, signs);
    QFETCH(QStringList, said);
    signFirstKeyList();
    holdKey(QStringLiteral("forger"), QStringLiteral("root"));
    holdKey(QStringLiteral("evil"), QStringLiteral("release"));
    if (QTest::currentTestFailed())
        return;
    // The root threshold of 1 lets the key called forger satisfy the list alone, so it is well
    // signed by its own rules. Its threshold and its release keys are those of list 2, which is
    // why a comparison with it would show next to nothing.
    makeSignedKeyList(QStringLiteral("forged-1.json"),
        { "--version", "1", "--valid-for", "30", "--root-key", "{r1.pub}", "--root-key", "{r2.pub}", "--root-key",
            "{r3.pub}", "--root-key", "{forger.pub}", "--root-threshold", "1", "--release-key", "{rel.pub}",
            "--release-key", "{evil.pub}", "--timestamp-key", "{ts.pub}" },
        { QStringLiteral("forger") });
    if (QTest::currentTestFailed())
        return;
    // Made from the real list 1, from which the threshold goes from 2 to 1 and evil comes in.
    QStringList change { "key-list", "new", "--from", "{folder}/keys/1.json", "--root-threshold", "1",
        "--add-release-key", "{evil.pub}", "--valid-for", "30", "--output", "{folder}/keys/2.json" };
    for (QString &argument : change)
        argument = expandedKeys(argument);
    const Run made = runKeyList(change);
    QVERIFY2(made.exitCode == 0, qPrintable(made.errors));
    for (QString &argument : chain)
        argument = expandedKeys(argument);
    // The copy the holder signs, under the name signOnItsMachine() gives it.
    const QString copy = QDir(m_heldKeys[QStringLiteral("r1")].machine).filePath(QStringLiteral("2.json"));

    const Run result = signOnItsMachine(QStringLiteral("r1"), keyListPath(QStringLiteral("2.json")), chain);
    QFile signedFile(copy);
    QVERIFY(signedFile.open(QIODevice::ReadOnly));
    // Reads the document without judging it, so the number of signatures tells what was done to
    // the file, whatever the tool said. In the refused rows the copy is there and has none.
    const qsizetype signatures = readKeyListDocument(signedFile.readAll()).signatures.size();
    if (signs) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        for (const QString &words : said)
            QVERIFY2(result.output.contains(expandedKeys(words)), qPrintable(result.output));
        // One, by r1. It is enough for list 2 itself, with its threshold of 1, but not for list 1,
        // which asks for two.
        QCOMPARE(signatures, 1);
    } else {
        QCOMPARE(result.exitCode, 1);
        for (const QString &words : said)
            QVERIFY2(result.errors.contains(expandedKeys(words)), qPrintable(result.errors));
        QVERIFY2(result.output.isEmpty(), qPrintable(result.output));
        QCOMPARE(signatures, 0);
    }
}

// key-list names a group: alone it lists its commands; a command it does not have is named.
void ReleaseToolTest::keyListCommandsAreAGroup()
{
    const Run help = run({ QStringLiteral("key-list"), QStringLiteral("--help") });
    QCOMPARE(help.exitCode, 0);
    for (const char *command : { "new", "sign", "combine", "check" })
        QVERIFY2(help.output.contains(QStringLiteral("\n  key-list %1 ").arg(command)), qPrintable(help.output));
    QCOMPARE(run({ QStringLiteral("help"), QStringLiteral("key-list") }).output, help.output);

    // A group is no command by itself, so this is a wrong command line: the message lists the
    // commands there are, and the status is 2.
    const Run alone = run({ QStringLiteral("key-list") });
    QCOMPARE(alone.exitCode, 2);
    QVERIFY2(
        alone.errors.contains(QStringLiteral("key-list needs one of its commands first")), qPrintable(alone.errors));
    QVERIFY2(alone.errors.contains(QStringLiteral("\n  key-list sign ")), qPrintable(alone.errors));
    const Run unknown = run({ QStringLiteral("key-list"), QStringLiteral("rotate") });
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY2(unknown.errors.contains(QStringLiteral("key-list has no command 'rotate'")), qPrintable(unknown.errors));
    // Neither list exists. The option given twice has to be found before any file is opened, or
    // the message would be about a missing file. key-list check, on the other hand, takes
    // --key-list once for each list of a chain.
    const Run twice = run({ QStringLiteral("key-list"), QStringLiteral("sign"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--key-list"), QStringLiteral("a.json"), QStringLiteral("--key-list"),
        QStringLiteral("b.json") });
    QCOMPARE(twice.exitCode, 2);
    QVERIFY2(twice.errors.contains(QStringLiteral("key-list sign takes --key-list once")), qPrintable(twice.errors));
}

// The key list of `name` under keys/, as installations that reached it read it.
KeyList ReleaseToolTest::keyListIn(const QString &name) const
{
    // Reads the list without asking who signed it, since its callers only use lists that the test
    // has had signed.
    QFile file(keyListPath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s cannot be read", qPrintable(file.fileName()));
    return readKeyListDocument(file.readAll()).list;
}

// Publishes the release of `version` as publish() does, signed with `privateKey`.
ReleaseToolTest::Run ReleaseToolTest::publishWithKey(
    const QString &privateKey, const QString &version, QStringList extra) const
{
    // The feed is the fixture's, so this is for the first release of a test: with another key, a
    // feed that is already there would be refused as not signed by it.
    writeArchive(applicationFolder(version));
    return run(QStringList { QStringLiteral("appcast"), QStringLiteral("--private-key"), privateKey,
                   QStringLiteral("--appcast"), m_feed, QStringLiteral("--release-version"), version,
                   QStringLiteral("--url"), QStringLiteral("https://updates.example.org/app-%1.tar.gz").arg(version) }
        + extra + QStringList { m_archive });
}

namespace {

// How many timestamp trailers the feed carries, readable or not.
qsizetype timestampsIn(const QByteArray &feed)
{
    // A timestamp is carried as one more trailer beside the release signatures and told from them
    // by the mark it begins with. Counting by the mark sees two timestamps where a reader might
    // take only one.
    const QList<QByteArray> trailers = splitSignedFeed(feed).signaturesBase64;
    return std::count_if(trailers.cbegin(), trailers.cend(),
        [](const QByteArray &trailer) { return trailer.startsWith(kFeedTimestampMark); });
}

} // namespace

void ReleaseToolTest::timestampsTheFeedWithTheTimestampKeyAlone_data()
{
    QTest::addColumn<QStringList>("keys"); // the timestamp command's keys and other options
    QTest::addColumn<QString>("keyList"); // 1.json: one timestamp key must sign; 2.json: two of two
    // The key that signed the feed (the release key, or {key}, one the lists do not name), and what
    // else it was published with.
    QTest::addColumn<QStringList>("publishing");
    QTest::addColumn<bool>("timestampedBefore");
    QTest::addColumn<QString>("expected"); // the refusal; none where it is timestamped
    // The validity that has to come out: 7 days where the command does not say. In the rows that
    // are refused it is 0 and not looked at.
    QTest::addColumn<int>("days");
    QTest::newRow("the timestamp key") << QStringList { "--private-key", "{ts.key}" } << "1.json"
                                       << QStringList { "{rel.key}" } << false << "" << 7;
    QTest::newRow("for 31 days") << QStringList { "--private-key", "{ts.key}", "--valid-for", "31" } << "1.json"
                                 << QStringList { "{rel.key}" } << false << "" << 31;
    // The first timestamp is for 7 days and this one for a single day, so a timestamp that was
    // left in place would be seen by its length as well as by the count.
    QTest::newRow("again, in place of the old timestamp")
        << QStringList { "--private-key", "{ts.key}", "--valid-for", "1" } << "1.json" << QStringList { "{rel.key}" }
        << true << "" << 1;
    QTest::newRow("two of two timestamp keys")
        << QStringList { "--private-key", "{ts.key}", "--also-sign-with", "{ts2.key}" } << "2.json"
        << QStringList { "{rel.key}" } << false << "" << 7;
    QTest::newRow("one of two timestamp keys")
        << QStringList { "--private-key", "{ts2.key}" } << "2.json" << QStringList { "{rel.key}" } << false
        << "{folder}/keys/2.json (version 2) needs 2 of its timestamp keys to sign a timestamp, and 1 given" << 0;
    // Two signatures but one key. The threshold is about how many keys agree, so the second does
    // not count.
    QTest::newRow("one timestamp key of two, given twice")
        << QStringList { "--private-key", "{ts.key}", "--also-sign-with", "{ts.key}" } << "2.json"
        << QStringList { "{rel.key}" } << false << "needs 2 of its timestamp keys to sign a timestamp, and 1 given"
        << 0;
    QTest::newRow("the release key") << QStringList { "--private-key", "{rel.key}" } << "1.json"
                                     << QStringList { "{rel.key}" } << false
                                     << "The private key {rel.key} is a release key of {folder}/keys/1.json (version "
                                        "1), not a timestamp key"
                                     << 0;
    QTest::newRow("a root key") << QStringList { "--private-key", "{r1.key}" } << "1.json"
                                << QStringList { "{rel.key}" } << false
                                << "The private key {r1.key} is a root key of {folder}/keys/1.json (version 1), not a "
                                   "timestamp key"
                                << 0;
    QTest::newRow("the release key beside the timestamp key")
        << QStringList { "--private-key", "{ts.key}", "--also-sign-with", "{rel.key}" } << "1.json"
        << QStringList { "{rel.key}" } << false << "The private key {rel.key} is a release key of" << 0;
    QTest::newRow("a key the list does not name")
        << QStringList { "--private-key", "{key}" } << "1.json" << QStringList { "{rel.key}" } << false
        << "The private key {key} is not in {folder}/keys/1.json (version 1)" << 0;
    // The feed is signed with the fixture's key, which neither list names. Were it given a
    // timestamp, the job's key would vouch for a feed that no release key signed.
    QTest::newRow("a feed the release keys did not sign")
        << QStringList { "--private-key", "{ts.key}" } << "1.json" << QStringList { "{key}" } << false
        << "{feed} is signed by 0 of the release keys of {folder}/keys/1.json (version 1), and 1 must sign it" << 0;
    // The same key four times makes four signatures, all that a feed may carry. The timestamp
    // would be the fifth.
    QTest::newRow("a feed with no room left for the timestamp")
        << QStringList { "--private-key", "{ts.key}" } << "1.json"
        << QStringList { "{rel.key}", "--also-sign-feed-with", "{rel.key}", "--also-sign-feed-with", "{rel.key}",
               "--also-sign-feed-with", "{rel.key}" }
        << false << "{feed} carries 4 signatures, and a feed may carry 4 with its timestamp" << 0;
    QTest::newRow("valid for no day") << QStringList { "--private-key", "{ts.key}", "--valid-for", "0" } << "1.json"
                                      << QStringList { "{rel.key}" } << false
                                      << "--valid-for must be a number of days from 1 to 31" << 0;
    QTest::newRow("valid for 32 days") << QStringList { "--private-key", "{ts.key}", "--valid-for", "32" } << "1.json"
                                       << QStringList { "{rel.key}" } << false
                                       << "--valid-for must be a number of days from 1 to 31" << 0;
}

// The scheduled job holds a timestamp key and nothing else: it renews the timestamp of the feed
// the release keys signed, which then verifies by roles, and builds that pin the release key read
// it as before. Any other key, too few timestamp keys, or a feed the release keys did not sign is
// refused, and nothing is written.
void ReleaseToolTest::timestampsTheFeedWithTheTimestampKeyAlone()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, keyList);
    QFETCH(QStringList, publishing);
    QFETCH(bool, timestampedBefore);
    QFETCH(QString, expected);
    QFETCH(int, days);
    signFirstKeyList();
    holdKey(QStringLiteral("ts2"), QStringLiteral("timestamp"));
    if (QTest::currentTestFailed())
        return;
    // Version 2 adds a timestamp key, and needs both.
    const Run second = runKeyList({ QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--from"),
        keyListPath(QStringLiteral("1.json")), QStringLiteral("--add-timestamp-key"),
        m_heldKeys[QStringLiteral("ts2")].publicKey, QStringLiteral("--timestamp-threshold"), QStringLiteral("2"),
        QStringLiteral("--valid-for"), QStringLiteral("30"), QStringLiteral("--output"),
        keyListPath(QStringLiteral("2.json")) });
    QVERIFY2(second.exitCode == 0, qPrintable(second.errors));
    // Signed by two root keys, as list 1 and list 2 both need.
    for (const QString &holder : { QStringLiteral("r1"), QStringLiteral("r3") }) {
        // The holders are given list 1, so the list is compared with the one before it as it would
        // be in practice. The root keys are the same in both, and r1 and r3 are enough for either.
        const Run signedCopy = signOnItsMachine(holder, keyListPath(QStringLiteral("2.json")),
            { QStringLiteral("--trusted"), keyListPath(QStringLiteral("1.json")) });
        QVERIFY2(signedCopy.exitCode == 0, qPrintable(signedCopy.errors));
    }
    const Run combined = runKeyList({ QStringLiteral("key-list"), QStringLiteral("combine"), QStringLiteral("--output"),
        keyListPath(QStringLiteral("2.json")), m_heldKeys[QStringLiteral("r1")].machine + QStringLiteral("/2.json"),
        m_heldKeys[QStringLiteral("r3")].machine + QStringLiteral("/2.json") });
    QVERIFY2(combined.exitCode == 0, qPrintable(combined.errors));
    for (QString &argument : publishing)
        argument = expandedKeys(argument);
    // The first word is the key and the rest are options. The feed is published without
    // --key-list, which lets a wrong key or too many signatures into it for the timestamp command
    // to find.
    const Run published = publishWithKey(publishing.constFirst(), QStringLiteral("1.1.0"), publishing.mid(1));
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
    // Without the keys, which differ between a first timestamp and the one that is tested.
    const QStringList command { QStringLiteral("timestamp"), QStringLiteral("--appcast"), m_feed,
        QStringLiteral("--key-list"), keyListPath(keyList) };
    if (timestampedBefore) {
        const Run first = run(command + QStringList { QStringLiteral("--private-key"), expandedKeys("{ts.key}") });
        QVERIFY2(first.exitCode == 0, qPrintable(first.errors));
    }
    // With the first timestamp in it where there is one, since the signed bytes and the release
    // signatures are compared with this later.
    const QByteArray before = feed();
    const QMap<QString, QByteArray> contentsBefore = folderContents();
    for (QString &argument : keys)
        argument = expandedKeys(argument);

    const Run result = run(command + keys);
    if (!expected.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains(expandedKeys(expected)), qPrintable(result.errors));
        QVERIFY2(result.output.isEmpty(), qPrintable(result.output));
        QCOMPARE(folderContents(), contentsBefore);
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    const KeyList list = keyListIn(keyList);
    // Has to succeed with both roles: enough release signatures over the feed and enough timestamp
    // keys over the timestamp. It throws where something is short.
    const RoleSignedFeed read = verifiedFeedByRoles(feed(), list);
    // The timestamp names the version of the list it was made under, which for 2.json has to be 2.
    QCOMPARE(read.timestamp.keyListVersion, list.version);
    // Exact, as both times are from the same run: 7 days are 604800 seconds.
    QCOMPARE(read.timestamp.signedAt.secsTo(read.timestamp.validUntil), qint64(days) * 24 * 3600);
    checkTimestampFreshness(read.timestamp, list, QDateTime::currentDateTimeUtc(), {});
    QVERIFY2(result.output.contains(QStringLiteral("under key list version %1, valid until %2")
                                        .arg(list.version)
                                        .arg(writeUtcSecond(read.timestamp.validUntil))),
        qPrintable(result.output));
    // One timestamp, after the release signatures, which are as they were.
    QCOMPARE(timestampsIn(feed()), 1);
    const TimestampedFeed after = splitTimestampedFeed(feed());
    const SignedFeed released = splitSignedFeed(before);
    QCOMPARE(after.signedBytes, released.signedBytes);
    // Without splitting off the timestamp, the old one would be counted among the release
    // signatures in the row that was timestamped before, and the comparison would fail for the
    // wrong reason.
    QList<QByteArray> releaseSignatures = released.signaturesBase64;
    releaseSignatures.removeIf([](const QByteArray &trailer) { return trailer.startsWith(kFeedTimestampMark); });
    QCOMPARE(after.releaseSignaturesBase64, releaseSignatures);
    // A build that pins the release key reads the feed as before.
    const Appcast appcast
        = parseAppcast(verifiedFeedBytes(feed(), m_heldKeys[QStringLiteral("rel")].publicKey.toLatin1()));
    checkFeedFreshness(appcast, QDateTime::currentDateTimeUtc(), {});
    QCOMPARE(appcast.items.size(), 1);
}

// A draft of the next key list, written but not yet signed by the root keys, is no list the
// scheduled job may vouch under: it would vouch for a feed signed by a release key that no root
// key accepted, and name a version installations cannot reach.
void ReleaseToolTest::timestampsOnlyUnderAListItsRootKeysSigned()
{
    signFirstKeyList();
    holdKey(QStringLiteral("rel2"), QStringLiteral("release"));
    if (QTest::currentTestFailed())
        return;
    const Run draft = runKeyList({ QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--from"),
        keyListPath(QStringLiteral("1.json")), QStringLiteral("--add-release-key"),
        m_heldKeys[QStringLiteral("rel2")].publicKey, QStringLiteral("--valid-for"), QStringLiteral("30"),
        QStringLiteral("--output"), keyListPath(QStringLiteral("2.json")) });
    QVERIFY2(draft.exitCode == 0, qPrintable(draft.errors));
    // Signed by rel2, a release key by the draft. Judged by the draft alone everything is in
    // order, so the refusal can only come from the draft having no signatures of the root keys.
    const Run published = publishWithKey(m_heldKeys[QStringLiteral("rel2")].privateKey, QStringLiteral("1.1.0"));
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
    const QMap<QString, QByteArray> contentsBefore = folderContents();

    const Run result = run({ QStringLiteral("timestamp"), QStringLiteral("--appcast"), m_feed,
        QStringLiteral("--key-list"), keyListPath(QStringLiteral("2.json")), QStringLiteral("--private-key"),
        m_heldKeys[QStringLiteral("ts")].privateKey });
    QVERIFY2(result.exitCode == 1, qPrintable(result.output));
    QVERIFY2(result.errors.contains(QStringLiteral("root keys")), qPrintable(result.errors));
    // The draft, the feed and the record are as before, and no file was added.
    QCOMPARE(folderContents(), contentsBefore);
}

void ReleaseToolTest::signsNoFileThatPassesForASignedDocument_data()
{
    // The bytes that the message of a document's signature begins with. Their number is taken with
    // sizeof and not by looking for an end, so a zero byte among them is kept.
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QString>("role");
    QTest::newRow("a feed, by a release key")
        << QByteArray(kFeedSignatureContext, sizeof kFeedSignatureContext) << "release";
    QTest::newRow("a key list, by a root key")
        << QByteArray(kKeyListSignatureContext, sizeof kKeyListSignatureContext) << "root";
    QTest::newRow("a timestamp, by a timestamp key")
        << QByteArray(kFeedTimestampContext, sizeof kFeedTimestampContext) << "timestamp";
}

// A file's signature signs its bytes as they are. A file that begins as the message of a feed's,
// a key list's or a timestamp's signature would, once signed, be that document signed: whoever
// hands the publisher such a file to sign gets a feed, a list or a timestamp of their own.
void ReleaseToolTest::signsNoFileThatPassesForASignedDocument()
{
    QFETCH(QByteArray, context);
    QFETCH(QString, role);
    // A key of the very role that would sign such a document, as this is where a signature of the
    // file would count.
    holdKey(QStringLiteral("signer"), role);
    if (QTest::currentTestFailed())
        return;
    const QByteArray feed = R"(<?xml version="1.0"?><rss version="2.0"><channel></channel></rss>)";
    const QString crafted = m_folder->filePath(QStringLiteral("crafted.bin"));
    QFile file(crafted);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The beginning of the message and a complete small feed after it, with nothing in between.
    QVERIFY(file.write(context + feed) == context.size() + feed.size());
    file.close();

    const Run signing = run({ QStringLiteral("sign"), QStringLiteral("--private-key"),
        m_heldKeys[QStringLiteral("signer")].privateKey, crafted });
    // Reached only if the tool did sign. It then shows what that means: the printed signature, put
    // into a trailer, makes the feed verify. The check after it fails the test in any case.
    if (signing.exitCode == 0 && role == QLatin1String("release")) {
        // What it printed is a signature of the feed.
        const QByteArray signature = signing.output.split(QLatin1Char('\n')).constFirst().trimmed().toLatin1();
        QCOMPARE(verifiedFeedBytes(
                     feed + feedSignatureTrailer(signature), m_heldKeys[QStringLiteral("signer")].publicKey.toLatin1()),
            feed);
    }
    QVERIFY2(signing.exitCode == 1, qPrintable(signing.output));
}

void ReleaseToolTest::signsByTheKeyListsReleaseKeysOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the refusal; none where it signs
    const QString list = "{folder}/keys/1.json";
    // The key and the options vary; the list, the feed and the release are the same. The timestamp
    // key can thus be tried as the main key and beside it.
    const auto publishing = [&list](const QString &key, const QStringList &extra = {}) {
        return QStringList { "appcast", "--private-key", key, "--key-list", list, "--appcast", "{feed}",
            "--release-version", "1.2.0", "--url", "https://updates.example.org/app-1.2.0.tar.gz" }
        + extra + QStringList { "{archive}" };
    };
    const auto refreshing = [&list](const QString &key) {
        return QStringList { "refresh", "--private-key", key, "--key-list", list, "--appcast", "{feed}" };
    };
    // The key's placeholder comes in with arg() and is filled in with the rest when the test runs,
    // so the message has to name the path of the key file.
    const QString notRelease = "The private key %1 is a %2 key of {folder}/keys/1.json (version 1), not a release key";

    QTest::newRow("appcast, the release key") << publishing("{rel.key}") << "";
    QTest::newRow("appcast, the timestamp key") << publishing("{ts.key}") << notRelease.arg("{ts.key}", "timestamp");
    QTest::newRow("appcast, a root key") << publishing("{r1.key}") << notRelease.arg("{r1.key}", "root");
    QTest::newRow("appcast, the timestamp key beside the release key")
        << publishing("{rel.key}", { "--also-sign-feed-with", "{ts.key}" }) << notRelease.arg("{ts.key}", "timestamp");
    // Four signatures would fit into the feed, but then the timestamp job could not add its own.
    // With the list given, the tool sees this when it signs and not only when the job fails.
    QTest::newRow("appcast, leaving no room for the timestamp")
        << publishing("{rel.key}",
               { "--also-sign-feed-with", "{rel.key}", "--also-sign-feed-with", "{rel.key}", "--also-sign-feed-with",
                   "{rel.key}" })
        << "a feed carries at most 4 signatures, its timestamp one of them: sign it with at most 3 keys";
    // The fixture's key is a sound release key, and without --key-list it signs. It is refused
    // because this list does not have it.
    QTest::newRow("appcast, a key the list does not name")
        << publishing("{key}") << "The private key {key} is not in {folder}/keys/1.json (version 1)";
    QTest::newRow("announce, the timestamp key") << QStringList { "announce", "--private-key", "{ts.key}", "--key-list",
        list, "--appcast", "{feed}", "--release-version", "2.0.0", "--link", "https://example.org/download/2.0" }
                                                 << notRelease.arg("{ts.key}", "timestamp");
    QTest::newRow("refresh, the release key") << refreshing("{rel.key}") << "";
    QTest::newRow("refresh, the timestamp key") << refreshing("{ts.key}") << notRelease.arg("{ts.key}", "timestamp");
    QTest::newRow("refresh, a root key") << refreshing("{r1.key}") << notRelease.arg("{r1.key}", "root");
    // Builds that pin one key: no list to check by, and the timestamp is dropped all the same.
    QTest::newRow("refresh, the release key without the list")
        << QStringList { "refresh", "--private-key", "{rel.key}", "--appcast", "{feed}" } << "";
    // A signature of an archive is held to the same rule, although no feed is touched.
    QTest::newRow("sign, the timestamp key") << QStringList { "sign", "--private-key", "{ts.key}", "--key-list", list,
        "{archive}" } << notRelease.arg("{ts.key}", "timestamp");
    QTest::newRow("sign, the release key")
        << QStringList { "sign", "--private-key", "{rel.key}", "--key-list", list, "{archive}" } << "";
}

// With --key-list, only the list's release keys sign; each other key is refused before anything
// is signed, saying what it is. The release key signs on after the timestamp job has run (the
// record beside it knows the feed without its timestamp), and the old timestamp, which named the
// old bytes, is gone until the job runs again.
void ReleaseToolTest::signsByTheKeyListsReleaseKeysOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    signFirstKeyList();
    if (QTest::currentTestFailed())
        return;
    const QString releaseKey = m_heldKeys[QStringLiteral("rel")].privateKey;
    const QStringList timestamp { QStringLiteral("timestamp"), QStringLiteral("--private-key"),
        m_heldKeys[QStringLiteral("ts")].privateKey, QStringLiteral("--appcast"), m_feed, QStringLiteral("--key-list"),
        keyListPath(QStringLiteral("1.json")) };
    // The feed has to be signed by the release key and recorded beside it, as the rows then work
    // on a feed that is already there.
    const Run published = publishWithKey(
        releaseKey, QStringLiteral("1.1.0"), { QStringLiteral("--key-list"), keyListPath(QStringLiteral("1.json")) });
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
    QVERIFY2(published.errors.contains(QStringLiteral("has no timestamp now")), qPrintable(published.errors));
    // The timestamp is added by another key after the release key's record was written. The rows
    // that succeed show that the record still knows the feed.
    const Run timestamped = run(timestamp);
    QVERIFY2(timestamped.exitCode == 0, qPrintable(timestamped.errors));
    // For the rows that publish 1.2.0. Those that refresh do not look at the archive.
    writeArchive(applicationFolder(QStringLiteral("1.2.0")));
    const QMap<QString, QByteArray> before = folderContents();
    for (QString &argument : arguments)
        argument = expandedKeys(argument);

    const Run result = run(arguments);
    if (!expected.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains(expandedKeys(expected)), qPrintable(result.errors));
        QVERIFY2(result.output.isEmpty(), qPrintable(result.output));
        QCOMPARE(folderContents(), before);
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    // The same key gives the same signature of the same bytes, so the two outputs can be compared
    // as text. The list only decides whether the key may sign, and leaves no trace in the result.
    if (arguments.constFirst() == u"sign") {
        // As without the list: the same key's signature of the same archive.
        QCOMPARE(result.output,
            run({ QStringLiteral("sign"), QStringLiteral("--private-key"), releaseKey, m_archive }).output);
        return;
    }
    // Dropped even where the command was given no list: the old timestamp was for other bytes and
    // would only take up one of the places for signatures.
    QCOMPARE(timestampsIn(feed()), 0);
    QVERIFY2(result.errors.contains(QStringLiteral("has no timestamp now (the old one named the feed as it was)")),
        qPrintable(result.errors));
    // The release signature alone is not enough for those who go by the key list. Until the job
    // runs they refuse the feed, and this is what the note on standard error tells the publisher.
    QVERIFY_THROWS_EXCEPTION(UpdateException, verifiedFeedByRoles(feed(), keyListIn(QStringLiteral("1.json"))));
    // The job's next run makes it acceptable again, by roles and by the release key alone.
    const Run renewed = run(timestamp);
    QVERIFY2(renewed.exitCode == 0, qPrintable(renewed.errors));
    // Only called for what it throws: returning at all is the success.
    verifiedFeedByRoles(feed(), keyListIn(QStringLiteral("1.json")));
    QVERIFY(!verifiedFeed(releaseKey).items.isEmpty());
}

// Runs the tests with a core application and without a display. The include after it brings in
// what moc makes for the class, which is needed here because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(ReleaseToolTest)
#include "tst_releasetool.moc"
