#include "UpdateSelection.h"

#include "FeedDate.h"
#include "UpdateUrlPolicy.h"
#include "VersionComparison.h"

#include <algorithm>

namespace {

// A longer step per group (or one that cannot be read) is taken as a year: a publisher's slip
// holds the release back, never lets it out to everyone at once.
constexpr qint64 kLongestRolloutStep = 366LL * 24 * 3600;

bool reachedByRollout(const AppcastItem &item, const SelectionContext &context)
{
    // An item that says a field twice, differently, could mean either: it waits as long as any,
    // critical or not.
    const bool ambiguous = !item.conflictingFields.isEmpty();
    if ((item.criticalUpdate && !ambiguous) || !context.now.isValid())
        return true;
    if (item.phasedRolloutInterval <= 0 && !ambiguous)
        return true;
    const QDateTime published = parseFeedDate(item.pubDate);
    if (!published.isValid() || item.conflictingFields.contains(QStringLiteral("pubDate")))
        return false; // a rollout with no time to start from has not reached anyone
    const qint64 step = ambiguous ? kLongestRolloutStep : std::min(item.phasedRolloutInterval, kLongestRolloutStep);
    return published.addSecs(step * std::clamp(context.rolloutGroup, 1, 7)) <= context.now;
}

bool admits(const AppcastItem &item, const SystemIdentity &system, const SelectionContext &context)
{
    // A version of another form could order differently from what its publisher meant.
    if (!isReleaseVersion(item.version))
        return false;
    if (!item.channel.isEmpty() && !context.channels.contains(item.channel))
        return false;
    if (!item.os.isEmpty() && item.os.compare(system.os, Qt::CaseInsensitive) != 0)
        return false;
    if (!item.minimumSystemVersion.isEmpty() && compareVersions(system.version, item.minimumSystemVersion) < 0)
        return false;
    if (!item.maximumSystemVersion.isEmpty() && compareVersions(system.version, item.maximumSystemVersion) > 0)
        return false;
    if (!reachedByRollout(item, context))
        return false;
    return item.informationalUpdate || whyUpdateUrlIsRefused(item.enclosureUrl).isEmpty();
}

} // namespace

std::optional<AppcastItem> selectUpdate(const QList<AppcastItem> &items, const QString &runningVersion,
    const SystemIdentity &system, const SelectionContext &context)
{
    const AppcastItem *newest = nullptr;
    for (const AppcastItem &item : items) {
        if (context.installableOnly && needsManualInstall(item, runningVersion))
            continue;
        if (admits(item, system, context) && (!newest || compareVersions(item.version, newest->version) > 0))
            newest = &item;
    }
    if (!newest || compareVersions(newest->version, runningVersion) <= 0)
        return std::nullopt;
    return *newest;
}

bool needsManualInstall(const AppcastItem &item, const QString &runningVersion)
{
    return item.informationalUpdate
        || (!item.minimumAutoupdateVersion.isEmpty()
            && compareVersions(runningVersion, item.minimumAutoupdateVersion) < 0);
}
