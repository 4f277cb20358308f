/*
 * Puts the version functions of VersionComparison.h to tables of strings. A slot ending in _data
 * fills the rows, and the slot of the same name without it runs once for a row, reading the
 * columns with QFETCH. In the order and equality tables the column holds is a bit mask that picks
 * the comparison a row is put to. The release comparison answers -1, 0 or 1, or std::nullopt where
 * a version cannot be ordered, and tables of refused and accepted forms cover that last case. One
 * of those tables is read from disk at run time.
 */
#include "VersionComparison.h"

#include <QFile>
#include <QTest>

// Two orders: the system versions' (chunk by chunk, where a hyphen only separates, as in kernel
// releases) and the feed and release versions' (where a hyphen starts a pre-release). A row
// says which of the two it holds for.
class VersionComparisonTest : public QObject
{
    Q_OBJECT

private slots:
    void orders_data();
    void orders();
    void equal_data();
    void equal();
    void documentedExampleHolds();
    void unorderableReleaseVersions_data();
    void unorderableReleaseVersions();
    void releaseVersionForms_data();
    void releaseVersionForms();
};

namespace {

// Bits, so that one row can name both orders: Both is 1 | 2 = 3, and the tests mask it with &
// System and & Release. Rows cast it to int because the column is declared as int, and QFETCH has
// to ask for the declared type.
enum Holds { System = 1, Release = 2, Both = System | Release };

} // namespace

// A row gives the older version first. The reverse comparison and the comparison with itself are
// derived in orders(), so no mirrored rows are needed. A row marked for one order claims nothing
// about the other.
void VersionComparisonTest::orders_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::addColumn<int>("holds");
    QTest::newRow("alpha before beta") << "1.0a1"
                                       << "1.0b2" << int(Both);
    QTest::newRow("beta before release candidate") << "1.0b2"
                                                   << "1.0rc1" << int(Both);
    QTest::newRow("release candidate before release") << "1.0rc1"
                                                      << "1.0" << int(Both);
    QTest::newRow("release before patch") << "1.0"
                                          << "1.0.1" << int(Both);
    QTest::newRow("patch before minor") << "1.0.1"
                                        << "1.1" << int(Both);
    // As text 1.10 would sort before 1.9, since the character 1 comes before 9; as numbers 10
    // follows 9.
    QTest::newRow("numeric, not textual") << "1.9"
                                          << "1.10" << int(Both);
    QTest::newRow("pre-release numbers") << "2.0rc2"
                                         << "2.0rc10" << int(Both);
    // 1.0.0 and 1.0 name one release, so rc1 against rc2 decides. The additional zero must not
    // make the first one newer.
    QTest::newRow("pre-releases of one release written two ways") << "1.0.0rc1"
                                                                  << "1.0rc2" << int(Both);
    QTest::newRow("patch after pre-release of it") << "1.0.1a1"
                                                   << "1.0.1" << int(Both);
    QTest::newRow("leading v ignored") << "v1.2"
                                       << "1.3" << int(Both);
    QTest::newRow("leading v on the newer") << "1.2"
                                            << "v1.2.1" << int(Both);
    QTest::newRow("build numbers in parentheses") << "1.0 (1234)"
                                                  << "1.0 (1235)" << int(System);
    // Both second parts are greater than 18446744073709551615, the largest unsigned 64-bit value,
    // so the pair cannot be ordered by converting them to built-in integers.
    QTest::newRow("numbers beyond 64 bits") << "1.99999999999999999999"
                                            << "1.100000000000000000000" << int(Both);
    // 009 counts as 9 and so comes before 10. The release order refuses a number with a leading
    // zero, hence System alone.
    QTest::newRow("leading zeros") << "1.009"
                                   << "1.10" << int(System);
    QTest::newRow("dashes separate") << "1.0-beta"
                                     << "1.0" << int(Both);

    QTest::newRow("build numbers") << "1234"
                                   << "1235" << int(Both);
    // The first numbers decide, 2 against 1234. A project can move from dotted versions to bare
    // build numbers, but a later return to 2.5 would count as older.
    QTest::newRow("a build number after a dotted version") << "2.4"
                                                           << "1234" << int(Both);
    QTest::newRow("hyphenated pre-release before its release") << "2.4-fba3a7f"
                                                               << "2.4" << int(Both);
    // Together with the row before, this places 2.4-fba3a7f between 2.3.9 and 2.4: it belongs to
    // 2.4 and follows the patches of 2.3.
    QTest::newRow("hyphenated pre-release after the release before") << "2.3.9"
                                                                     << "2.4-fba3a7f" << int(Both);
    QTest::newRow("pre-release identifiers numerically") << "2.4-beta.9"
                                                         << "2.4-beta.10" << int(Both);
    // For releases a numeric identifier comes before one with letters. Among system versions the
    // hyphen merely separates, so the 1 reads as a further number after 2.4, and the row does not
    // hold there.
    QTest::newRow("numeric identifier before alphanumeric") << "2.4-1"
                                                            << "2.4-alpha" << int(Release);
    QTest::newRow("alphanumeric identifiers in ASCII order") << "2.4-beta.2"
                                                             << "2.4-fba3a7f" << int(Both);
    QTest::newRow("alphanumeric identifiers ignore case") << "2.4-Alpha"
                                                          << "2.4-beta" << int(Both);
    QTest::newRow("fewer identifiers first") << "2.4-beta"
                                             << "2.4-beta.1" << int(Both);
    QTest::newRow("hyphens inside an identifier") << "2.4-rc-1"
                                                  << "2.4-rc-2" << int(Both);
    QTest::newRow("pre-release of a later patch") << "2.4"
                                                  << "2.4.1-beta" << int(Both);
    QTest::newRow("build of a pre-release still before the release") << "2.4-beta+99"
                                                                     << "2.4" << int(Both);
    // The release order drops the build, which leaves 2.4 against 2.4.1. Read chunk by chunk the
    // build's digits could pass for a third number far above 1, so the row is not claimed for
    // system versions.
    QTest::newRow("build is not a later patch") << "2.4+20261215"
                                                << "2.4.1" << int(Release);
    QTest::newRow("short and hyphenated pre-releases in one order") << "1.0rc2"
                                                                    << "1.0-rc.3" << int(Both);
    // The marker b is not expanded to beta. As an identifier b is the beginning of beta and sorts
    // before it, whereas beta.2 would come after plain beta, because fewer identifiers go first.
    QTest::newRow("short beta before a hyphenated beta") << "1.0b2"
                                                         << "1.0-beta" << int(Both);
    // A kernel's build after its release: newer as a system version, a pre-release as a feed's.
    QTest::newRow("kernel release after its base") << "6.1.0"
                                                   << "6.1.0-13-amd64" << int(System);
    QTest::newRow("hyphenated pre-release before its base") << "6.1.0-13-amd64"
                                                            << "6.1.0" << int(Release);
}

void VersionComparisonTest::orders()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QFETCH(int, holds);
    // The mask is tested bit by bit, so a row marked Both runs both blocks. Swapping the arguments
    // has to flip the sign, and a version compared with itself has to give 0.
    if (holds & System) {
        QCOMPARE(compareVersions(older, newer), -1);
        QCOMPARE(compareVersions(newer, older), 1);
        QCOMPARE(compareVersions(older, older), 0);
    }
    if (holds & Release) {
        // The result is an optional. An empty one does not equal -1, so a version wrongly taken as
        // unorderable fails here too.
        QCOMPARE(compareReleaseVersions(older, newer), -1);
        QCOMPARE(compareReleaseVersions(newer, older), 1);
        QCOMPARE(compareReleaseVersions(older, older), 0);
    }
}

void VersionComparisonTest::equal_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("holds");
    QTest::newRow("trailing zero") << "1.0"
                                   << "1.0.0" << int(Both);
    QTest::newRow("leading v") << "v2.1"
                               << "2.1" << int(Both);
    QTest::newRow("pre-release of the same release, written shorter") << "1.0a1"
                                                                      << "1.0.0a1" << int(Both);
    QTest::newRow("case of marker") << "1.0RC1"
                                    << "1.0rc1" << int(Both);
    // Among system versions an empty string orders like 0. The release order refuses it, as the
    // first row of unorderableReleaseVersions_data() shows.
    QTest::newRow("empty") << ""
                           << "0" << int(System);
    // A short marker and its number count as two identifiers, rc and 1. This is what lets 1.0rc2
    // be ordered against 1.0-rc.3.
    QTest::newRow("short pre-release as two identifiers") << "1.0rc1"
                                                          << "1.0-rc.1" << int(Both);
    QTest::newRow("trailing zero before a pre-release") << "1.0-beta"
                                                        << "1.0.0-beta" << int(Both);
    QTest::newRow("case of identifiers") << "2.4-BETA.2"
                                         << "2.4-beta.2" << int(Both);
    QTest::newRow("build ignored") << "2.4+20261215"
                                   << "2.4" << int(Release);
    // A result of 0 means that neither is newer, not that the strings are the same: these two
    // differ in their builds and still give 0.
    QTest::newRow("builds ignored") << "2.4-beta.2+exp.sha.5114f85"
                                    << "2.4-beta.2+7" << int(Release);
    // Two characters and 31 times two more make 64, the longest release version accepted. The
    // refused counterpart starts with 100 and has 65.
    QTest::newRow("64 characters") << QStringLiteral("10") + QStringLiteral(".0").repeated(31) << "10" << int(Both);
}

void VersionComparisonTest::equal()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, holds);
    if (holds & System)
        QCOMPARE(compareVersions(a, b), 0);
    if (holds & Release)
        QCOMPARE(compareReleaseVersions(a, b), 0);
}

// The example in VersionComparison.h, which the adopters' documentation quotes: each step, and
// every pair along it.
void VersionComparisonTest::documentedExampleHolds()
{
    // Versions stand at the even places of words and signs at the odd ones, parted by single
    // spaces. A double space, or a version with a space in it, would shift the pairing.
    const QString example = QStringLiteral("1.0a1 < 1.0b2 < 1.0.0rc1 < 1.0rc2 < 1.0-rc.3 < 1.0 = 1.0.0 = 1.0+7 "
                                           "< 1.0.1-beta < 1.0.1 < 1.10 < 2.4-beta.2 < 2.4-beta.10 < 2.4-fba3a7f "
                                           "< 2.4 < 1234");
    const QStringList words = example.split(QLatin1Char(' '));
    QStringList versions { words.constFirst() };
    // Numbers the groups of equal versions: a < opens the next group, a = stays in the current
    // one. So 1.0, 1.0.0 and 1.0+7 share rank 5 and 1.0.1-beta gets 6.
    QList<int> rank { 0 };
    for (qsizetype i = 1; i + 1 < words.size(); i += 2) {
        versions.append(words[i + 1]);
        rank.append(rank.constLast() + (words[i] == u"<" ? 1 : 0));
    }
    // Compares each version with the whole list, itself included, so the order is shown to be
    // transitive and not just right between neighbours.
    for (qsizetype i = 0; i < versions.size(); ++i) {
        for (qsizetype j = 0; j < versions.size(); ++j) {
            const int expected = rank[i] < rank[j] ? -1 : rank[i] > rank[j] ? 1 : 0;
            QVERIFY2(compareReleaseVersions(versions[i], versions[j]) == expected,
                qPrintable(versions[i] + QStringLiteral(" against ") + versions[j]));
        }
    }
}

void VersionComparisonTest::unorderableReleaseVersions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("problem");
    // Such a version could be read either way: 1.1.1a as a patch after 1.1.1 or as an alpha before
    // it. A guess could offer an older version as an update, so it is refused.
    const QString afterNumbers = QStringLiteral("after its numbers could mean a later patch as well as a pre-release");
    QTest::newRow("empty") << ""
                           << "it is empty";
    QTest::newRow("65 characters") << QStringLiteral("100") + QStringLiteral(".0").repeated(31)
                                   << "it is longer than 64 characters";
    QTest::newRow("letter after a patch") << "1.1.1a"
                                          << "\"a\" " + afterNumbers;
    QTest::newRow("marker without its number") << "1.2.3rc"
                                               << "\"rc\" " + afterNumbers;
    // A marker's number may not begin with a zero either. It is then reported as ambiguous
    // letters, not with the leading-zero message that numbers between dots get.
    QTest::newRow("marker number with a leading zero") << "1.2.3rc01"
                                                       << "\"rc01\" " + afterNumbers;
    QTest::newRow("other word as a marker") << "1.2alpha1"
                                            << "\"alpha1\" " + afterNumbers;
    QTest::newRow("marker then more") << "1.0rc1.2"
                                      << "\"rc1.2\" " + afterNumbers;
    QTest::newRow("two pre-releases") << "1.0rc1-beta"
                                      << "it gives two pre-releases, \"rc1\" and another after \"-\"";
    QTest::newRow("leading zero") << "1.02"
                                  << "it has a number with a leading zero (02)";
    QTest::newRow("leading zero first") << "01.2"
                                        << "it has a number with a leading zero (01)";
    QTest::newRow("leading zero in a pre-release")
        << "2.4-beta.01"
        << "its pre-release after \"-\" has a number with a leading zero (01)";
    QTest::newRow("nothing after the hyphen") << "2.4-"
                                              << "its pre-release after \"-\" has an empty part";
    QTest::newRow("empty pre-release identifier") << "2.4-beta..2"
                                                  << "its pre-release after \"-\" has an empty part";
    QTest::newRow("nothing after the plus") << "2.4+"
                                            << "its build after \"+\" has an empty part";
    QTest::newRow("two builds") << "2.4+1+2"
                                << "it has more than one \"+\"";
    QTest::newRow("two dots") << "1..2"
                              << "it has an empty part between dots";
    QTest::newRow("trailing dot") << "1.2."
                                  << "it has an empty part between dots";
    QTest::newRow("leading dot") << ".1"
                                 << "it does not start with a number";
    QTest::newRow("a word") << "beta"
                            << "it does not start with a number";
    QTest::newRow("v alone") << "v"
                             << "it does not start with a number";
    QTest::newRow("pre-release alone") << "-1"
                                       << "it does not start with a number";
    // The space comes before the parentheses and is what the message names, by its code point, as
    // it could not be seen between quotes. The text here is just the beginning of the message.
    QTest::newRow("build in parentheses") << "1.0 (1234)"
                                          << "it holds the character U+0020, where only";
    QTest::newRow("underscore") << "1.0_beta"
                                << "it holds \"_\", where only letters, digits";
    QTest::newRow("line break") << "1.2.3\n"
                                << "it holds the character U+000A";
    // U+FF11 is the full-width digit one. QChar::isDigit() accepts it, so the version rule has to
    // ask for ASCII digits.
    QTest::newRow("digits of another script") << QStringLiteral("\uFF11.2") << QStringLiteral("it holds \"\uFF11\"");
}

void VersionComparisonTest::unorderableReleaseVersions()
{
    QFETCH(QString, version);
    QFETCH(QString, problem);
    const QString found = releaseVersionProblem(version);
    QVERIFY2(found.startsWith(problem), qPrintable(found));
    QCOMPARE(compareReleaseVersions(version, QStringLiteral("1.0")), std::nullopt);
    QCOMPARE(compareReleaseVersions(QStringLiteral("1.0"), version), std::nullopt);
    // Even a string compared with itself gives no order, so equality must not be answered before
    // the form has been checked.
    QCOMPARE(compareReleaseVersions(version, version), std::nullopt);
}

// The table of release versions in release_versions.txt, which the build's own rule is checked
// against as well, so that a version a build takes is one the tool publishes and clients order.
void VersionComparisonTest::releaseVersionForms_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("verdict");
    // The macro comes from the build and must expand to a string literal, because QStringLiteral
    // accepts nothing else.
    QFile table(QStringLiteral(RELEASE_VERSIONS_TABLE));
    QVERIFY2(table.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(table.errorString()));
    int lineNumber = 0;
    while (!table.atEnd()) {
        QString line = QString::fromUtf8(table.readLine());
        // Takes off the line break alone, where trimmed() would also change spaces that belong to
        // the version. The last line may have no break.
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        // Counted before blank lines and comments are skipped, so that a row's name gives the
        // line's real place in the table.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The first space ends the verdict and the rest is the version, which may hold spaces
        // itself. A line with a verdict alone stands for the empty version.
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString verdict = space < 0 ? line : line.left(space);
        const QString version = space < 0 ? QString() : line.mid(space + 1);
        QTest::addRow("line %d: %s", lineNumber, qPrintable(version)) << version << verdict;
    }
    // What a line of the table cannot hold.
    QTest::newRow("trailing space") << "1.2.3 "
                                    << "unordered";
    QTest::newRow("trailing line break") << "1.2.3\n"
                                         << "unordered";
}

void VersionComparisonTest::releaseVersionForms()
{
    QFETCH(QString, version);
    QFETCH(QString, verdict);
    const QStringList verdicts { QStringLiteral("release"), QStringLiteral("ordered"), QStringLiteral("unordered") };
    // A misspelt verdict differs from both words compared below, so it would silently count as
    // ordered.
    QVERIFY2(verdicts.contains(verdict), qPrintable(QStringLiteral("no such verdict: ") + verdict));
    QCOMPARE(isReleaseVersion(version), verdict == u"release");
    // What the project publishes, every client can order.
    QCOMPARE(releaseVersionProblem(version).isEmpty(), verdict != u"unordered");
}

QTEST_APPLESS_MAIN(VersionComparisonTest)
#include "tst_versioncomparison.moc"
