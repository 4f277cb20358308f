/*
 * Decides whether a release may still be installed on the word of the newest feed. whyRefuses
 * first asks offers, which runs the selection again over that release's own entries, and then
 * looks at the feed's age. A release that is gone is therefore reported as such even when the feed
 * has expired too.
 */
#include "NewestVerifiedFeed.h"

#include <QCoreApplication>

bool isSameRelease(const AppcastItem &first, const AppcastItem &second)
{
    return first.version == second.version && first.edSignature == second.edSignature
        && first.enclosureLength == second.enclosureLength;
}

bool NewestVerifiedFeed::offers(const AppcastItem &release, const InstallationContext &installation) const
{
    // With 2.0 and 2.1 in the feed and 2.0 asked about, only the 2.0 entries reach selectUpdate,
    // so its answer speaks for 2.0 alone.
    QList<AppcastItem> sameRelease;
    for (const AppcastItem &item : items) {
        if (isSameRelease(item, release))
            sameRelease.append(item);
    }
    SelectionContext installable = installation.selection;
    installable.installableOnly = true;
    return selectUpdate(sameRelease, installation.runningVersion, installation.system, installable).has_value();
}

QString NewestVerifiedFeed::whyRefuses(
    const AppcastItem &release, const InstallationContext &installation, const QDateTime &newestAccepted) const
{
    if (!offers(release, installation))
        return QCoreApplication::translate(
            "UpdateCheck", "Version %1 is no longer offered by the update feed, so it was not installed")
            .arg(release.displayVersion());
    // An expired feed, or one older than a feed accepted since, may have been followed by one that
    // withdrew the release.
    if (!validUntil.isValid() || installation.selection.now > validUntil
        || (signedAt.isValid() && newestAccepted > signedAt))
        return QCoreApplication::translate("UpdateCheck",
            "The update feed that offered version %1 has expired or been replaced, so it was not "
            "installed; check for updates again")
            .arg(release.displayVersion());
    return {};
}
