// What a fleet of installations asks of the update server over a simulated week, by the check
// schedule's own rule (CheckRule, which CheckSchedule decides by) and the client's own reading
// of Retry-After (retryAfterTime), event by event on a simulated clock: no timers, no network.
//
// 100,000 installations, figures scaled to a million. Every morning each is started or woken
// (07:00-10:00, most around 08:15); every evening (around 19:00) it is suspended with the
// application left open, or shut down. A tenth are never switched off. Checks every hour; a
// start checks at once (as the application does at every start), a wake once (the schedule's
// 60-second step, on a monotonic timer that stops in suspend, notices it up to a minute later).
// On Wednesday 11:00-13:00 the server answers every request with 503 and a Retry-After; every
// installation that gets it defers its scheduled checks (CheckSchedule::deferUntil). One new
// release is published on Thursday at 15:00.
//
//   build/release/benchmarks/bench_fleet [feed bytes] [304 bytes]

#include "CheckSchedule.h"
#include "RetryAfter.h"

#include <algorithm>
#include <cstdio>
#include <queue>
#include <random>
#include <vector>

namespace {

constexpr int kInstallations = 100'000;
constexpr double kScale = 1'000'000.0 / kInstallations;
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr int kDays = 7;
constexpr qint64 kInterval = kHour;
constexpr double kAlwaysOn = 0.10; // never switched off
constexpr double kSuspendShare = 0.60; // of the others, each evening: suspended (else shut down)

const QDateTime kWeek(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC); // a Monday
const qint64 kWeekMs = kWeek.toMSecsSinceEpoch();
const qint64 kOutageStart = kWeekMs + 2 * kDay + 11 * kHour; // Wednesday 11:00
const qint64 kOutageEnd = kOutageStart + 2 * kHour;
const qint64 kNewRelease = kWeekMs + 3 * kDay + 15 * kHour; // Thursday 15:00

enum class Spread { None, TenthOnly, Rule };
const char *spreadName(Spread spread)
{
    switch (spread) {
    case Spread::None:
        return "none";
    case Spread::TenthOnly:
        return "1/10, also after a 503";
    case Spread::Rule:
        return "1/10; 1/1 after a 503 (shipped)";
    }
    return "";
}

struct Installation
{
    CheckRule::State state;
    quint32 generation = 0; // a pending check of an older generation was cancelled (sleep, shutdown)
    bool hasNewRelease = false; // its cached copy of the feed is the newest
};

enum class Kind : quint8 { Check, Start, Wake, Sleep, ShutDown };

struct Event
{
    qint64 at;
    qint32 installation;
    quint32 generation;
    Kind kind;
    bool operator>(const Event &other) const { return at > other.at; }
};

struct Figures
{
    std::vector<quint32> perSecond = std::vector<quint32>(kDays * 86400, 0);
    qint64 requests = 0, refused = 0, full = 0, notModified = 0;
};

struct Run
{
    Spread spread;
    QByteArray retryAfter; // what the server sends during the outage
    Figures figures;
};

void simulate(Run &run)
{
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> morning(8.25 * kHour, 35.0 * kMinute);
    std::normal_distribution<double> evening(19.0 * kHour, 45.0 * kMinute);
    // Drawn again outside the bounds (clamping would start a share of the fleet at one instant).
    const auto within = [&](std::normal_distribution<double> &distribution, double from, double to) {
        for (;;) {
            const double t = distribution(random);
            if (t >= from && t <= to)
                return qint64(t);
        }
    };
    const auto morningTime = [&](int day) { return kWeekMs + day * kDay + within(morning, 7.0 * kHour, 10.0 * kHour); };
    const auto eveningTime
        = [&](int day) { return kWeekMs + day * kDay + within(evening, 17.0 * kHour, 23.0 * kHour); };

    std::vector<Installation> fleet(kInstallations);
    std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
    const QDateTime outageEndDate = QDateTime::fromMSecsSinceEpoch(kOutageEnd, Qt::UTC);

    const auto drawDelay = [&](bool deferred) -> qint64 {
        switch (run.spread) {
        case Spread::None:
            return 0;
        case Spread::TenthOnly:
            return CheckRule::spread(kInterval / CheckRule::kSpreadDivisor, unit(random));
        case Spread::Rule:
            return CheckRule::spread(CheckRule::longestSpread(kInterval, deferred), unit(random));
        }
        return 0;
    };
    // The schedule, watching: its timer fires when the check comes due, and the check waits its delay.
    const auto scheduleNext = [&](qint32 id, qint64 now, std::optional<qint64> noticedAt) {
        Installation &installation = fleet[size_t(id)];
        const CheckRule::Due due = CheckRule::comesDue(installation.state, now);
        const qint64 at = CheckRule::checkTime(due.at, noticedAt.value_or(due.at), drawDelay(due.deferred));
        events.push({ at, id, installation.generation, Kind::Check });
    };
    const auto request = [&](qint32 id, qint64 now) {
        Installation &installation = fleet[size_t(id)];
        Figures &figures = run.figures;
        ++figures.requests;
        ++figures.perSecond[size_t((now - kWeekMs) / kSecond)];
        installation.state.lastCheck = now; // recordCheck(), as the check starts
        installation.state.deferredUntil.reset();
        installation.state.deferredAt.reset();
        if (now >= kOutageStart && now < kOutageEnd) {
            ++figures.refused;
            const QDateTime nowDate = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
            if (const std::optional<QDateTime> retry = retryAfterTime(run.retryAfter, nowDate)) {
                // deferUntil(), which keeps seconds
                installation.state.deferredUntil
                    = std::min(retry->toSecsSinceEpoch() * kSecond, now + CheckRule::kLongestDeferralMs);
                installation.state.deferredAt = now / kSecond * kSecond;
            }
        } else if (now >= kNewRelease && !installation.hasNewRelease) {
            installation.hasNewRelease = true;
            ++figures.full;
        } else {
            ++figures.notModified;
        }
        scheduleNext(id, now, std::nullopt);
    };

    for (qint32 id = 0; id < kInstallations; ++id) {
        Installation &installation = fleet[size_t(id)];
        installation.state.interval = kInterval;
        if (unit(random) < kAlwaysOn) {
            // Running all along: its last check somewhere in the hour before the week.
            installation.state.lastCheck = kWeekMs - qint64(unit(random) * double(kInterval));
            scheduleNext(id, kWeekMs, std::nullopt);
            continue;
        }
        // Shut down last night, checked last before then.
        installation.state.lastCheck = kWeekMs - 5 * kHour;
        events.push({ morningTime(0), id, 0, Kind::Start });
    }

    const qint64 end = kWeekMs + kDays * kDay;
    while (!events.empty()) {
        const Event event = events.top();
        events.pop();
        if (event.at >= end)
            continue;
        Installation &installation = fleet[size_t(event.installation)];
        const int day = int((event.at - kWeekMs) / kDay);
        switch (event.kind) {
        case Kind::Check:
            if (event.generation == installation.generation)
                request(event.installation, event.at);
            break;
        case Kind::Start: // the application's start-up check, at once
            request(event.installation, event.at);
            events.push({ eveningTime(day), event.installation, 0,
                unit(random) < kSuspendShare ? Kind::Sleep : Kind::ShutDown });
            break;
        case Kind::Wake: // the due check, noticed up to a minute after the wake
            scheduleNext(event.installation, event.at, event.at + qint64(unit(random) * double(kMinute)));
            events.push({ eveningTime(day), event.installation, 0,
                unit(random) < kSuspendShare ? Kind::Sleep : Kind::ShutDown });
            break;
        case Kind::Sleep:
        case Kind::ShutDown:
            ++installation.generation; // what was pending is not made while off
            events.push(
                { morningTime(day + 1), event.installation, 0, event.kind == Kind::Sleep ? Kind::Wake : Kind::Start });
            break;
        }
    }
}

struct Summary
{
    double averageRps, peakRps, peakSecondRps, afterOutageRps, sameHourRps;
    qint64 peakMinuteAt; // seconds into the week
    double bytesPerDayConditional, bytesPerDayFull;
    qint64 requestsPerDay;
};

Summary summarise(const Figures &figures, double feedBytes, double headerBytes)
{
    Summary s {};
    const auto minuteSum = [&](qint64 fromSecond) {
        qint64 sum = 0;
        for (qint64 second = fromSecond; second < fromSecond + 60; ++second)
            sum += figures.perSecond[size_t(second)];
        return sum;
    };
    const qint64 seconds = qint64(figures.perSecond.size());
    s.averageRps = double(figures.requests) / double(seconds) * kScale;
    qint64 peakMinute = 0;
    for (qint64 minute = 0; minute < seconds; minute += 60) {
        if (const qint64 sum = minuteSum(minute); sum > peakMinute) {
            peakMinute = sum;
            s.peakMinuteAt = minute;
        }
    }
    s.peakRps = double(peakMinute) / 60.0 * kScale;
    s.peakSecondRps = double(*std::max_element(figures.perSecond.begin(), figures.perSecond.end())) * kScale;
    const qint64 after = (kOutageEnd - kWeekMs) / kSecond;
    qint64 afterPeak = 0;
    for (qint64 minute = after; minute < after + 3600; minute += 60)
        afterPeak = std::max(afterPeak, minuteSum(minute));
    s.afterOutageRps = double(afterPeak) / 60.0 * kScale;
    // The same hour (13:00-14:00) on the six other days, on average.
    qint64 sameHour = 0;
    for (int day = 0; day < kDays; ++day) {
        if (day == 2)
            continue;
        const qint64 from = day * 86400 + 13 * 3600;
        for (qint64 second = from; second < from + 3600; ++second)
            sameHour += figures.perSecond[size_t(second)];
    }
    s.sameHourRps = double(sameHour) / (6.0 * 3600.0) * kScale;
    s.requestsPerDay = qint64(double(figures.requests) / kDays * kScale);
    const double answered = double(figures.full + figures.notModified);
    s.bytesPerDayConditional = (double(figures.full) * (feedBytes + headerBytes)
                                   + double(figures.notModified + figures.refused) * headerBytes)
        / kDays * kScale;
    s.bytesPerDayFull = (answered * (feedBytes + headerBytes) + double(figures.refused) * headerBytes) / kDays * kScale;
    return s;
}

QString bytes(double value)
{
    if (value >= 1e9)
        return QString::number(value / 1e9, 'f', 1) + QStringLiteral(" GB");
    return QString::number(value / 1e6, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char **argv)
{
    // A signed feed of 10 items, each with a few lines of release notes, as solvane-release
    // appcast writes it: 7,319 bytes (1,488 with gzip -1, nginx's default level). Every answer
    // carries about 250 bytes of status line and headers (Date, Server, Content-Type, ETag,
    // Last-Modified, Cache-Control, Connection, as nginx sends them): all of a 304 or a 503.
    const double feedBytes = argc > 1 ? std::atof(argv[1]) : 7319.0;
    const double headerBytes = argc > 2 ? std::atof(argv[2]) : 250.0;

    std::vector<Run> runs;
    for (const QByteArray &retryAfter : { QByteArray("600"), QByteArray("Wed, 16 Dec 2026 13:00:00 GMT") })
        for (Spread spread : { Spread::None, Spread::TenthOnly, Spread::Rule })
            runs.push_back({ spread, retryAfter, {} });
    for (Run &run : runs)
        simulate(run);

    std::printf(
        "Fleet of 1,000,000 installations (100,000 simulated, scaled), one week, hourly checks.\n"
        "Outage: Wed 11:00-13:00, 503 with Retry-After. Rates in requests per second; peaks over\n"
        "1-minute buckets (busiest second in brackets). Feed %.0f bytes, headers (all of a 304) %.0f bytes.\n\n",
        feedBytes, headerBytes);
    std::printf("%-30s %-38s %7s %15s %9s %12s %6s %6s %12s %9s %9s\n", "Retry-After", "spread", "average",
        "peak [1 s]", "peak at", "after outage", "x avg", "x 13h", "requests/day", "B/day 304", "B/day 200");
    for (const Run &run : runs) {
        const Summary s = summarise(run.figures, feedBytes, headerBytes);
        const QString peakAt = kWeek.addSecs(s.peakMinuteAt).toString(QStringLiteral("ddd HH:mm"));
        std::printf("%-30s %-38s %7.0f %7.0f [%5.0f] %9s %12.0f %6.2f %6.2f %12lld %9s %9s\n",
            run.retryAfter.constData(), spreadName(run.spread), s.averageRps, s.peakRps, s.peakSecondRps,
            qPrintable(peakAt), s.afterOutageRps, s.afterOutageRps / s.averageRps, s.afterOutageRps / s.sameHourRps,
            static_cast<long long>(s.requestsPerDay), qPrintable(bytes(s.bytesPerDayConditional)),
            qPrintable(bytes(s.bytesPerDayFull)));
    }
    std::printf("\nafter outage: busiest minute of 13:00-14:00 Wednesday; x avg: against the week's average;\n"
                "x 13h: against 13:00-14:00 on the other days. bytes/day 304: conditional checks (a 304 unless\n"
                "the feed changed; one release this week); bytes/day 200: the whole feed every time.\n");
    return 0;
}
