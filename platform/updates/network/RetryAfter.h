#pragma once

#include <optional>
#include <QByteArray>
#include <QDateTime>

// The longest a Retry-After is followed: a server that asks for more is asked again after this.
constexpr qint64 kLongestRetryAfterSeconds = 24 * 3600;

// When a server that answered 429 or 503 with `Retry-After: headerValue` may be asked again
// (RFC 9110 §10.2.3): delta-seconds (digits only) after `now`, or an HTTP-date (§5.6.7: the
// IMF-fixdate, and the obsolete RFC 850 and asctime forms). A date already past gives `now`; the
// result is never later than `now` plus 24 hours, however large the value. Anything else (a sign,
// a fraction, words, an empty value, a date that does not exist) gives nothing. Spaces and tabs
// around the value are no part of it.
std::optional<QDateTime> retryAfterTime(const QByteArray &headerValue, const QDateTime &now);
