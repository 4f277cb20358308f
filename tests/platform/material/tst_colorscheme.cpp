/*
 * Checks lightTonalSpotScheme against a golden table read from disk, with one test row per seed.
 * The data function parses the file into a map from seed to roles, and the test function then
 * generates the scheme for that seed and looks up each expected role in it. Roles that the scheme
 * has beyond the table go unnoticed.
 */
#include "color/ColorScheme.h"

#include <QFile>
#include <QMap>
#include <QTest>

// Compares the generated light schemes with the table the published Material colour utilities
// produced for the same seeds (golden/make-golden.mjs), every role, to the exact ARGB value.
using RoleTable = QMap<QString, material::Argb>;
using GoldenTable = QMap<material::Argb, RoleTable>;

class ColorSchemeTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesPublishedUtilities_data();
    void matchesPublishedUtilities();
};

// Each line holds a seed, a role name and a colour, separated by tabs, with both numbers in
// hexadecimal. Lines without exactly three fields are skipped, and an unreadable file ends the
// whole run.
static GoldenTable readGoldenTable()
{
    QFile file(QStringLiteral(GOLDEN_TABLE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read the golden table %s", GOLDEN_TABLE);
    GoldenTable table;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
        if (fields.size() == 3)
            table[fields[0].toUInt(nullptr, 16)][QString::fromLatin1(fields[1])] = fields[2].toUInt(nullptr, 16);
    }
    return table;
}

void ColorSchemeTest::matchesPublishedUtilities_data()
{
    QTest::addColumn<material::Argb>("seed");
    QTest::addColumn<RoleTable>("expected");
    const GoldenTable table = readGoldenTable();
    // Since malformed lines are dropped silently, a damaged table would otherwise yield few rows
    // or none and the test would compare next to nothing.
    QVERIFY2(table.size() >= 6, "the golden table should cover at least six seeds");
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        QTest::addRow("%08X", it.key()) << it.key() << it.value();
}

void ColorSchemeTest::matchesPublishedUtilities()
{
    QFETCH(material::Argb, seed);
    QFETCH(RoleTable, expected);
    const material::ColorScheme scheme = material::lightTonalSpotScheme(seed);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = scheme.find(it.key().toStdString());
        QVERIFY2(found != scheme.end(), qPrintable(it.key() + " is missing"));
        QVERIFY2(found->second == it.value(),
            qPrintable(QStringLiteral("%1: %2, expected %3")
                           .arg(it.key())
                           .arg(found->second, 8, 16, QLatin1Char('0'))
                           .arg(it.value(), 8, 16, QLatin1Char('0'))));
    }
}

QTEST_APPLESS_MAIN(ColorSchemeTest)
#include "tst_colorscheme.moc"
