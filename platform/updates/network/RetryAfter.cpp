#include "RetryAfter.h"

#include <algorithm>
#include <QRegularExpression>

namespace {

const QStringList kMonths { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec") };
const QStringList kDays { QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
    QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun") };
const QStringList kLongDays { QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
    QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"), QStringLiteral("Sunday") };

// The instant, in UTC, when the parts name one and the day of the week (1 is Monday) is its own.
QDateTime instant(int year, const QString &month, int day, int hour, int minute, int second, int dayOfWeek)
{
    const QDate date(year, int(kMonths.indexOf(month)) + 1, day);
    // A leap second is read as the second before it.
    const QTime time(hour, minute, second == 60 ? 59 : second);
    if (!date.isValid() || !time.isValid() || date.dayOfWeek() != dayOfWeek)
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QDateTime parseHttpDate(const QString &text, const QDateTime &now)
{
    // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
    static const QRegularExpression fixdate(QStringLiteral(
        "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d\\d) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\\d{4}) "
        "(\\d\\d):(\\d\\d):(\\d\\d) GMT$"));
    if (const QRegularExpressionMatch m = fixdate.match(text); m.hasMatch())
        return instant(m.captured(4).toInt(), m.captured(3), m.captured(2).toInt(), m.captured(5).toInt(),
            m.captured(6).toInt(), m.captured(7).toInt(), int(kDays.indexOf(m.captured(1))) + 1);
    // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT
    static const QRegularExpression rfc850(
        QStringLiteral("^(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), (\\d\\d)-"
                       "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d) GMT$"));
    if (const QRegularExpressionMatch m = rfc850.match(text); m.hasMatch()) {
        // A two-digit year more than 50 years ahead is the latest past year with those digits.
        const int thisYear = now.toUTC().date().year();
        int year = thisYear - thisYear % 100 + m.captured(4).toInt();
        if (year > thisYear + 50)
            year -= 100;
        return instant(year, m.captured(3), m.captured(2).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
            m.captured(7).toInt(), int(kLongDays.indexOf(m.captured(1))) + 1);
    }
    // asctime: Sun Nov  6 08:49:37 1994
    static const QRegularExpression asctime(
        QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "( \\d|\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d) (\\d{4})$"));
    if (const QRegularExpressionMatch m = asctime.match(text); m.hasMatch())
        return instant(m.captured(7).toInt(), m.captured(2), m.captured(3).trimmed().toInt(), m.captured(4).toInt(),
            m.captured(5).toInt(), m.captured(6).toInt(), int(kDays.indexOf(m.captured(1))) + 1);
    return {};
}

} // namespace

std::optional<QDateTime> retryAfterTime(const QByteArray &headerValue, const QDateTime &now)
{
    // Optional whitespace (spaces and tabs) around a field value is no part of it.
    qsizetype begin = 0, end = headerValue.size();
    while (begin < end && (headerValue[begin] == ' ' || headerValue[begin] == '\t'))
        ++begin;
    while (end > begin && (headerValue[end - 1] == ' ' || headerValue[end - 1] == '\t'))
        --end;
    const QByteArray value = headerValue.mid(begin, end - begin);
    if (value.isEmpty())
        return std::nullopt;
    const QDateTime latest = now.addSecs(kLongestRetryAfterSeconds);

    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // delta-seconds, however many digits: counted only up to the cap, so nothing overflows.
        qint64 seconds = 0;
        for (const char digit : value) {
            seconds = seconds * 10 + (digit - '0');
            if (seconds >= kLongestRetryAfterSeconds)
                return latest;
        }
        return now.addSecs(seconds);
    }

    // An HTTP-date is ASCII; anything else is no date.
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
        return std::nullopt;
    const QDateTime date = parseHttpDate(QString::fromLatin1(value), now);
    if (!date.isValid())
        return std::nullopt;
    return std::clamp(date, now, latest);
}
