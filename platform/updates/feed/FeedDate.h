#pragma once

#include <QDateTime>
#include <QString>

// Reads a date as feeds write it: RFC 2822 in full (the day of the week optional but, when given,
// the date's own; names in any case; the obsolete forms too: two- and three-digit years, the zones
// UT, GMT and the North American ones, military letters, comments such as "(UTC)") and ISO 8601
// with a zone ("Z" or an offset). Returns an invalid QDateTime for anything else, a date that does
// not exist included, so that a caller can hold back what it cannot place in time.
QDateTime parseFeedDate(const QString &text);

// A signing or expiry time as people read it, in UTC, in the application's language.
QString feedTimeForPeople(const QDateTime &time);
