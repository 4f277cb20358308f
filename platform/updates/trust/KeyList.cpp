/*
 * Reads a publisher's key list from its signed envelope and answers whether enough of a role's
 * keys signed a message. The envelope is opened first, then its signed bytes are parsed as strict
 * JSON into a KeyList, role by role, and any fault ends in an UpdateException. Reading checks form
 * only: a caller must still pass the signed bytes through keyListSignedMessage and ask roleSigned
 * before relying on the result. readTrustedKeyList does both for a list the installation already
 * holds, using that list's own root keys.
 */
#include "KeyList.h"

#include "SignatureCheck.h"
#include "UpdateException.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <sodium.h>

namespace {

// Also passed as the `refuse` callback of readSignedEnvelope and refuseUnknownMembers, which need
// it to throw: their callers go on as if the input had passed. `why` is a clause that completes
// the sentence.
[[noreturn]] void notReadable(const QString &why)
{
    throw UpdateException(
        QCoreApplication::translate("UpdateVerification", "The publisher's key list could not be read: %1").arg(why));
}

// Returns a role only when its keys and threshold fit together, so code that holds a RoleKeys from
// here can rely on at least one key, no repeats, and a threshold the keys can reach.
RoleKeys readRole(const QJsonObject &list, KeyRole role)
{
    const QString name = keyRoleName(role);
    const QJsonValue value = list.value(name);
    if (!value.isObject())
        notReadable(QCoreApplication::translate("UpdateVerification", "it has no %1 role").arg(name));
    const QJsonObject object = value.toObject();
    refuseUnknownMembers(object, { QStringLiteral("threshold"), QStringLiteral("keys") },
        QCoreApplication::translate("UpdateVerification", "its %1 role").arg(name), notReadable);

    const QJsonValue keys = object.value(QLatin1String("keys"));
    if (!keys.isArray() || keys.toArray().isEmpty())
        notReadable(QCoreApplication::translate("UpdateVerification", "its %1 role lists no keys").arg(name));
    // The count is bounded before any key is decoded, because the duplicate search below compares
    // each key with those already taken.
    const QJsonArray keyArray = keys.toArray();
    if (keyArray.size() > kMostKeysPerRole)
        notReadable(QCoreApplication::translate(
            "UpdateVerification", "its %1 role lists %2 keys, more than the %3 a role may have")
                        .arg(name)
                        .arg(keyArray.size())
                        .arg(kMostKeysPerRole));
    RoleKeys result;
    for (const QJsonValue &key : keyArray) {
        if (!key.isString())
            notReadable(
                QCoreApplication::translate("UpdateVerification", "its %1 role lists a key that is not a string")
                    .arg(name));
        const QByteArray keyBase64 = key.toString().toLatin1();
        if (const QString why = whyPublicKeyIsUnusable(keyBase64); !why.isEmpty())
            notReadable(QCoreApplication::translate(
                "UpdateVerification", "its %1 role lists a key that cannot check signatures: %2")
                            .arg(name, why));
        // Duplicates are looked for among decoded bytes, the form roleSigned compares later. A key
        // let in twice would be counted twice there, and one signer could then meet a threshold of
        // 2.
        const QByteArray publicKey = decodeBase64Exactly(keyBase64, crypto_sign_PUBLICKEYBYTES);
        if (result.publicKeys.contains(publicKey))
            notReadable(QCoreApplication::translate("UpdateVerification", "its %1 role lists the key %2 twice")
                            .arg(name, QString::fromLatin1(publicKey.toBase64())));
        result.publicKeys.append(publicKey);
    }

    const QJsonValue threshold = object.value(QLatin1String("threshold"));
    // toInteger gives the default 0 for a number that is not whole, so 1.5, a string and a missing
    // member all become 0 and fail the range check below. With three keys, 1 to 3 pass and 4 is
    // refused, since no set of signatures could ever reach it.
    result.threshold = threshold.isDouble() ? threshold.toInteger(0) : 0;
    if (result.threshold < 1 || result.threshold > result.publicKeys.size())
        notReadable(QCoreApplication::translate("UpdateVerification",
            "the threshold of its %1 role is not a whole number from 1 to the number of its "
            "keys (%2)")
                        .arg(name)
                        .arg(result.publicKeys.size()));
    return result;
}

QDateTime readExpiry(const QJsonValue &value)
{
    const QDateTime expires = readUtcSecond(value);
    if (!expires.isValid())
        notReadable(QCoreApplication::translate(
            "UpdateVerification", "its expiry is not a date and time in UTC written as 2027-12-16T00:00:00Z"));
    return expires;
}

// Unknown members are refused before anything else is looked at, then the type, and only then are
// the fields read. Nothing is returned from a list that is partly good: the first fault throws.
KeyList readList(const QByteArray &signedBytes)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(signedBytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        notReadable(QCoreApplication::translate("UpdateVerification", "the list it signs is not a JSON object"));
    const QJsonObject object = json.object();
    refuseUnknownMembers(object,
        { QStringLiteral("type"), QStringLiteral("version"), QStringLiteral("expires"), QStringLiteral("root"),
            QStringLiteral("release"), QStringLiteral("timestamp") },
        QCoreApplication::translate("UpdateVerification", "the list"), notReadable);
    if (object.value(QLatin1String("type")).toString() != QLatin1String(kKeyListType))
        notReadable(QCoreApplication::translate("UpdateVerification", "it is not of the type %1")
                        .arg(QLatin1String(kKeyListType)));

    KeyList list;
    const QJsonValue version = object.value(QLatin1String("version"));
    // As with the threshold, anything but a whole number turns into 0 and is refused. The upper
    // bound also leaves room for the `version + 1` that following the lists computes.
    list.version = version.isDouble() ? version.toInteger(0) : 0;
    if (list.version < 1 || list.version > kLargestKeyListVersion)
        notReadable(QCoreApplication::translate("UpdateVerification", "its version is not a whole number from 1 up"));
    list.expires = readExpiry(object.value(QLatin1String("expires")));
    list.root = readRole(object, KeyRole::Root);
    list.release = readRole(object, KeyRole::Release);
    list.timestamp = readRole(object, KeyRole::Timestamp);

    // readRole has already refused repeats inside one role, so a key found here a second time must
    // come from another role.
    QSet<QByteArray> seen;
    for (const KeyRole role : { KeyRole::Root, KeyRole::Release, KeyRole::Timestamp }) {
        for (const QByteArray &publicKey : list.keys(role).publicKeys) {
            if (seen.contains(publicKey))
                notReadable(QCoreApplication::translate(
                    "UpdateVerification", "the key %1 is listed in more than one role; each key has one role")
                                .arg(QString::fromLatin1(publicKey.toBase64())));
            seen.insert(publicKey);
        }
    }
    return list;
}

} // namespace

QString keyRoleName(KeyRole role)
{
    switch (role) {
    case KeyRole::Root:
        return QStringLiteral("root");
    case KeyRole::Release:
        return QStringLiteral("release");
    case KeyRole::Timestamp:
        return QStringLiteral("timestamp");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so that a
    // compiler can warn when a new role is added without a case.
    Q_UNREACHABLE();
    return {};
}

// The reference points into this list, so it must not outlive it. Checks that take a role as a
// parameter come through here, which lets one loop serve them all.
const RoleKeys &KeyList::keys(KeyRole role) const
{
    switch (role) {
    case KeyRole::Root:
        return root;
    case KeyRole::Release:
        return release;
    case KeyRole::Timestamp:
        return timestamp;
    }
    Q_UNREACHABLE();
    return root;
}

// Example: with keys A and B and a threshold of 2, entries by A, A and C give one signer. A stops
// at its first good signature, C matches no key of the role, and the answer is false.
bool KeyList::roleSigned(KeyRole role, const QByteArray &message, const QList<KeySignature> &signatures) const
{
    const RoleKeys &roleKeys = keys(role);
    qsizetype signers = 0;
    // Counted by key, not by entry: a key that signed counts once however often it is listed.
    for (const QByteArray &publicKey : roleKeys.publicKeys) {
        for (const KeySignature &entry : signatures) {
            if (decodeBase64Exactly(entry.publicKeyBase64, crypto_sign_PUBLICKEYBYTES) != publicKey)
                continue;
            // A signature that fails does not end the search for this key: a later entry under the
            // same key may still hold, so a bad entry placed first cannot cancel a good one.
            if (messageSignatureHolds(entry.signatureBase64, message, publicKey)) {
                ++signers;
                break;
            }
        }
    }
    // A list never read has no keys and a threshold of 0: it must satisfy nothing.
    return roleKeys.threshold >= 1 && signers >= roleKeys.threshold;
}

QByteArray keyListSignedMessage(const QByteArray &signedBytes)
{
    // `sizeof` takes in the array's closing zero, which is the zero byte between context and
    // content: 19 characters and the zero make a prefix of 20 bytes. Using strlen here would
    // change the message and make existing signatures fail.
    return QByteArray(kKeyListSignatureContext, sizeof kKeyListSignatureContext) + signedBytes;
}

KeyListDocument readKeyListDocument(const QByteArray &document)
{
    SignedEnvelope envelope
        = readSignedEnvelope(document, kLargestKeyListDocument, kMostKeyListSignatures, notReadable);
    // Members in braces are initialised from left to right, so readList has finished with
    // signedBytes before the next member moves them away. Reordering the fields of KeyListDocument
    // would break this.
    KeyListDocument result { readList(envelope.signedBytes), std::move(envelope.signedBytes),
        std::move(envelope.signatures) };
    // The whole envelope is kept, signatures included, so that a stored copy can be read and
    // checked again later.
    result.list.document = document;
    return result;
}

// Expiry is not checked here, so an expired list can still serve as the start of a walk to newer
// ones. The version in the message comes from the list that failed the check.
KeyList readTrustedKeyList(const QByteArray &document)
{
    const KeyListDocument read = readKeyListDocument(document);
    if (!read.list.roleSigned(KeyRole::Root, keyListSignedMessage(read.signedBytes), read.signatures))
        throw UpdateException(QCoreApplication::translate("UpdateVerification",
            "The publisher's key list kept by this installation (version %1) is not "
            "signed by its own root keys; it may have been damaged or changed. "
            "Reinstall the application")
                                  .arg(read.list.version));
    return read.list;
}
