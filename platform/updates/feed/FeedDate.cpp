/*
 * Turns the text of a feed date into a UTC QDateTime, and such a time back into text for people.
 * parseFeedDate tries the RFC 2822 reading first and falls back to ISO 8601; the two shapes cannot
 * both match one text, so the order changes no result. In both readers a regular expression
 * settles the shape and Qt then checks that the date and time exist. Failure at any step comes out
 * as an invalid QDateTime, not as an exception.
 */
#include "FeedDate.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Comments are whitespace to RFC 2822, and may nest.
QString withoutComments(const QString &text)
{
    // An unclosed "(" gives a null string, which then fails the caller's pattern. A stray ")"
    // outside any comment is kept as text, so it is not silently forgiven.
    QString plain;
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (depth == 0)
            plain.append(c);
        // The space keeps words apart where only a comment stood between them: "1(first)Jan"
        // becomes "1 Jan". simplified() then folds the extra ones.
        if (c == u'(' || c == u')')
            plain.append(u' ');
    }
    return depth == 0 ? plain.simplified() : QString();
}

// The zone's offset from UTC in seconds, or false when it is no zone.
bool zoneOffset(const QString &zone, int &seconds)
{
    // The sign covers hours and minutes together: "-0330" gives -(3 × 3600 + 30 × 60) = -12600.
    // `seconds` is written only when the result is true.
    static const QRegularExpression numeric(QStringLiteral("^([+-])(\\d\\d)(\\d\\d)$"));
    if (const QRegularExpressionMatch match = numeric.match(zone); match.hasMatch()) {
        const int hours = match.captured(2).toInt();
        const int minutes = match.captured(3).toInt();
        if (minutes > 59)
            return false;
        seconds = (hours * 3600 + minutes * 60) * (match.captured(1) == u"-" ? -1 : 1);
        return true;
    }
    struct Named
    {
        const char *name;
        int hours;
    };
    static constexpr Named kNamedZones[] = { { "UT", 0 }, { "GMT", 0 }, { "UTC", 0 }, { "EST", -5 }, { "EDT", -4 },
        { "CST", -6 }, { "CDT", -5 }, { "MST", -7 }, { "MDT", -6 }, { "PST", -8 }, { "PDT", -7 } };
    for (const Named &named : kNamedZones) {
        if (zone.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            seconds = named.hours * 3600;
            return true;
        }
    }
    // Military letters (not J): RFC 2822 takes them all as UTC, their meaning having been muddled.
    if (zone.size() == 1 && zone.at(0).isLetter() && zone.at(0).toUpper() != u'J' && zone.at(0).unicode() < 128) {
        seconds = 0;
        return true;
    }
    return false;
}

QDateTime parseRfc2822(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(?:([A-Za-z]{3}) ?, ?)?(\\d{1,2}) ([A-Za-z]{3}) (\\d{2,4}) "
                                                        "(\\d{1,2}) ?: ?(\\d{2})(?: ?: ?(\\d{2}))? (\\S+)$"));
    const QRegularExpressionMatch match = form.match(withoutComments(text));
    if (!match.hasMatch())
        return {};
    static const QStringList months { QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
        QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"),
        QStringLiteral("aug"), QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"),
        QStringLiteral("dec") };
    static const QStringList days { QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
        QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat"), QStringLiteral("sun") };
    // An unknown name gives -1 + 1 = 0, which is refused below together with impossible dates.
    const int month = int(months.indexOf(match.captured(3).toLower())) + 1;
    int year = match.captured(4).toInt();
    // Two digits: 00 to 49 are 2000 to 2049, 50 to 99 are 1950 to 1999; three digits add 1900.
    if (match.captured(4).size() == 2)
        year += year < 50 ? 2000 : 1900;
    else if (match.captured(4).size() == 3)
        year += 1900;
    const QDate date(year, month, match.captured(2).toInt());
    const int second = match.captured(7).isEmpty() ? 0 : match.captured(7).toInt();
    // A leap second is read as the second before it.
    const QTime time(match.captured(5).toInt(), match.captured(6).toInt(), second == 60 ? 59 : second);
    int offset = 0;
    if (month == 0 || !date.isValid() || !time.isValid() || !zoneOffset(match.captured(8), offset))
        return {};
    // Qt counts Monday as 1 and Sunday as 7, hence the + 1. An unknown day name gives 0, which
    // equals no weekday, so it is refused as a wrong one is.
    if (!match.captured(1).isEmpty() && days.indexOf(match.captured(1).toLower()) + 1 != date.dayOfWeek())
        return {};
    // The fields are read as clock time at the offset and only then converted: 10:00 -0500 becomes
    // 15:00 UTC.
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

QDateTime parseIso8601(const QString &text)
{
    // Only with its zone: without one it would mean each reader's own local time.
    static const QRegularExpression zoned(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d(:\\d\\d(\\.\\d+)?)?"
                                                         "(Z|[+-]\\d\\d:?\\d\\d)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    if (!zoned.match(trimmed).hasMatch())
        return {};
    // The pattern also lets "t" and "z" through in lower case, so the text is raised to the
    // standard's capitals first. It checks digits only; a month 13 is caught by isValid().
    const QDateTime parsed = QDateTime::fromString(trimmed.toUpper(), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toUTC() : QDateTime();
}

} // namespace

QDateTime parseFeedDate(const QString &text)
{
    const QDateTime rfc2822 = parseRfc2822(text);
    return rfc2822.isValid() ? rfc2822 : parseIso8601(text);
}

// The pattern prints "UTC" as literal text, so the time has to be converted before it is
// formatted.
QString feedTimeForPeople(const QDateTime &time)
{
    //: The day and time a feed was signed or expires, as QLocale::toString formats it.
    return QLocale().toString(time.toUTC(), QCoreApplication::translate("UpdateFeed", "d MMMM yyyy, HH:mm 'UTC'"));
}
