#include "Appcast.h"
#include "FeedSignature.h"
#include "ReleaseFixture.h"
#include "SignatureCheck.h"
#include "UpdateError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// solvane-release as a publisher runs it: what it writes must read back, in every client, as
// exactly the item the publisher meant, and what clients would ignore or misread is refused.
class ReleaseToolTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void notesCannotForgeFields_data();
    void notesCannotForgeFields();
    void refusesWhatClientsWouldMisread_data();
    void refusesWhatClientsWouldMisread();
    void saysWhenItReplacesAnItem();
    void refusesAKeyOwnedByAnotherUser();
    void signsTheFeedItWrites();
    void refreshSignsAnUnchangedFeedAgain();
    void signsOnlyAFeedItsKeySigned_data();
    void signsOnlyAFeedItsKeySigned();
    void adoptsAnUnsignedFeedOnlyWhenTold();
    void fixesTheHashOfLinkedNotes();
    void publishesDeltasBesideTheArchive();

private:
    struct Run
    {
        int exitCode;
        QString errors;
    };
    Run run(QStringList arguments) const;
    Run publish(const QString &version, QStringList extra = {}) const;
    QByteArray feed() const;
    QByteArray publicKey(const QString &privateKey) const;
    Appcast verifiedFeed(const QString &privateKey) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_key;
    QString m_archive;
    QString m_feed;
};

void ReleaseToolTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_key = m_folder->filePath(QStringLiteral("release.key"));
    m_archive = m_folder->filePath(QStringLiteral("app.tar.gz"));
    m_feed = m_folder->filePath(QStringLiteral("appcast.xml"));
    QFile archive(m_archive);
    QVERIFY(archive.open(QIODevice::WriteOnly));
    archive.write("an archive");
    archive.close();
    QCOMPARE(run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), m_key }).exitCode, 0);
}

ReleaseToolTest::Run ReleaseToolTest::run(QStringList arguments) const
{
    QProcess tool;
    tool.start(QStringLiteral(RELEASE_TOOL), arguments);
    if (!tool.waitForFinished(20000))
        return { -1, QStringLiteral("did not finish") };
    return { tool.exitCode(), QString::fromUtf8(tool.readAllStandardError()) };
}

ReleaseToolTest::Run ReleaseToolTest::publish(const QString &version, QStringList extra) const
{
    QStringList arguments { QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--version"), version, QStringLiteral("--url"),
        QStringLiteral("https://updates.example.org/app-%1.tar.gz").arg(version) };
    return run(arguments + extra + QStringList { m_archive });
}

QByteArray ReleaseToolTest::feed() const
{
    QFile file(m_feed);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ReleaseToolTest::notesCannotForgeFields_data()
{
    QTest::addColumn<QString>("notes");
    QTest::newRow("CDATA end and forged fields")
        << "<p>Fixed</p>]]></description><upd:criticalUpdate/><link>https://evil.example/</link>"
           "<upd:releaseNotesLink>https://evil.example/n</upd:releaseNotesLink><description><![CDATA[";
    QTest::newRow("a forged item") << "]]></description></item><item><upd:version>99</upd:version>"
                                      "<enclosure url=\"https://evil.example/x\" length=\"1\"/></item><item>"
                                      "<description><![CDATA[";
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

    const Appcast appcast = parseAppcast(feed());
    QCOMPARE(appcast.items.size(), 1);
    QCOMPARE(appcast.incompleteItems, 0);
    const AppcastItem &item = appcast.items.constFirst();
    QCOMPARE(item.version, QStringLiteral("1.1.0"));
    QCOMPARE(item.description, notes);
    QVERIFY(!item.criticalUpdate);
    QVERIFY(item.link.isEmpty());
    QVERIFY(item.releaseNotesLink.isEmpty());
}

void ReleaseToolTest::refusesWhatClientsWouldMisread_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("expected");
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
    QTest::newRow("below an earlier release")
        << "1.0.5" << QStringList { "after", "1.1.0" } << "version 1.0.5 orders below version 1.1.0, published earlier";
}

void ReleaseToolTest::refusesWhatClientsWouldMisread()
{
    QFETCH(QString, version);
    QFETCH(QStringList, extra);
    QFETCH(QString, expected);
    if (extra.value(0) == u"after") {
        QCOMPARE(publish(extra.value(1)).exitCode, 0);
        extra.clear();
    }
    if (extra.value(1) == u"control") {
        extra[1] = m_folder->filePath(QStringLiteral("control.html"));
        QFile notes(extra[1]);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("<p>bell \x07 here</p>");
    }
    // An option given in `extra` comes after the one publish() gives, and the later one counts.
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
    const Run again = publish(QStringLiteral("1.1.0"), { QStringLiteral("--title"), QStringLiteral("Fixed build") });
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.errors.contains(QStringLiteral("replaced the item of version 1.1.0")), qPrintable(again.errors));
    const Appcast appcast = parseAppcast(feed());
    QCOMPARE(appcast.items.size(), 2);
    QCOMPARE(appcast.items[1].title, QStringLiteral("Fixed build"));
}

void ReleaseToolTest::refusesAKeyOwnedByAnotherUser()
{
    if (::geteuid() != 0)
        QSKIP("giving the key to another user needs root");
    QVERIFY(::chown(QFile::encodeName(m_key).constData(), 65534, 65534) == 0);
    const Run result = publish(QStringLiteral("1.1.0"));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(QStringLiteral("belongs to another user")), qPrintable(result.errors));
    QVERIFY(feed().isEmpty());
}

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
    const Appcast appcast = parseAppcast(verifiedFeedBytes(feed(), publicKey(privateKey)));
    checkFeedFreshness(appcast, QDateTime::currentDateTimeUtc(), {});
    return appcast;
}

void ReleaseToolTest::signsTheFeedItWrites()
{
    QCOMPARE(publish(QStringLiteral("1.1.0"), { QStringLiteral("--valid-for"), QStringLiteral("3") }).exitCode, 0);
    const Appcast appcast = verifiedFeed(m_key);
    QCOMPARE(appcast.items.size(), 1);
    QCOMPARE(appcast.signedAt.secsTo(appcast.validUntil), 3 * 24 * 3600);
    QVERIFY(qAbs(appcast.signedAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // Each later write signs anew; another key's client refuses it.
    QCOMPARE(publish(QStringLiteral("1.2.0")).exitCode, 0);
    QCOMPARE(verifiedFeed(m_key).items.size(), 2);
    const QString other = m_folder->filePath(QStringLiteral("other.key"));
    QCOMPARE(run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), other }).exitCode, 0);
    QVERIFY_THROWS_EXCEPTION(UpdateError, verifiedFeedBytes(feed(), publicKey(other)));

    // While a key is rotated, the feed is signed by both, and clients of either read it.
    QCOMPARE(publish(QStringLiteral("1.3.0"), { QStringLiteral("--also-sign-feed-with"), other }).exitCode, 0);
    QCOMPARE(verifiedFeed(m_key).items.size(), 3);
    QCOMPARE(verifiedFeed(other).items.size(), 3);
}

void ReleaseToolTest::refreshSignsAnUnchangedFeedAgain()
{
    QCOMPARE(publish(QStringLiteral("1.1.0"), { QStringLiteral("--valid-for"), QStringLiteral("1") }).exitCode, 0);
    const Appcast before = verifiedFeed(m_key);
    QTest::qWait(1100); // signing times are whole seconds
    const Run refresh = run({ QStringLiteral("refresh"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--valid-for"), QStringLiteral("30") });
    QVERIFY2(refresh.exitCode == 0, qPrintable(refresh.errors));
    const Appcast after = verifiedFeed(m_key);
    QVERIFY(after.signedAt > before.signedAt);
    QCOMPARE(after.signedAt.secsTo(after.validUntil), 30 * 24 * 3600);
    QCOMPARE(after.items.size(), 1);
    QCOMPARE(after.items[0].edSignature, before.items[0].edSignature);
    QCOMPARE(after.items[0].enclosureUrl, before.items[0].enclosureUrl);
}

void ReleaseToolTest::signsOnlyAFeedItsKeySigned_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("tampering");
    QTest::addColumn<bool>("sameMachine"); // whether the tool's record of what it signed is there
    QTest::addColumn<QString>("expected");
    // Someone changed the hosted feed, or put an older signed copy back; signing it again would
    // make their change, or the rollback, the publisher's.
    const QString notLast = QStringLiteral("is not the feed this key last signed there");
    const QString notSigned = QStringLiteral("is signed, but not (or no longer) by");
    QTest::newRow("appcast over a changed feed") << "appcast"
                                                 << "changed" << true << notLast;
    QTest::newRow("refresh of a changed feed") << "refresh"
                                               << "changed" << true << notLast;
    QTest::newRow("refresh of an older signed copy put back") << "refresh"
                                                              << "older copy" << true << notLast;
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
    QByteArray document = feed();
    if (tampering == u"changed") {
        document.replace("app-1.1.0.tar.gz", "evil-1.1.0.tar.gz");
    } else if (tampering == u"unsigned") {
        document = splitSignedFeed(document).signedBytes;
    } else if (tampering == u"older copy") {
        QCOMPARE(publish(QStringLiteral("1.2.0")).exitCode, 0); // the feed now offers 1.2.0; the copy does not
    } else if (tampering == u"other key") {
        const QString other = m_folder->filePath(QStringLiteral("other.key"));
        run({ QStringLiteral("keygen"), QStringLiteral("--private-key"), other });
        const QString otherFeed = m_folder->filePath(QStringLiteral("other.xml"));
        run({ QStringLiteral("appcast"), QStringLiteral("--private-key"), other, QStringLiteral("--appcast"), otherFeed,
            QStringLiteral("--version"), QStringLiteral("1.1.0"), QStringLiteral("--url"),
            QStringLiteral("https://updates.example.org/app.tar.gz"), m_archive });
        QFile file(otherFeed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        document = file.readAll();
    }
    if (tampering == u"link") {
        const QString elsewhere = m_folder->filePath(QStringLiteral("elsewhere.xml"));
        QVERIFY(QFile::rename(m_feed, elsewhere));
        QVERIFY(QFile::link(elsewhere, m_feed));
    } else {
        QFile file(m_feed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
    }
    if (tampering == u"foreign") {
        if (::geteuid() != 0)
            QSKIP("giving the feed to another user needs root");
        QVERIFY(::chown(QFile::encodeName(m_feed).constData(), 65534, 65534) == 0);
    }
    if (!sameMachine)
        QVERIFY(QFile::remove(m_key + QStringLiteral(".feeds")));
    const QByteArray before = feed();

    QStringList extra;
    if (verb == u"appcast adopting")
        extra.append(QStringLiteral("--sign-unsigned-feed"));
    const Run result = verb.startsWith(u"appcast") ? publish(QStringLiteral("1.3.0"), extra)
                                                   : run({ QStringLiteral("refresh"), QStringLiteral("--private-key"),
                                                       m_key, QStringLiteral("--appcast"), m_feed });
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(expected), qPrintable(result.errors));
    QCOMPARE(feed(), before);
}

void ReleaseToolTest::adoptsAnUnsignedFeedOnlyWhenTold()
{
    QFile file(m_feed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel><item>)"
               R"(<upd:version>1.0.0</upd:version><enclosure url="https://updates.example.org/a.tar.gz" )"
               R"(length="5"/></item></channel></rss>)");
    file.close();
    QCOMPARE(publish(QStringLiteral("1.1.0")).exitCode, 1);
    const Run adopted = publish(QStringLiteral("1.1.0"), { QStringLiteral("--sign-unsigned-feed") });
    QVERIFY2(adopted.exitCode == 0, qPrintable(adopted.errors));
    QCOMPARE(verifiedFeed(m_key).items.size(), 2);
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
    const Run result = publish(QStringLiteral("1.1.0"),
        { QStringLiteral("--notes-link"), QStringLiteral("https://example.org/n"), QStringLiteral("--notes-link-file"),
            notes });
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    const AppcastItem item = verifiedFeed(m_key).items.constFirst();
    QCOMPARE(item.releaseNotesLink, QUrl(QStringLiteral("https://example.org/n")));
    QCOMPARE(item.releaseNotesSha256, QCryptographicHash::hash("<p>Fixed</p>", QCryptographicHash::Sha256).toHex());
}

void ReleaseToolTest::publishesDeltasBesideTheArchive()
{
    const auto archive = [this](const QString &version) {
        QFile file(m_folder->filePath(QStringLiteral("app-%1.tar.gz").arg(version)));
        file.open(QIODevice::WriteOnly);
        file.write(makeTarGz(applicationFolder(version)));
        return file.fileName();
    };
    const QString older = archive(QStringLiteral("1.0.0"));
    const QString newer = archive(QStringLiteral("1.1.0"));
    const QString delta = m_folder->filePath(QStringLiteral("app-1.0.0-to-1.1.0.delta"));
    const Run made = run({ QStringLiteral("delta"), QStringLiteral("--from"), older, QStringLiteral("--to"), newer,
        QStringLiteral("--output"), delta });
    QVERIFY2(made.exitCode == 0, qPrintable(made.errors));

    // A delta to another version than the one published is refused.
    QCOMPARE(run({ QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key, QStringLiteral("--appcast"),
                     m_feed, QStringLiteral("--version"), QStringLiteral("1.2.0"), QStringLiteral("--url"),
                     QStringLiteral("https://updates.example.org/dist/app-1.2.0.tar.gz"), QStringLiteral("--delta"),
                     delta, newer })
                 .exitCode,
        1);
    const Run published = run({ QStringLiteral("appcast"), QStringLiteral("--private-key"), m_key,
        QStringLiteral("--appcast"), m_feed, QStringLiteral("--version"), QStringLiteral("1.1.0"),
        QStringLiteral("--url"), QStringLiteral("https://updates.example.org/dist/app-1.1.0.tar.gz"),
        QStringLiteral("--delta"), delta, newer });
    QVERIFY2(published.exitCode == 0, qPrintable(published.errors));
    const AppcastItem item = verifiedFeed(m_key).items.constFirst();
    QCOMPARE(item.deltas.size(), 1);
    QCOMPARE(item.deltas[0].fromVersion, QStringLiteral("1.0.0"));
    QCOMPARE(item.deltas[0].url, QUrl(QStringLiteral("https://updates.example.org/dist/app-1.0.0-to-1.1.0.delta")));
    QCOMPARE(item.deltas[0].length, QFileInfo(delta).size());
    verifyFileSignature(delta, publicKey(m_key), item.deltas[0].edSignature.toLatin1());
}

QTEST_GUILESS_MAIN(ReleaseToolTest)
#include "tst_releasetool.moc"
