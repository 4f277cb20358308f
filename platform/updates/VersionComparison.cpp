/*
 * Orders two version texts by cutting them into chunks and deciding at the first pair that
 * differs. The comparison takes text of any form, while isReleaseVersion separately tests for one
 * strict form.
 */
#include "VersionComparison.h"

#include <algorithm>
#include <QList>
#include <QRegularExpression>

namespace {

// The text is a view into the caller's string, so a chunk must not outlive it.
struct Chunk
{
    enum Kind { Number, Marker, Missing } kind;
    QStringView text; // digits without leading zeros, or letters
};

QList<Chunk> chunksOf(QStringView version)
{
    version = version.trimmed();
    // The "v" goes only before a digit: "v1.2" reads as 1.2, while "vista" stays whole.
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
            // One digit is kept, so "007" becomes 7 and "000" becomes 0.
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

int compareChunks(const Chunk &a, const Chunk &b)
{
    // A missing chunk reads as 0 against a number and as the release against a marker.
    const auto numberText = [](const Chunk &c) { return c.kind == Chunk::Missing ? QStringView(u"0") : c.text; };
    if (a.kind == Chunk::Marker && b.kind == Chunk::Marker)
        return a.text.compare(b.text, Qt::CaseInsensitive);
    // Just one side can be a marker here, and it is the older: 1.0rc1 against 1.0 compares "rc"
    // with a missing chunk and gives -1.
    if (a.kind == Chunk::Marker)
        return -1;
    if (b.kind == Chunk::Marker)
        return 1;
    const QStringView x = numberText(a);
    const QStringView y = numberText(b);
    // Without leading zeros the longer number is the greater, so 10 beats 9 with no conversion
    // that could overflow. At equal length, character order is numeric order.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

int compareVersions(QStringView a, QStringView b)
{
    const QList<Chunk> left = chunksOf(a);
    const QList<Chunk> right = chunksOf(b);
    const qsizetype count = std::max(left.size(), right.size());
    const Chunk missing { Chunk::Missing, {} };
    for (qsizetype i = 0; i < count; ++i) {
        const int order = compareChunks(i < left.size() ? left[i] : missing, i < right.size() ? right[i] : missing);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

bool isReleaseVersion(QStringView version)
{
    // Anchored to the whole text: "$" alone would also match before a final line break.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*((a|b|rc)[1-9][0-9]*)?")));
    // The length is tested first, so longer text never reaches the pattern. 1.10rc2 matches; 1.01,
    // v1.0 and 1.0rc0 do not.
    return version.size() <= 64 && form.match(version.toString()).hasMatch();
}
