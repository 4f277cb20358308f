/*
 * Orders versions in two independent ways. The lenient way cuts any text into runs of digits and
 * letters and always gives an order; the strict way first parses the text into numbers and
 * pre-release identifiers, and gives no order when that fails. The strict comparison and the
 * explanation of a failure use the same parser, so they agree on which versions can be ordered.
 * Parsed parts are views into the caller's text, which must outlive them. Numbers stay text
 * throughout, so none can overflow.
 */
#include "VersionComparison.h"

#include <algorithm>
#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>

namespace {

// Missing is never cut from a version: it stands in for the positions past the end of the shorter
// one.
struct Chunk
{
    enum Kind { Number, Marker, Missing } kind;
    QStringView text; // digits without leading zeros, or letters
};

// Separators end a run and leave nothing behind: 6.1.0-13-amd64 becomes 6, 1, 0, 13, amd, 64.
QList<Chunk> chunksOf(QStringView version)
{
    version = version.trimmed();
    if (version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive) && version.size() > 1 && version[1].isDigit())
        version = version.mid(1);
    QList<Chunk> chunks;
    qsizetype i = 0;
    while (i < version.size()) {
        const qsizetype start = i;
        if (version[i].isDigit()) {
            while (i < version.size() && version[i].isDigit())
                ++i;
            QStringView digits = version.mid(start, i - start);
            // compareChunks takes the longer number as the larger, which holds only without
            // leading zeros. The last digit stays, so 000 becomes 0 rather than an empty number.
            while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
                digits = digits.mid(1);
            chunks.append({ Chunk::Number, digits });
        } else if (version[i].isLetter()) {
            while (i < version.size() && version[i].isLetter())
                ++i;
            chunks.append({ Chunk::Marker, version.mid(start, i - start) });
        } else {
            ++i;
        }
    }
    return chunks;
}

// Only the sign of the result has meaning; compareVersions reduces it to -1 or 1.
int compareChunks(const Chunk &a, const Chunk &b)
{
    // A missing chunk reads as 0 against a number and as the release against a marker.
    const auto numberText = [](const Chunk &c) { return c.kind == Chunk::Missing ? QStringView(u"0") : c.text; };
    if (a.kind == Chunk::Marker && b.kind == Chunk::Marker)
        return a.text.compare(b.text, Qt::CaseInsensitive);
    if (a.kind == Chunk::Marker)
        return -1;
    if (b.kind == Chunk::Marker)
        return 1;
    const QStringView x = numberText(a);
    const QStringView y = numberText(b);
    // With no leading zeros, more digits means a larger number: 10 beats 9, though as text it
    // would sort first. Equal lengths sort as text.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

// A feed or release version taken apart; its views point into the text it was read from.
struct ReleaseVersion
{
    QList<QStringView> numbers; // without leading zeros
    QList<QStringView> preRelease; // identifiers; none for a release
};

constexpr qsizetype kLongestReleaseVersion = 64;

// Plain ASCII ranges, since QChar::isDigit also accepts the digits of other scripts, which the
// strict form refuses.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// True for empty text as well, so callers rule that out themselves.
bool isAllDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// Numbers of any length, without leading zeros: the longer is the larger.
int compareNumbers(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Splits dot-separated identifiers (of a pre-release or build) into `identifiers`; a problem
// when one is empty or, where numbers count, a number has a leading zero.
QString readIdentifiers(QStringView text, const QString &what, bool numbersCount, QList<QStringView> &identifiers)
{
    // Splitting keeps empty parts, so "beta..2", "beta." and a lone "-" with nothing after it are
    // all caught here.
    for (const QStringView identifier : text.tokenize(QLatin1Char('.'))) {
        if (identifier.isEmpty())
            //: %1 names a part of a version, such as 'build after "+"'
            return QCoreApplication::translate("UpdateFeed", "its %1 has an empty part").arg(what);
        // A lone 0 passes, and so does 0a, which is not a number. Build identifiers skip this
        // test, as they take no part in the order.
        if (numbersCount && identifier.size() > 1 && identifier.front() == QLatin1Char('0') && isAllDigits(identifier))
            return QCoreApplication::translate(
                "UpdateFeed", "its %1 has a number with a leading zero (%2), which has more than one reading")
                .arg(what, identifier.toString());
        identifiers.append(identifier);
    }
    return {};
}

// Returns an empty string on success. The text is cut from the outside in: "v", then build, then
// pre-release, then the numbers and a marker directly after them. On failure the version may be
// partly filled, so it must not be used then.
QString readReleaseVersion(QStringView text, ReleaseVersion &version)
{
    if (text.isEmpty())
        //: Why a version cannot be read: "it" is the version
        return QCoreApplication::translate("UpdateFeed", "it is empty");
    if (text.size() > kLongestReleaseVersion)
        return QCoreApplication::translate("UpdateFeed", "it is longer than %1 characters").arg(kLongestReleaseVersion);
    // Checking every character first lets the steps below tell digits, letters and the three
    // separators apart without meeting anything else.
    for (const QChar c : text) {
        if (!isAsciiDigit(c) && !isAsciiLetter(c) && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('+'))
            return QCoreApplication::translate(
                "UpdateFeed", "it holds %1, where only letters, digits, \".\", \"-\" and \"+\" are read")
                .arg(c.isPrint() && !c.isSpace()
                        ? QStringLiteral("\"%1\"").arg(c)
                        : QCoreApplication::translate("UpdateFeed", "the character U+%1")
                              .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
    QStringView rest = text;
    // Dropped only before a digit, so "v" alone or "version1" goes on to fail for not starting
    // with a number.
    if ((rest.front() == QLatin1Char('v') || rest.front() == QLatin1Char('V')) && rest.size() > 1
        && isAsciiDigit(rest[1]))
        rest = rest.mid(1);

    // The build is cut off before a hyphen is looked for, because it may hold one itself: 1.0+a-b
    // is the release 1.0, not a pre-release.
    if (const qsizetype plus = rest.indexOf(QLatin1Char('+')); plus >= 0) {
        const QStringView build = rest.mid(plus + 1);
        if (build.contains(QLatin1Char('+')))
            return QCoreApplication::translate("UpdateFeed", "it has more than one \"+\"");
        // The build must be well formed, but its identifiers are thrown away: 2.4+1 and 2.4+2
        // compare as equal.
        QList<QStringView> ignored;
        //: A part of a version, as it fills "its %1 has an empty part"
        if (QString problem
            = readIdentifiers(build, QCoreApplication::translate("UpdateFeed", "build after \"+\""), false, ignored);
            !problem.isEmpty())
            return problem;
        rest = rest.left(plus);
    }
    bool hyphenated = false;
    // Only the first hyphen separates; later ones belong to an identifier, so 1.0-rc-1 has the
    // single identifier "rc-1".
    if (const qsizetype hyphen = rest.indexOf(QLatin1Char('-')); hyphen >= 0) {
        hyphenated = true;
        if (QString problem = readIdentifiers(rest.mid(hyphen + 1),
                QCoreApplication::translate("UpdateFeed", "pre-release after \"-\""), true, version.preRelease);
            !problem.isEmpty())
            return problem;
        rest = rest.left(hyphen);
    }

    // Without a letter this is the length of the text, which leaves the marker empty. 1.0rc1
    // splits at 3, into 1.0 and rc1.
    const qsizetype firstLetter = std::find_if(rest.begin(), rest.end(), isAsciiLetter) - rest.begin();
    const QStringView numbers = rest.left(firstLetter);
    const QStringView marker = rest.mid(firstLetter);
    if (numbers.isEmpty() || !isAsciiDigit(numbers.front()))
        return QCoreApplication::translate("UpdateFeed", "it does not start with a number");
    for (const QStringView number : numbers.tokenize(QLatin1Char('.'))) {
        // This also refuses 1.0.rc1, whose numbers are left as "1.0." with a dot at the end.
        if (number.isEmpty())
            return QCoreApplication::translate(
                "UpdateFeed", "it has an empty part between dots, or a dot at an end of its numbers");
        if (number.size() > 1 && number.front() == QLatin1Char('0'))
            return QCoreApplication::translate(
                "UpdateFeed", "it has a number with a leading zero (%1), which has more than one reading")
                .arg(number.toString());
        version.numbers.append(number);
    }
    if (marker.isEmpty())
        return {};
    // Only a, b and rc with a number have one reading there: 1.1.1a could as well be a patch after 1.1.1.
    const QStringView letters = marker.left(std::find_if(marker.begin(), marker.end(), isAsciiDigit) - marker.begin());
    const QStringView number = marker.mid(letters.size());
    // The number must be digits to the very end, so rc1.2 and rc1a fail, as does a bare rc. rc0
    // passes, but rc01 does not.
    const bool shortForm
        = (letters.compare(u"a", Qt::CaseInsensitive) == 0 || letters.compare(u"b", Qt::CaseInsensitive) == 0
              || letters.compare(u"rc", Qt::CaseInsensitive) == 0)
        && !number.isEmpty() && isAllDigits(number) && (number.size() == 1 || number.front() != QLatin1Char('0'));
    if (!shortForm)
        return QCoreApplication::translate("UpdateFeed",
            "\"%1\" after its numbers could mean a later patch as well as a pre-release: write a "
            "pre-release as a1, b2 or rc3, or after a hyphen (1.2.3-beta.1)")
            .arg(marker.toString());
    if (hyphenated)
        return QCoreApplication::translate("UpdateFeed", "it gives two pre-releases, \"%1\" and another after \"-\"")
            .arg(marker.toString());
    // Stored just as "-rc.1" would be, so 1.0rc1 and 1.0-rc.1 compare as equal, and rc10 comes
    // after rc2 by number.
    version.preRelease = { letters, number };
    return {};
}

int comparePreReleaseIdentifiers(QStringView a, QStringView b)
{
    const bool aNumeric = isAllDigits(a);
    const bool bNumeric = isAllDigits(b);
    if (aNumeric && bNumeric)
        return compareNumbers(a, b);
    // Exactly one of the two is a number here, and it comes first: 1.0-2 is older than 1.0-beta.
    if (aNumeric != bNumeric)
        return aNumeric ? -1 : 1;
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int compareReadVersions(const ReleaseVersion &a, const ReleaseVersion &b)
{
    // Runs to the longer list, with zeros for the shorter: 1.0 against 1.0.1 compares 0 with 1 in
    // the third place and is older.
    for (qsizetype i = 0; i < std::max(a.numbers.size(), b.numbers.size()); ++i) {
        const QStringView x = i < a.numbers.size() ? a.numbers[i] : QStringView(u"0");
        const QStringView y = i < b.numbers.size() ? b.numbers[i] : QStringView(u"0");
        if (const int order = compareNumbers(x, y); order != 0)
            return order;
    }
    // With equal numbers, a version without a pre-release is the newer one, and two without are
    // the same.
    if (a.preRelease.isEmpty() || b.preRelease.isEmpty())
        return a.preRelease.isEmpty() == b.preRelease.isEmpty() ? 0 : a.preRelease.isEmpty() ? 1 : -1;
    for (qsizetype i = 0; i < std::min(a.preRelease.size(), b.preRelease.size()); ++i) {
        if (const int order = comparePreReleaseIdentifiers(a.preRelease[i], b.preRelease[i]); order != 0)
            return order;
    }
    return a.preRelease.size() == b.preRelease.size() ? 0 : a.preRelease.size() < b.preRelease.size() ? -1 : 1;
}

} // namespace

std::optional<int> compareReleaseVersions(QStringView a, QStringView b)
{
    ReleaseVersion left;
    ReleaseVersion right;
    // Both sides must parse before anything is compared, so an unreadable version never counts as
    // older or newer.
    if (!readReleaseVersion(a, left).isEmpty() || !readReleaseVersion(b, right).isEmpty())
        return std::nullopt;
    return compareReadVersions(left, right);
}

QString releaseVersionProblem(QStringView version)
{
    // The parsed parts are not needed, only whether and why parsing failed.
    ReleaseVersion ignored;
    return readReleaseVersion(version, ignored);
}

int compareVersions(QStringView a, QStringView b)
{
    const QList<Chunk> left = chunksOf(a);
    const QList<Chunk> right = chunksOf(b);
    const Chunk missing { Chunk::Missing, {} };
    const auto sign = [](int order) { return order < 0 ? -1 : 1; };
    // Each side has its own index, because a zero filled in for one side moves only the other on.
    // Every turn moves at least one index or returns, so the loop ends.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() || j < right.size()) {
        const Chunk &x = i < left.size() ? left[i] : missing;
        const Chunk &y = j < right.size() ? right[j] : missing;
        // Where one side's numbers have ended (a marker comes) and the other's go on, the ended
        // side reads as zeros: 1.0rc2 is 1.0.0rc2, so it comes after 1.0.0rc1.
        if (x.kind == Chunk::Marker && y.kind == Chunk::Number) {
            if (const int order = compareChunks(missing, y); order != 0)
                return sign(order);
            // The marker stays where it is and meets the next chunk. For 1.0rc2 against 1.0.0rc1,
            // the extra 0 is passed over, rc equals rc, and 2 beats 1.
            ++j;
            continue;
        }
        // The same with the sides exchanged: 1.0.1 against 1.0rc1 compares 1 with 0 and is newer.
        if (x.kind == Chunk::Number && y.kind == Chunk::Marker) {
            if (const int order = compareChunks(x, missing); order != 0)
                return sign(order);
            ++i;
            continue;
        }
        // Also reached when one side has run out: 13 against nothing compares with 0 and is newer,
        // while rc against nothing is older.
        if (const int order = compareChunks(x, y); order != 0)
            return sign(order);
        ++i;
        ++j;
    }
    return 0;
}

// Narrower than the strict parser: 1.0RC1 and 1.0rc0 can be ordered but are refused here, as
// markers must be lower case and their number must not start with 0.
bool isReleaseVersion(QStringView version)
{
    // Anchored to the whole text: "$" alone would also match before a final line break.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*((a|b|rc)[1-9][0-9]*)?")));
    // The literal repeats kLongestReleaseVersion; a larger value here alone would accept versions
    // that cannot be ordered. The length is tested first, so long text is neither copied nor
    // matched.
    return version.size() <= 64 && form.match(version.toString()).hasMatch();
}
