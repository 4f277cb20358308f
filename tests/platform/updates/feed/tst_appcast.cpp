/*
 * Passes hand-written appcast XML to parseAppcast and checks the fields it reads and the documents
 * it refuses, then hands the parsed items to selectUpdate and chooseUpdate with a running version
 * and a system. Further tests follow the versions that cannot be ordered through the result, the
 * log and the note written for the user, and decide when an update has to be installed by hand.
 * Most cases are table rows that hold only the items, which feed() wraps into a whole document.
 * The tests share nothing but these helpers, so they can run in any order.
 */
#include "Appcast.h"
#include "UpdateException.h"
#include "UpdateSelection.h"
#include "VersionComparison.h"

#include <QFile>
#include <QTest>

// Reading appcasts, and choosing the update among their items.
class AppcastTest : public QObject
{
    Q_OBJECT

private slots:
    void readsFields();
    void refuses_data();
    void refuses();
    void selects_data();
    void selects();
    void reportsVersionsItCannotOrder();
    void refusesARunningVersionItCannotOrder();
    void namesVersionsItCannotOrder_data();
    void namesVersionsItCannotOrder();
    void manualInstall_data();
    void manualInstall();
};

namespace {

const QByteArray kNamespace = R"(xmlns:upd="urn:solvane:update")";

QByteArray feed(const QByteArray &items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><rss version="2.0" )" + kNamespace + "><channel><title>T</title>"
        + items + "</channel></rss>";
}

// There are two places to add to: extra goes in as child elements of the item, enclosureExtra as
// attributes of its enclosure. The system an item is for is given by such an attribute, the system
// versions it needs by elements.
QByteArray item(const QByteArray &version, const QByteArray &extra = {}, const QByteArray &enclosureExtra = {})
{
    return "<item><title>Version " + version + "</title><upd:version>" + version + "</upd:version>" + extra
        + R"(<enclosure url="https://updates.example.org/app-)" + version
        + R"(.tar.gz" length="10" type="application/gzip" )" + enclosureExtra + "/></item>";
}

} // namespace

void AppcastTest::readsFields()
{
    const Appcast appcast = parseAppcast(feed(R"(
      <item>
        <title>Version 2.0</title>
        <pubDate>Mon, 14 Dec 2026 10:00:00 +0000</pubDate>
        <link>https://example.org/2.0</link>
        <description><![CDATA[<p>New <b>things</b></p>]]></description>
        <upd:releaseNotesLink>https://example.org/notes/2.0.html</upd:releaseNotesLink>
        <upd:minimumSystemVersion>5.10</upd:minimumSystemVersion>
        <upd:criticalUpdate/>
        <enclosure url="https://example.org/app-2.0.tar.gz" length="12345" type="application/gzip"
                   upd:version="2.0.7" upd:shortVersionString="2.0" upd:os="linux"
                   upd:edSignature="c2lnbmF0dXJl"/>
      </item>
      <item><title>no version, left out</title><enclosure url="https://example.org/x.tar.gz"/></item>)"));
    QCOMPARE(appcast.items.size(), 1);
    // The second item has an enclosure but no version, so it is counted here rather than failing
    // the whole feed.
    QCOMPARE(appcast.incompleteItems, 1);
    const AppcastItem &it = appcast.items.constFirst();
    QCOMPARE(it.title, QStringLiteral("Version 2.0"));
    QCOMPARE(it.pubDate, QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0000"));
    QCOMPARE(it.link, QUrl(QStringLiteral("https://example.org/2.0")));
    QCOMPARE(it.description, QStringLiteral("<p>New <b>things</b></p>"));
    QCOMPARE(it.releaseNotesLink, QUrl(QStringLiteral("https://example.org/notes/2.0.html")));
    QCOMPARE(it.minimumSystemVersion, QStringLiteral("5.10"));
    QVERIFY(it.criticalUpdate);
    // The two versions differ on purpose: version holds the full 2.0.7, while displayVersion()
    // gives the short string 2.0.
    QCOMPARE(it.version, QStringLiteral("2.0.7"));
    QCOMPARE(it.displayVersion(), QStringLiteral("2.0"));
    QCOMPARE(it.os, QStringLiteral("linux"));
    QCOMPARE(it.enclosureLength, 12345);
    QCOMPARE(it.enclosureType, QStringLiteral("application/gzip"));
    QCOMPARE(it.edSignature, QStringLiteral("c2lnbmF0dXJl"));

    // The same fields in another namespace prefix, or none, read the same.
    const Appcast other = parseAppcast(
        R"(<rss xmlns:u="urn:x"><channel><item><u:version>3</u:version><enclosure url="https://e.org/a" u:os="linux"/></item></channel></rss>)");
    // This item has no title, date or length, so a version and an enclosure address are enough for
    // an item to be kept.
    QCOMPARE(other.items.constFirst().version, QStringLiteral("3"));
    QCOMPARE(other.items.constFirst().os, QStringLiteral("linux"));

    // A field is named as it was after its text is read, however that moves the reader's buffer
    // (an input the fuzzer found: its fields' text grows the buffer the names are views of).
    QFile found(QFINDTESTDATA("../../fuzz/corpus/appcast/field-read-while-named.xml"));
    QVERIFY(found.open(QIODevice::ReadOnly));
    // Either outcome passes, since the input is here to exercise the reading itself and not for a
    // particular result.
    try {
        parseAppcast(found.readAll());
    } catch (const UpdateException &) {
        // Malformed further on; what matters is what reading it on the way touched.
    }
}

void AppcastTest::refuses_data()
{
    QTest::addColumn<QByteArray>("document");
    // A part of the message that tells this refusal from the others; refuses() checks the common
    // beginning for each row itself.
    QTest::addColumn<QString>("expected");
    QTest::newRow("entity bomb") << QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>
<rss><channel><item><title>&c;</title></item></channel></rss>)")
                                 << "line 2, column";
    QTest::newRow("truncated") << feed(item("2.0")).left(120) << "The update feed is not a valid appcast: line 1";
    QTest::newRow("not rss") << QByteArray("<html><body>Welcome</body></html>") << "not an RSS feed";
    QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"></rss>") << "no channel";
    QTest::newRow("empty") << QByteArray() << "The update feed is not a valid appcast";
    // The feed itself is complete, so this is caught only if the parser reads on past the closing
    // rss tag to the end of the document.
    QTest::newRow("garbage after the feed") << feed(item("2.0")) + "<rss>"
                                            << "The update feed is not a valid appcast";
}

void AppcastTest::refuses()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    try {
        parseAppcast(document);
        QFAIL("the document was accepted");
    } catch (const UpdateException &error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        // Even documents that are well-formed XML but no feed, such as the HTML page, must be
        // refused with a line.
        QVERIFY2(error.message().startsWith(QStringLiteral("The update feed is not a valid appcast: line ")),
            qPrintable(error.message()));
    }
}

void AppcastTest::selects_data()
{
    // Items are weighed against the running version 1.0 on linux 6.1.0-18-amd64, both set in
    // selects(). An item that names no system suits any row.
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QString>("expected"); // empty: up to date
    QTest::newRow("newest wins, oldest first") << item("1.1") + item("1.3") + item("1.2") << "1.3";
    // Parts compare as numbers: 10 is above 2, where a comparison of text would put 1.10 before
    // 1.2.
    QTest::newRow("newest wins, newest last") << item("1.2") + item("1.10") << "1.10";
    // Versions that cannot be ordered could order otherwise than meant ("1.1a" as a later patch of 1.1).
    QTest::newRow("versions that cannot be ordered skipped")
        << item("1.1") + item("9.0a") + item("9.01") + item("9.0_beta") + item("9.0-") + item("9.0rc1-beta") << "1.1";
    // What follows the hyphen marks a pre-release of 2.4, whatever it says, and that is still
    // newer than the running 1.0.
    QTest::newRow("hyphenated pre-release of a newer release") << item("0.9") + item("2.4-fba3a7f") << "2.4-fba3a7f";
    QTest::newRow("release after its hyphenated pre-release, either way round")
        << item("2.4-beta.2") + item("2.4") + item("2.4-rc.1") << "2.4";
    QTest::newRow("hyphenated pre-release identifiers numerically")
        << item("2.4-beta.10") + item("2.4-beta.9") << "2.4-beta.10";
    // Both spellings are ordered on one scale, so rc1 comes after beta.3 although only one of them
    // has a hyphen.
    QTest::newRow("short and hyphenated pre-releases together") << item("2.0rc1") + item("2.0-beta.3") << "2.0rc1";
    // Neither the part after "+" nor a trailing zero counts: 1.0+20261215 and 1.0.0+7 both equal
    // the running 1.0.
    QTest::newRow("build of the running version is not newer") << item("1.0+20261215") + item("1.0.0+7") << "";
    // 2.4+99 counts as plain 2.4 and so loses to 2.4.1, however high its build number.
    QTest::newRow("build is no later patch") << item("2.4+99") + item("2.4.1") << "2.4.1";
    QTest::newRow("build numbers") << item("1234") + item("1235") + item("999") << "1235";
    // The prefix is ignored for the comparison but stays in the version that is returned.
    QTest::newRow("leading v") << item("1.1") + item("v2.0") << "v2.0";
    // 1.0a1 and 1.0rc2 come before the running 1.0, which leaves 1.1rc1 as the only newer item.
    QTest::newRow("release after its pre-release") << item("1.0a1") + item("1.0rc2") + item("1.1rc1") << "1.1rc1";
    QTest::newRow("only older") << item("0.9") + item("1.0") << "";
    QTest::newRow("no items") << QByteArray() << "";
    QTest::newRow("other os skipped") << item("3.0", {}, R"(upd:os="windows")") + item("2.0", {}, R"(upd:os="linux")")
                                      << "2.0";
    QTest::newRow("system too old") << item("3.0", "<upd:minimumSystemVersion>99.0</upd:minimumSystemVersion>")
            + item("2.0") << "2.0";
    QTest::newRow("system too new") << item("3.0", "<upd:maximumSystemVersion>2.6</upd:maximumSystemVersion>")
            + item("2.0") << "2.0";
    // 6.1.0 lies above 5.10, as 6 is above 5, and below 6.1.99. The rest of the system's version,
    // "-18-amd64", does not get in the way.
    QTest::newRow("system within bounds") << item("3.0",
        "<upd:minimumSystemVersion>5.10</upd:minimumSystemVersion>"
        "<upd:maximumSystemVersion>6.1.99</upd:maximumSystemVersion>")
                                          << "3.0";
    QTest::newRow("version as enclosure attribute")
        << QByteArray(R"(<item><enclosure url="https://e.org/a" upd:version="4.0"/></item>)") << "4.0";
    // A title is never taken for the version, even when it looks like one.
    QTest::newRow("missing version is no update")
        << QByteArray(R"(<item><title>9.0</title><enclosure url="https://e.org/a"/></item>)") << "";
    // The item is passed over as if the feed had nothing newer, without an error. The next row
    // shows the exception for the machine's own address.
    QTest::newRow("plain http download refused")
        << QByteArray(R"(<item><upd:version>5.0</upd:version><enclosure url="http://e.org/a"/></item>)") << "";
    QTest::newRow("loopback http download allowed")
        << QByteArray(R"(<item><upd:version>5.0</upd:version><enclosure url="http://127.0.0.1:9/a"/></item>)") << "5.0";
}

void AppcastTest::selects()
{
    QFETCH(QByteArray, items);
    QFETCH(QString, expected);
    const SystemIdentity system { QStringLiteral("linux"), QStringLiteral("6.1.0-18-amd64") };
    const std::optional<AppcastItem> update
        = selectUpdate(parseAppcast(feed(items)).items, QStringLiteral("1.0"), system);
    // A null QString equals the empty one in the table, so "no update" needs no column of its own.
    QCOMPARE(update ? update->version : QString(), expected);
}

// Items that would be weighed but for their version are reported, and logged with the reason;
// those ruled out otherwise are not.
void AppcastTest::reportsVersionsItCannotOrder()
{
    const SystemIdentity system { QStringLiteral("linux"), QStringLiteral("6.1.0-18-amd64") };
    // Of the five, 1.1 and 2.4-fba3a7f can be weighed and the latter wins. 1.1.1a and 3.0_12 are
    // reported, while 5.0_1 is for windows and drops out before its version matters.
    const QList<AppcastItem> items = parseAppcast(feed(item("1.1.1a") + item("1.1") + item("2.4-fba3a7f")
                                                      + item("3.0_12") + item("5.0_1", {}, R"(upd:os="windows")")))
                                         .items;
    // Expected messages have to be announced before the call that logs them, and the test fails if
    // one does not come.
    QTest::ignoreMessage(QtWarningMsg,
        "The update feed's item of version \"1.1.1a\" was left out: \"a\" after its numbers could mean a later patch "
        "as well as a pre-release: write a pre-release as a1, b2 or rc3, or after a hyphen (1.2.3-beta.1)");
    QTest::ignoreMessage(QtWarningMsg,
        "The update feed's item of version \"3.0_12\" was left out: it holds \"_\", where only "
        "letters, digits, \".\", \"-\" and \"+\" are read");
    const UpdateChoice choice = chooseUpdate(items, QStringLiteral("1.0.0"), system);
    QVERIFY(choice.update);
    QCOMPARE(choice.update->version, QStringLiteral("2.4-fba3a7f"));
    QCOMPARE(choice.unorderable.size(), 2);
    QCOMPARE(choice.unorderable[0].version, QStringLiteral("1.1.1a"));
    QCOMPARE(choice.unorderable[1].version, QStringLiteral("3.0_12"));
    // The reason handed back is the same text that releaseVersionProblem gives for the version by
    // itself, so the log and the result cannot drift apart.
    QCOMPARE(choice.unorderable[1].problem, releaseVersionProblem(u"3.0_12"));
    // The same choice as selectUpdate makes.
    QCOMPARE(selectUpdate(items, QStringLiteral("1.0.0"), system)->version, choice.update->version);

    // A feed of many such items is logged in a few lines, none of them broken by what it gave.
    QByteArray many;
    // The parser turns &#10; into a real line break within the version, which would let a feed
    // start a log line of its own.
    for (int i = 0; i < 40; ++i)
        many += "<item><upd:version>3.0_" + QByteArray::number(i)
            + "&#10;forged</upd:version><enclosure url=\"https://updates.example.org/app.tar.gz\" "
              "length=\"10\"/></item>";
    // Only the first five items are logged one by one, each with U+FFFD where the line break was.
    for (int i = 0; i < 5; ++i)
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable(QStringLiteral("The update feed's item of version \"3.0_%1\uFFFDforged\" was left out: it holds "
                                      "\"_\", where only letters, digits, \".\", \"-\" and \"+\" are read")
                           .arg(i)));
    // The remaining 40 - 5 = 35 share this one line.
    QTest::ignoreMessage(QtWarningMsg, "The update feed left out 35 more items for their versions");
    // The limit holds for the log alone: the result still lists all 40 items.
    QCOMPARE(chooseUpdate(parseAppcast(feed(many)).items, QStringLiteral("1.0.0"), system).unorderable.size(), 40);
}

// Against a version it cannot order, no item is newer or older: the check fails and says so, and
// nothing is offered.
void AppcastTest::refusesARunningVersionItCannotOrder()
{
    const SystemIdentity system { QStringLiteral("linux"), QStringLiteral("6.1.0-18-amd64") };
    // One item below and one above the versions tried, so an attempt to order them anyway would
    // find something to offer.
    const QList<AppcastItem> items = parseAppcast(feed(item("0.1") + item("2.0"))).items;
    // The three fail for different reasons: characters that are not read, a letter that could mean
    // two things, and no version at all.
    for (const QString &running : { QStringLiteral("1.0 (build 7)"), QStringLiteral("1.1.1a"), QString() }) {
        try {
            chooseUpdate(items, running, system);
            QFAIL(qPrintable(QStringLiteral("the running version \"%1\" was taken").arg(running)));
        } catch (const UpdateException &error) {
            const QString expected = QStringLiteral("Updates cannot be checked for: this application's version \"%1\" "
                                                    "cannot be ordered against the versions of an update feed (%2).")
                                         .arg(running, releaseVersionProblem(running));
            // Only the beginning is compared, which leaves room for more text after the reason.
            QVERIFY2(error.message().startsWith(expected), qPrintable(error.message()));
        }
        // selectUpdate does not throw for the same input but returns nothing, which looks the same
        // as being up to date. A caller that must tell the two apart needs chooseUpdate.
        QCOMPARE(selectUpdate(items, running, system), std::nullopt);
    }
}

void AppcastTest::namesVersionsItCannotOrder_data()
{
    QTest::addColumn<QStringList>("versions");
    QTest::addColumn<QString>("note");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList { "2.x" }
                         << "The feed also lists version 2.x, which could not be compared with this version and was "
                            "not offered.";
    // The same version listed twice is named once, and the sentence stays in the singular.
    QTest::newRow("one, listed for two systems") << QStringList { "2.x", "2.x" }
                                                 << "The feed also lists version 2.x, which could not be compared with "
                                                    "this version and was not offered.";
    QTest::newRow("three") << QStringList { "2.x", "3.x", "4.x" }
                           << "The feed also lists versions 2.x, 3.x and 4.x, which could not be compared with this "
                              "version and were not offered.";
    // At most three versions are named and the rest are counted: 5 - 3 = 2 others. The "%2" has to
    // come out as written, which it would not if the note were filled in by one arg() call after
    // another.
    QTest::newRow("five, one like a placeholder")
        << QStringList { "%2.x", "3.x", "4.x", "5.x", "6.x" }
        << "The feed also lists versions %2.x, 3.x, 4.x and 2 others, which could not be compared "
           "with this version and were not offered.";
    // Of the 40 digits, 32 are kept and an ellipsis marks the cut, so a feed cannot stretch the
    // note at will.
    QTest::newRow("a long one, shortened") << QStringList { QStringLiteral("9").repeated(40) }
                                           << QStringLiteral("The feed also lists version %1\u2026, which could not be "
                                                             "compared with this version and was not offered.")
                                                  .arg(QStringLiteral("9").repeated(32));
    // The line break and U+202E, which reverses the direction of the text after it, each become
    // one U+FFFD; the text around them stays.
    QTest::newRow("what would not print, replaced")
        << QStringList { QStringLiteral("2.0\nInstalled 9.9"), QStringLiteral("2.0\u202Egpj.exe") }
        << QStringLiteral("The feed also lists versions 2.0\uFFFDInstalled 9.9 and 2.0\uFFFDgpj.exe, which could not "
                          "be compared with this version and were not offered.");
}

void AppcastTest::namesVersionsItCannotOrder()
{
    QFETCH(QStringList, versions);
    QFETCH(QString, note);
    // The list is made directly, without a feed, so that versions can be tried that do not depend
    // on how the XML is read.
    QList<UnorderableItem> unorderable;
    for (const QString &version : versions)
        unorderable.append({ version, releaseVersionProblem(version) });
    QCOMPARE(unorderableVersionsNote(unorderable), note);
}

void AppcastTest::manualInstall_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("minimumAutoupdate");
    QTest::addColumn<bool>("manual");
    // An empty lowest version sets no bound, so the update can install itself.
    QTest::newRow("no lowest version") << "1.0"
                                       << "" << false;
    QTest::newRow("older than the lowest") << "1.0"
                                           << "1.5" << true;
    // 1.5 and 1.5.0 are equal, and the bound is inclusive.
    QTest::newRow("at the lowest") << "1.5"
                                   << "1.5.0" << false;
    // 1.5-beta.1 comes before 1.5, so it is still below the bound.
    QTest::newRow("a pre-release of the lowest") << "1.5-beta.1"
                                                 << "1.5" << true;
    QTest::newRow("a build of the lowest") << "1.5+7"
                                           << "1.5" << false;
    QTest::newRow("the lowest with a build") << "1.5"
                                             << "1.5+7" << false;
    // The lowest version is itself a pre-release here, and the finished 2.4 comes after it.
    QTest::newRow("above a hyphenated lowest") << "2.4"
                                               << "2.4-fba3a7f" << false;
    // When the bound cannot be compared, the answer is the cautious one: install by hand, even
    // though 2.0 looks higher than 1.5a.
    QTest::newRow("a lowest that cannot be ordered") << "2.0"
                                                     << "1.5a" << true;
}

void AppcastTest::manualInstall()
{
    QFETCH(QString, running);
    QFETCH(QString, minimumAutoupdate);
    QFETCH(bool, manual);
    // The update's own version stays at 3.0 throughout, so only the running version and the lowest
    // one vary between rows.
    AppcastItem update;
    update.version = QStringLiteral("3.0");
    update.minimumAutoupdateVersion = minimumAutoupdate;
    QCOMPARE(needsManualInstall(update, running), manual);
}

// No application object is created, so the code tested here has to work without one.
QTEST_APPLESS_MAIN(AppcastTest)
#include "tst_appcast.moc"
