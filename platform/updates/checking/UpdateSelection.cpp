#include "UpdateSelection.h"

#include "UpdateUrlPolicy.h"
#include "VersionComparison.h"

namespace {

bool admits(const AppcastItem &item, const SystemIdentity &system)
{
    // A version of another form could order differently from what its publisher meant.
    if (!isReleaseVersion(item.version))
        return false;
    if (!item.os.isEmpty() && item.os.compare(system.os, Qt::CaseInsensitive) != 0)
        return false;
    if (!item.minimumSystemVersion.isEmpty() && compareVersions(system.version, item.minimumSystemVersion) < 0)
        return false;
    if (!item.maximumSystemVersion.isEmpty() && compareVersions(system.version, item.maximumSystemVersion) > 0)
        return false;
    return whyUpdateUrlIsRefused(item.enclosureUrl).isEmpty();
}

} // namespace

std::optional<AppcastItem> selectUpdate(
    const QList<AppcastItem> &items, const QString &runningVersion, const SystemIdentity &system)
{
    const AppcastItem *newest = nullptr;
    for (const AppcastItem &item : items) {
        if (admits(item, system) && (!newest || compareVersions(item.version, newest->version) > 0))
            newest = &item;
    }
    if (!newest || compareVersions(newest->version, runningVersion) <= 0)
        return std::nullopt;
    return *newest;
}
