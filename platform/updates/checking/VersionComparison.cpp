#include "VersionComparison.h"

#include <algorithm>
#include <QList>
#include <QRegularExpression>

namespace {

struct Chunk
{
    enum Kind { Number, Marker, Missing } kind;
    QStringView text; // digits without leading zeros, or letters
};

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
    if (a.kind == Chunk::Marker)
        return -1;
    if (b.kind == Chunk::Marker)
        return 1;
    const QStringView x = numberText(a);
    const QStringView y = numberText(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

int compareVersions(QStringView a, QStringView b)
{
    const QList<Chunk> left = chunksOf(a);
    const QList<Chunk> right = chunksOf(b);
    const Chunk missing { Chunk::Missing, {} };
    const auto sign = [](int order) { return order < 0 ? -1 : 1; };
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
            ++j;
            continue;
        }
        if (x.kind == Chunk::Number && y.kind == Chunk::Marker) {
            if (const int order = compareChunks(x, missing); order != 0)
                return sign(order);
            ++i;
            continue;
        }
        if (const int order = compareChunks(x, y); order != 0)
            return sign(order);
        ++i;
        ++j;
    }
    return 0;
}

bool isReleaseVersion(QStringView version)
{
    // Anchored to the whole text: "$" alone would also match before a final line break.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*((a|b|rc)[1-9][0-9]*)?")));
    return version.size() <= 64 && form.match(version.toString()).hasMatch();
}
