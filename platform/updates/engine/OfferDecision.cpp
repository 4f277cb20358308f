#include "OfferDecision.h"

#include "UpdateUrlPolicy.h"

#include <QCoreApplication>

bool isSkipped(const std::optional<AppcastItem> &update, const QString &skippedVersion)
{
    return update && !update->criticalUpdate && update->version == skippedVersion;
}

Offer decideOffer(const std::optional<AppcastItem> &update, const OfferContext &context)
{
    if (!update || isSkipped(update, context.skippedVersion))
        return Offer::UpToDate;
    if (context.managedElsewhere)
        return Offer::ManagedElsewhere;
    const bool byHand = needsManualInstall(*update, context.runningVersion);
    if (!byHand && context.stagedVersion == update->version)
        return Offer::AlreadyStaged;
    // A critical one is still shown, and one that cannot be installed here is offered as usual.
    if (context.automaticUpdates && !byHand && !update->criticalUpdate && update->version != context.quietFailedVersion
        && context.installableHere)
        return Offer::StageQuietly;
    return byHand ? Offer::InstallByHand : Offer::Install;
}

qint64 installDownloadSize(const AppcastItem &update, const QString &runningVersion)
{
    qint64 size = update.enclosureLength;
    for (const AppcastDelta &delta : update.deltas) {
        if (delta.fromVersion == runningVersion && delta.length > 0)
            size = delta.length;
    }
    return size;
}

QUrl downloadPageOf(const AppcastItem &item)
{
    // A page the person is sent to from an unsigned feed: only over https, never plain http.
    const QUrl page = item.link.isValid() ? item.link : item.enclosureUrl;
    return page.scheme() == QLatin1String("https") && whyUpdateUrlIsRefused(page).isEmpty() ? page : QUrl();
}

QString upToDateMessage(const QString &applicationName, const QString &runningVersion, bool justUpdated,
    const std::optional<AppcastItem> &skipped, const QList<UnorderableItem> &unorderable)
{
    QString message = justUpdated
        //: %1 is the application's name, %2 its version
        ? QCoreApplication::translate("UpdateCheck", "%1 was updated to version %2, the newest version available.")
              .arg(applicationName, runningVersion)
        //: %1 is the application's name, %2 its version
        : QCoreApplication::translate("UpdateCheck", "%1 %2 is the newest version available.")
              .arg(applicationName, runningVersion);
    if (skipped)
        //: A sentence added to the one before: keep the leading space
        message += QCoreApplication::translate("UpdateCheck", " You chose to skip version %1.")
                       .arg(skipped->displayVersion());
    if (const QString note = unorderableVersionsNote(unorderable); !note.isEmpty())
        message += QLatin1Char(' ') + note;
    return message;
}
