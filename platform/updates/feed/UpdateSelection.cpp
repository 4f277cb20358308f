#include "UpdateSelection.h"

#include "FeedDate.h"
#include "UpdateException.h"
#include "UpdateLogging.h"
#include "UpdateUrlPolicy.h"
#include "VersionComparison.h"

#include <algorithm>
#include <QCoreApplication>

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

// A version the feed gave but that cannot be ordered, as it may be shown in a message or the log:
// at most 32 characters, and what would not print (a line break that would forge a log line, a
// direction override that would reorder the words around it) as U+FFFD.
QString shownVersion(const QString &version)
{
    QString shown = version.left(32);
    for (QChar &c : shown) {
        if (!c.isPrint())
            c = QChar::ReplacementCharacter;
    }
    return version.size() > 32 ? shown + QChar(0x2026) : shown;
}

// The choice with the running version known to be orderable; items whose own version is not
// are left out, and listed in `unorderable` where it is given.
std::optional<AppcastItem> newestOrderable(const QList<AppcastItem> &items, const QString &runningVersion,
    const SystemIdentity &system, const SelectionContext &context, QList<UnorderableItem> *unorderable)
{
    const AppcastItem *newest = nullptr;
    for (const AppcastItem &item : items) {
        if (context.installableOnly && needsManualInstall(item, runningVersion))
            continue;
        if (!admits(item, system, context))
            continue;
        // A version of no known form could order differently from what its publisher meant.
        if (QString problem = releaseVersionProblem(item.version); !problem.isEmpty()) {
            if (unorderable)
                unorderable->append({ item.version, std::move(problem) });
            continue;
        }
        if (!newest || *compareReleaseVersions(item.version, newest->version) > 0)
            newest = &item;
    }
    if (!newest || *compareReleaseVersions(newest->version, runningVersion) <= 0)
        return std::nullopt;
    return *newest;
}

} // namespace

std::optional<AppcastItem> selectUpdate(const QList<AppcastItem> &items, const QString &runningVersion,
    const SystemIdentity &system, const SelectionContext &context)
{
    if (!releaseVersionProblem(runningVersion).isEmpty())
        return std::nullopt;
    return newestOrderable(items, runningVersion, system, context, nullptr);
}

UpdateChoice chooseUpdate(const QList<AppcastItem> &items, const QString &runningVersion, const SystemIdentity &system,
    const SelectionContext &context)
{
    if (const QString problem = releaseVersionProblem(runningVersion); !problem.isEmpty())
        throw UpdateException(QCoreApplication::translate("UpdateFeed",
            "Updates cannot be checked for: this application's version \"%1\" cannot be "
            "ordered against the versions of an update feed (%2). Its publisher can give "
            "it a version such as 1.2.3, 1.2.3-beta.1 or 1.2.3+456")
                                  .arg(runningVersion, problem));
    UpdateChoice choice;
    choice.update = newestOrderable(items, runningVersion, system, context, &choice.unorderable);
    // A feed of thousands of such items is said in a few lines, not thousands.
    constexpr qsizetype kLogged = 5;
    for (const UnorderableItem &item : choice.unorderable.first(std::min(kLogged, choice.unorderable.size())))
        qCWarning(lcUpdatesFeed, "The update feed's item of version \"%s\" was left out: %s",
            qPrintable(shownVersion(item.version)), qPrintable(item.problem));
    if (choice.unorderable.size() > kLogged)
        qCWarning(lcUpdatesFeed, "The update feed left out %lld more items for their versions",
            qlonglong(choice.unorderable.size() - kLogged));
    return choice;
}

QString unorderableVersionsNote(const QList<UnorderableItem> &unorderable)
{
    QStringList versions;
    for (const UnorderableItem &item : unorderable) {
        const QString shown = shownVersion(item.version);
        if (!versions.contains(shown))
            versions.append(shown);
    }
    if (versions.isEmpty())
        return {};
    if (versions.size() == 1)
        return QCoreApplication::translate("UpdateFeed",
            "The feed also lists version %1, which could not be compared with this version and "
            "was not offered.")
            .arg(versions.constFirst());
    // A long list says little more than its first few.
    constexpr qsizetype kNamed = 3;
    QString names;
    if (versions.size() > kNamed + 1) {
        // One arg() call: a version's own "%1" is not filled in.
        //: %1 lists versions, %2 counts the versions not named
        names = QCoreApplication::translate("UpdateFeed", "%1 and %2 others")
                    .arg(versions.first(kNamed).join(QStringLiteral(", ")), QString::number(versions.size() - kNamed));
    } else {
        //: %1 lists versions separated by commas, %2 is the last version
        names = QCoreApplication::translate("UpdateFeed", "%1 and %2")
                    .arg(versions.first(versions.size() - 1).join(QStringLiteral(", ")), versions.constLast());
    }
    return QCoreApplication::translate("UpdateFeed",
        "The feed also lists versions %1, which could not be compared with this version and were "
        "not offered.")
        .arg(names);
}

bool needsManualInstall(const AppcastItem &item, const QString &runningVersion)
{
    if (item.informationalUpdate)
        return true;
    if (item.minimumAutoupdateVersion.isEmpty())
        return false;
    // A lowest version that cannot be ordered cannot show this one to be at or above it.
    const std::optional<int> order = compareReleaseVersions(runningVersion, item.minimumAutoupdateVersion);
    return !order || *order < 0;
}
