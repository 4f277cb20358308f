/*
 * Checks the lenient ordering of compareVersions and the strict form test of isReleaseVersion. The
 * two differ on purpose in what they take: "v1.2" and "1.0RC1" can be ordered, while a leading v
 * or an upper-case marker disqualifies a release version. Each test function reads its rows from
 * the data function of the same name.
 */
#include "VersionComparison.h"

#include <QTest>

class VersionComparisonTest : public QObject
{
    Q_OBJECT

private slots:
    void orders_data();
    void orders();
    void equal_data();
    void equal();
    void releaseVersionForms_data();
    void releaseVersionForms();
};

// The older version comes first in each row; orders() relies on that and checks the pair in both
// directions.
void VersionComparisonTest::orders_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::newRow("alpha before beta") << "1.0a1"
                                       << "1.0b2";
    QTest::newRow("beta before release candidate") << "1.0b2"
                                                   << "1.0rc1";
    QTest::newRow("release candidate before release") << "1.0rc1"
                                                      << "1.0";
    QTest::newRow("release before patch") << "1.0"
                                          << "1.0.1";
    QTest::newRow("patch before minor") << "1.0.1"
                                        << "1.1";
    QTest::newRow("numeric, not textual") << "1.9"
                                          << "1.10";
    QTest::newRow("pre-release numbers") << "2.0rc2"
                                         << "2.0rc10";
    // The spelling of the release must not decide: 1.0.0 and 1.0 are the same release, so rc1
    // against rc2 settles the order.
    QTest::newRow("pre-releases of one release written two ways") << "1.0.0rc1"
                                                                  << "1.0rc2";
    QTest::newRow("patch after pre-release of it") << "1.0.1a1"
                                                   << "1.0.1";
    QTest::newRow("leading v ignored") << "v1.2"
                                       << "1.3";
    QTest::newRow("leading v on the newer") << "1.2"
                                            << "v1.2.1";
    QTest::newRow("build numbers") << "1.0 (1234)"
                                   << "1.0 (1235)";
    // Both second components are larger than 2^64 - 1, about 1.8 × 10^19, so converting them to a
    // 64-bit integer would overflow and lose the order.
    QTest::newRow("numbers beyond 64 bits") << "1.99999999999999999999"
                                            << "1.100000000000000000000";
    // Leading zeros must go before lengths are compared: 009 has three digits and 10 has two, yet
    // 9 is less than 10.
    QTest::newRow("leading zeros") << "1.009"
                                   << "1.10";
    QTest::newRow("dashes separate") << "1.0-beta"
                                     << "1.0";
}

// Expects exactly -1 and 1, not just a negative or positive number, so an implementation that
// returns a plain difference would fail.
void VersionComparisonTest::orders()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QCOMPARE(compareVersions(older, newer), -1);
    QCOMPARE(compareVersions(newer, older), 1);
    QCOMPARE(compareVersions(older, older), 0);
}

// Equal here means equal in order, not in text: missing components count as zero, which also makes
// the empty string equal to "0".
void VersionComparisonTest::equal_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("trailing zero") << "1.0"
                                   << "1.0.0";
    QTest::newRow("leading v") << "v2.1"
                               << "2.1";
    QTest::newRow("pre-release of the same release, written shorter") << "1.0a1"
                                                                      << "1.0.0a1";
    QTest::newRow("case of marker") << "1.0RC1"
                                    << "1.0rc1";
    QTest::newRow("empty") << ""
                           << "0";
}

void VersionComparisonTest::equal()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QCOMPARE(compareVersions(a, b), 0);
}

// The row ending in a newline guards against a pattern that ends in $, which also matches just
// before a final newline. The row with a trailing space covers input that was not trimmed.
void VersionComparisonTest::releaseVersionForms_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("isRelease");
    for (const char *good : { "1", "0.1", "1.2.3", "1.2.3.4", "10.20.30", "1.2.3a1", "1.2b2", "1.2.3rc10" })
        QTest::newRow(good) << good << true;
    // Each of these has a reading that orders it otherwise than its author may have meant.
    for (const char *bad : { "", "1.1.1a", "1.2.3rc", "1.2.3rc0", "v1.2", "V1.2", "1.02", "01.2", "1.2-beta", "1.2.",
             ".1", "1..2", "1.2 (34)", "1.2RC1", "1.2alpha1", "1.2.3 ", "1.2.3\n" })
        QTest::newRow(bad) << QString::fromLatin1(bad) << false;
    // Two characters plus 63 digits make 65. The form is otherwise that of "1.2", so length alone
    // is the reason for refusal.
    QTest::newRow("65 characters") << QStringLiteral("1.") + QStringLiteral("1").repeated(63) << false;
}

void VersionComparisonTest::releaseVersionForms()
{
    QFETCH(QString, version);
    QFETCH(bool, isRelease);
    QCOMPARE(isReleaseVersion(version), isRelease);
}

QTEST_APPLESS_MAIN(VersionComparisonTest)
#include "tst_versioncomparison.moc"
