/*
 * Moves an installation from the key list it trusts to newer ones, one version at a time.
 * newestTrustedKeyList asks the source for the next version, has nextTrustedKeyList check it
 * against the current list, reports it through `accepted`, and repeats with the new list as the
 * trusted one. The root keys of lists left behind travel along in earlierRootKeys, so each step
 * can refuse them in online roles. Expiry is judged once, on the list where the walk ends.
 */
#include "KeyListRotation.h"

#include "FeedDate.h"
#include "UpdateException.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

[[noreturn]] void notFollowed(qint64 version, const QString &why)
{
    throw UpdateException(QCoreApplication::translate("UpdateVerification",
        "The publisher's key list could not be updated to version %1: %2. This "
        "installation keeps the keys it trusts; if this persists, tell the publisher")
                              .arg(version)
                              .arg(why));
}

} // namespace

// Leaves `trusted` untouched and either returns a complete successor or throws, so the caller
// never holds a half-accepted list. From version 5 only version 6 is accepted.
KeyList nextTrustedKeyList(const KeyList &trusted, const QByteArray &candidateDocument)
{
    const qint64 expected = trusted.version + 1;
    const KeyListDocument candidate = readKeyListDocument(candidateDocument);
    const QByteArray message = keyListSignedMessage(candidate.signedBytes);
    // One set of signatures is tested against both lists. If the trusted root keys are A, B, C and
    // the new ones B, C, D, each with a threshold of 2, signatures by B and C satisfy both checks.
    if (!trusted.roleSigned(KeyRole::Root, message, candidate.signatures))
        notFollowed(expected,
            QCoreApplication::translate(
                "UpdateVerification", "it is not signed by %1 of the root keys this installation trusts")
                .arg(trusted.root.threshold));
    if (!candidate.list.roleSigned(KeyRole::Root, message, candidate.signatures))
        notFollowed(expected,
            QCoreApplication::translate("UpdateVerification", "it is not signed by %1 of the root keys it names itself")
                .arg(candidate.list.root.threshold));
    // Only the very next version: an older one would take back keys since replaced, and a gap would
    // pass over a list that might have revoked the keys signing this one.
    if (candidate.list.version != expected)
        notFollowed(expected,
            QCoreApplication::translate("UpdateVerification",
                "the list offered says it is version %1; lists are followed one version at a time")
                .arg(candidate.list.version));
    // The set grows with each step: on a walk from 5 to 7, list 7 carries the root keys of 5 and
    // 6. The new list's own root keys need no entry, as reading it already refused any key listed
    // in two roles.
    KeyList next = candidate.list;
    next.earlierRootKeys = trusted.earlierRootKeys;
    for (const QByteArray &publicKey : trusted.root.publicKeys)
        next.earlierRootKeys.insert(publicKey);
    // A root key is kept offline; once on the host of an online role, whoever takes it from there
    // holds a root key, and could sign lists of their own that installations follow.
    for (const KeyRole online : { KeyRole::Release, KeyRole::Timestamp }) {
        for (const QByteArray &publicKey : next.keys(online).publicKeys) {
            if (next.earlierRootKeys.contains(publicKey))
                notFollowed(expected,
                    QCoreApplication::translate("UpdateVerification",
                        "it names the key %1 as a %2 key, which was a root key; a root key never signs in "
                        "an online role")
                        .arg(QString::fromLatin1(publicKey.toBase64()), keyRoleName(online)));
        }
    }
    return next;
}

KeyList newestTrustedKeyList(
    const KeyList &trusted, const KeyListSource &source, const QDateTime &now, const KeyListAccepted &accepted)
{
    KeyList newest = trusted;
    for (qint64 step = 0; step < kMostKeyListSteps; ++step) {
        const std::optional<QByteArray> document = source(newest.version + 1);
        // A missing document is the normal end of the walk. If it happens on the first step,
        // `trusted` itself goes on to the expiry check.
        if (!document)
            break;
        newest = nextTrustedKeyList(newest, *document);
        // Called only after every check on this list has passed, and before the next is requested,
        // so what the caller stores is a valid starting point even if a later step throws.
        if (accepted)
            accepted(newest);
    }
    // Also applies when the walk stopped at kMostKeyListSteps. A `now` equal to the expiry still
    // passes.
    if (now > newest.expires)
        throw UpdateException(keyListExpiredMessage(newest, now));
    return newest;
}

QString keyListExpiredMessage(const KeyList &list, const QDateTime &now)
{
    return QCoreApplication::translate("UpdateVerification",
        "The publisher's key list (version %1) has expired: the system clock says "
        "%2; the key list is valid until %3. If the clock is wrong, set it right; "
        "otherwise the publisher has to publish a new key list")
        .arg(list.version)
        .arg(feedTimeForPeople(now), feedTimeForPeople(list.expires));
}
