/*
 * Turns a JSON wrapper into the bytes it signs plus a list of key and signature pairs, and back
 * again, and reads and writes the one date form used beside it. Reading runs from size through
 * syntax, member names and payload to the signature list, and a failure goes to the caller's
 * callback. The steps after a refusal assume it threw, so a callback that returned would let bad
 * input flow on. No signature is verified here: the pairs come back as base64 text.
 */
#include "SignedEnvelope.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

void refuseUnknownMembers(
    const QJsonObject &object, const QStringList &known, const QString &where, void (*refuse)(const QString &why))
{
    for (const QString &member : object.keys()) {
        // The name comes from the document, so its first 40 characters are all that enter the
        // message, however long it is.
        if (!known.contains(member))
            refuse(QCoreApplication::translate("UpdateVerification",
                "%1 has the member \"%2\", which this version does not know; an update of "
                "this application may read it")
                       .arg(where, member.left(40)));
    }
}

SignedEnvelope readSignedEnvelope(
    const QByteArray &document, qsizetype largest, qsizetype mostSignatures, void (*refuse)(const QString &why))
{
    // Checked before parsing, so an oversized document costs no parse. Exactly `largest` bytes
    // still pass.
    if (document.size() > largest)
        refuse(QCoreApplication::translate("UpdateVerification", "it is %1 bytes long, more than the %2 it may be")
                   .arg(document.size())
                   .arg(largest));
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QCoreApplication::translate("UpdateVerification", "it is not JSON (%1 at byte %2)")
                   .arg(error.errorString())
                   .arg(error.offset));
    if (!json.isObject())
        refuse(QCoreApplication::translate("UpdateVerification", "it is not a JSON object"));
    const QJsonObject object = json.object();
    refuseUnknownMembers(object, { QStringLiteral("signed"), QStringLiteral("signatures") },
        QCoreApplication::translate("UpdateVerification", "it"), refuse);

    const QJsonValue signedText = object.value(QLatin1String("signed"));
    // The abort option makes a stray character an error; by default Qt would skip it and decode
    // the rest. A value that is not a string becomes empty text here and is refused just below.
    const auto decoded
        = QByteArray::fromBase64Encoding(signedText.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signedText.isString() || !decoded || decoded.decoded.isEmpty())
        refuse(QCoreApplication::translate("UpdateVerification", "what it signs is missing or not base64"));

    const QJsonValue signatures = object.value(QLatin1String("signatures"));
    if (!signatures.isArray())
        refuse(QCoreApplication::translate("UpdateVerification", "it has no list of signatures"));
    const QJsonArray signatureArray = signatures.toArray();
    if (signatureArray.size() > mostSignatures)
        refuse(
            QCoreApplication::translate("UpdateVerification", "it carries %1 signatures, more than the %2 it may have")
                .arg(signatureArray.size())
                .arg(mostSignatures));

    SignedEnvelope envelope { decoded.decoded, {} };
    // An entry that is not an object reads as an empty one, so both values are undefined and it is
    // skipped. Skipped entries have already counted towards `mostSignatures`.
    for (const QJsonValue &entry : signatureArray) {
        const QJsonValue key = entry.toObject().value(QLatin1String("key"));
        const QJsonValue signature = entry.toObject().value(QLatin1String("signature"));
        if (key.isString() && signature.isString())
            envelope.signatures.append({ key.toString().toLatin1(), signature.toString().toLatin1() });
    }
    return envelope;
}

QByteArray writeSignedEnvelope(const SignedEnvelope &envelope)
{
    QJsonArray signatures;
    for (const KeySignature &entry : envelope.signatures)
        signatures.append(QJsonObject { { QStringLiteral("key"), QString::fromLatin1(entry.publicKeyBase64) },
            { QStringLiteral("signature"), QString::fromLatin1(entry.signatureBase64) } });
    // QJsonObject sorts its keys, so "signatures" comes out before "signed".
    return QJsonDocument(
        QJsonObject { { QStringLiteral("signed"), QString::fromLatin1(envelope.signedBytes.toBase64()) },
            { QStringLiteral("signatures"), signatures } })
        .toJson(QJsonDocument::Compact);
}

QDateTime readUtcSecond(const QJsonValue &value)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
    const QString text = value.toString();
    if (!value.isString() || !form.match(text).hasMatch())
        return {};
    // The pattern fixes only the shape; ranges are checked here. "2027-13-01T00:00:00Z" matches
    // it, yet gives an invalid time.
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

QString writeUtcSecond(const QDateTime &time)
{
    // ISODate drops milliseconds and ends a UTC time in Z, so a four-digit year reads back through
    // readUtcSecond().
    return time.toUTC().toString(Qt::ISODate);
}
