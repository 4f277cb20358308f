#include "ReleaseNotes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QRegularExpression>
#include <QString>

// Any markup: the sanitiser returns notes within its bound, made only of the elements it allows,
// well nested and at most its depth deep, with http(s) links only; it never crashes or stalls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString shown
        = sanitizeReleaseNotes(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (shown.size() > 8 * ReleaseNotes::kLongestText + 200)
        std::abort();
    static const QRegularExpression tags(QStringLiteral("<(/?)([^ >]*)( href=\"https?://[^\"]*\")?>"));
    static const QStringList allowed { QStringLiteral("p"), QStringLiteral("pre"), QStringLiteral("h1"),
        QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"),
        QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("li"), QStringLiteral("b"), QStringLiteral("i"),
        QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("br") };
    QStringList open;
    for (auto match = tags.globalMatch(shown); match.hasNext();) {
        const auto tag = match.next();
        const QString name = tag.captured(2);
        const bool opening = tag.captured(1).isEmpty();
        // Only an opening <a> carries an attribute, and that is an http(s) link.
        if (!allowed.contains(name) || !tag.captured(3).isEmpty() != (opening && name == u"a"))
            std::abort();
        if (name == u"br")
            continue;
        if (opening)
            open.append(name);
        else if (open.isEmpty() || open.takeLast() != name)
            std::abort(); // not well nested
        if (open.size() > ReleaseNotes::kDeepestNesting)
            std::abort();
    }
    // Every '<' in what is shown opens one of those tags; any other is escaped text.
    if (shown.count(QLatin1Char('<')) != shown.count(tags) || !open.isEmpty())
        std::abort();
    return 0;
}
