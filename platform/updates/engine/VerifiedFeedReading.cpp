/*
 * Turns the bytes a server sent into a choice of update: the document is verified and parsed, its
 * freshness is checked, and only then is an update chosen and its notes sanitised. The context
 * picks one of three ways to verify, and what follows works on the parsed appcast. A failure
 * leaves by exception, so no partial reading comes back.
 */
#include "VerifiedFeedReading.h"

#include "FeedSignature.h"
#include "ReleaseNotes.h"
#include "RoleSignedFeed.h"
#include "UpdateFailure.h"

namespace {

struct VerifiedAppcast
{
    Appcast appcast;
    std::optional<FeedTimestamp> timestamp;
};

VerifiedAppcast verifiedAppcast(const QByteArray &document, const FeedReadingContext &context)
{
    // A failure here says its kind (a signature refused, a feed no longer fresh); anything else
    // the check meets is the feed's own content.
    if (context.keyList) {
        RoleSignedFeed feed
            = failingAs(UpdateFailure::Signature, [&] { return verifiedFeedByRoles(document, *context.keyList); });
        // Parsed from the bytes the roles signed, not from `document`, so nothing outside the
        // signatures reaches the appcast.
        Appcast appcast = parseAppcast(feed.signedBytes);
        failingAs(UpdateFailure::StaleFeed, [&] {
            checkFeedFreshness(appcast, context.now, context.newestAccepted);
            checkTimestampFreshness(feed.timestamp, *context.keyList, context.now, context.newestTimestamp);
        });
        return { std::move(appcast), feed.timestamp };
    }
    if (!context.publicKey.isEmpty()) {
        // Parsing stays outside failingAs, so a signed but malformed feed is not reported as a
        // signature failure.
        Appcast appcast = parseAppcast(
            failingAs(UpdateFailure::Signature, [&] { return verifiedFeedBytes(document, context.publicKey); }));
        failingAs(UpdateFailure::StaleFeed, [&] { checkFeedFreshness(appcast, context.now, context.newestAccepted); });
        return { std::move(appcast), std::nullopt };
    }
    return { parseAppcast(document), std::nullopt };
}

// A critical fix that installs here goes before news of a release installed by hand.
std::optional<AppcastItem> preferInstallableCriticalFix(
    std::optional<AppcastItem> update, const QList<AppcastItem> &items, const FeedReadingContext &context)
{
    if (!update || !needsManualInstall(*update, context.runningVersion))
        return update;
    SelectionContext installable = context.selection;
    installable.installableOnly = true;
    // Say the choice is 3.0, by hand only. If this second selection gives a critical 2.5, that is
    // returned; if its 2.5 is not critical, 3.0 stands.
    if (auto fix = selectUpdate(items, context.runningVersion, context.system, installable); fix && fix->criticalUpdate)
        return fix;
    return update;
}

} // namespace

FeedReading readVerifiedFeed(const QByteArray &document, const FeedReadingContext &context)
{
    const auto [appcast, timestamp] = verifiedAppcast(document, context);
    UpdateChoice choice = chooseUpdate(appcast.items, context.runningVersion, context.system, context.selection);
    FeedReading reading;
    reading.update = preferInstallableCriticalFix(std::move(choice.update), appcast.items, context);
    reading.unorderable = std::move(choice.unorderable);
    reading.signedAt = appcast.signedAt;
    // The reading lasts as long as its shorter-lived part: a feed good for 30 days with a
    // timestamp good for 7 gives 7.
    reading.validUntil = timestamp ? std::min(appcast.validUntil, timestamp->validUntil) : appcast.validUntil;
    reading.timestampSignedAt = timestamp ? timestamp->signedAt : QDateTime();
    reading.items = appcast.items;
    if (reading.update && !reading.update->description.isEmpty())
        reading.releaseNotes = sanitizeReleaseNotes(reading.update->description);
    if (context.askUpdateManager)
        reading.updateManager = updateManagerOf(context.installFolder);
    return reading;
}
