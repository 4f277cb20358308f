/*
 * Fetches the release notes an update item links to and turns them into HTML to show. The body
 * goes from fetchDocument through the hash check to the sanitiser on another thread, and an
 * UpdateException thrown on the way becomes a paragraph in place of the notes. The loader does not
 * ask mayLoadLinkedNotes itself, and an empty hash lets any body through.
 */
#include "LinkedReleaseNotes.h"

#include "OffTheUiThread.h"
#include "ReleaseNotes.h"
#include "Sha256.h"
#include "UpdateException.h"

#include <QCoreApplication>

bool mayLoadLinkedNotes(const AppcastItem &item, bool signedBuild)
{
    return item.releaseNotesLink.isValid() && (!signedBuild || !item.releaseNotesSha256.isEmpty());
}

bool areTheSignedNotes(const QByteArray &body, const QByteArray &sha256)
{
    return sha256.isEmpty() || Sha256::hashHex(body) == sha256;
}

QString unloadableNotesHtml(const QString &why)
{
    // Escaped after the reason is filled in, so markup in an error message shows as plain text.
    return QStringLiteral("<p>%1</p>")
        .arg(QCoreApplication::translate("UpdateCheck", "The release notes could not be loaded: %1")
                 .arg(why)
                 .toHtmlEscaped());
}

QCoro::Task<QString> loadLinkedReleaseNotes(
    QNetworkAccessManager &network, QUrl link, QByteArray sha256, FetchLimits limits, CancelToken cancel)
{
    limits.maximumBytes = ReleaseNotes::kLargestLinkedDocument;
    try {
        QString contentType;
        auto fetching = fetchDocument(network, link, limits, cancel, &contentType);
        const QByteArray body = co_await std::move(fetching);
        // Compared before sanitising, because the hash is of the bytes as fetched.
        if (!areTheSignedNotes(body, sha256))
            throw UpdateException(
                //: Why release notes could not be loaded: "they" are the notes
                QCoreApplication::translate("UpdateCheck", "they are not the notes the publisher signed"));
        auto sanitising
            = offTheUiThread([body, contentType] { return sanitizeReleaseNotesDocument(body, contentType); });
        auto sanitised = co_await std::move(sanitising);
        co_return sanitised.take();
    } catch (const UpdateException &error) {
        co_return unloadableNotesHtml(error.message());
    }
}
