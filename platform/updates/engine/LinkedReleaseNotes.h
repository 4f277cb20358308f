#pragma once

#include "Appcast.h"
#include "CancelToken.h"
#include "FeedClient.h"

#include <QCoroTask>
#include <QNetworkAccessManager>

// Whether the notes `item` links to are shown: in a build with a key only where the signed item
// fixes their hash.
bool mayLoadLinkedNotes(const AppcastItem &item, bool signedBuild);

// Whether `body` is what the publisher signed: any body where the item fixes no hash (`sha256`,
// hex), else the one with that hash.
bool areTheSignedNotes(const QByteArray &body, const QByteArray &sha256);

// The paragraph shown instead of notes that could not be loaded, saying `why`.
QString unloadableNotesHtml(const QString &why);

// The notes at `link`, sanitised off the UI thread; or, when they cannot be had (or the request
// is called off), the paragraph that says why.
QCoro::Task<QString> loadLinkedReleaseNotes(
    QNetworkAccessManager &network, QUrl link, QByteArray sha256, FetchLimits limits, CancelToken cancel);
