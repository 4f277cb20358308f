#pragma once

#include "Appcast.h"
#include "UpdateSelection.h"

#include <optional>
#include <QUrl>

// What a check that read a feed does with the update it chose.
enum class Offer {
    UpToDate, // nothing newer, or only a skipped version
    ManagedElsewhere, // another program keeps this installation up to date: told of, nothing more
    AlreadyStaged, // made ready already: it replaces this version at quit
    StageQuietly, // automatic updates: made ready for the next quit without a word, where it may download
    InstallByHand, // announced only, or too far ahead to be installed over this version
    Install, // offered for the person to install
};

// What the installation brings to that decision.
struct OfferContext
{
    QString runningVersion;
    QString skippedVersion;
    bool managedElsewhere = false;
    QString stagedVersion;
    bool automaticUpdates = false;
    // The version whose automatic staging failed: offered in its dialog from then on.
    QString quietFailedVersion;
    bool installableHere = false;
};

// A skipped version stays quiet, unless it is a critical update.
bool isSkipped(const std::optional<AppcastItem> &update, const QString &skippedVersion);

Offer decideOffer(const std::optional<AppcastItem> &update, const OfferContext &context);

// What installing `update` downloads: the delta from the running version where there is one.
qint64 installDownloadSize(const AppcastItem &update, const QString &runningVersion);

// Where a person is sent for `item`: its page, else its archive; only over https (and never to an
// address the facility refuses), else nowhere.
QUrl downloadPageOf(const AppcastItem &item);

// The sentence of a check shown that found nothing to install. `justUpdated`: the first check
// shown after an update installed on quit; `skipped`: the version skipped, if that was the newest.
QString upToDateMessage(const QString &applicationName, const QString &runningVersion, bool justUpdated,
    const std::optional<AppcastItem> &skipped, const QList<UnorderableItem> &unorderable);
