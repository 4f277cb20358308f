#pragma once

#include "Appcast.h"

#include <functional>
#include <optional>
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>

// The releases of the feed as software centres list them: AppStream's <releases> in the
// application's metainfo.

// A release archive as AppStream describes it: where it is downloaded from, its SHA-256 and size.
struct AppStreamArtifact
{
    QUrl location;
    QByteArray sha256Hex;
    qint64 downloadSize = 0;
};

struct AppStreamRelease
{
    // The version in AppStream's spelling: a pre-release marker after a tilde (1.2.0~rc1), so that
    // AppStream's order, which puts 1.2.0rc1 after 1.2.0, is the feed's.
    QString version;
    QDate date; // in UTC
    bool critical = false;
    bool development = false; // a pre-release (a, b or rc)
    QUrl details; // the release's page, where the item names one
    std::optional<AppStreamArtifact> artifact; // none for an announcement, which has no archive
};

// The archive of an item, as the publisher keeps it; throws UpdateException when it is missing or is
// not the one the item describes.
using ArchiveLookup = std::function<AppStreamArtifact(const AppcastItem &item)>;

// The releases every Linux installation that follows the default channel may be offered, newest
// first: items of other channels and other systems are left out, deltas too (they are ways to the
// same release). Throws UpdateException for an item software centres could not list: one without a
// date or a release version, one that says a field twice, two of one version.
QList<AppStreamRelease> appStreamReleases(const QList<AppcastItem> &items, const ArchiveLookup &archiveOf);

// `metainfo` (UTF-8) with its <releases> element replaced by `releases`, everything else byte for
// byte as it was; where it has none, the element goes at the end of the component. Throws
// UpdateException, naming `path`, for a document that is not a component's metainfo (or declares a
// document type: nothing is ever expanded), and for one with two <releases>.
QByteArray withReleases(const QByteArray &metainfo, const QList<AppStreamRelease> &releases, const QString &path);
