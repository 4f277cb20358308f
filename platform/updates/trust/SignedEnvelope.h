#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One entry of a signature list, as written: either part may be malformed, and then never counts.
struct KeySignature
{
    QByteArray publicKeyBase64;
    QByteArray signatureBase64;
};

// The form that key lists and feed timestamps travel in, so that no JSON has to be written the
// same way twice to be checked:
//   {"signed": "<base64 of the exact bytes signed>",
//    "signatures": [{"key": "<base64 public key>", "signature": "<base64 signature>"}, ...]}
struct SignedEnvelope
{
    QByteArray signedBytes; // never empty
    QList<KeySignature> signatures; // entries in another shape dropped: they could never count
};

// Reads an envelope of at most `largest` bytes and `mostSignatures` entries. Members other than
// the two are refused. Calls `refuse` with why (a clause whose subject "it" is the document),
// which must throw.
SignedEnvelope readSignedEnvelope(
    const QByteArray &document, qsizetype largest, qsizetype mostSignatures, void (*refuse)(const QString &why));

// The envelope's text: compact JSON, as the publisher's tool writes it.
QByteArray writeSignedEnvelope(const SignedEnvelope &envelope);

// Refuses (through `refuse`) any member of `object` not in `known`; `where` names the object.
class QJsonObject;
void refuseUnknownMembers(
    const QJsonObject &object, const QStringList &known, const QString &where, void (*refuse)(const QString &why));

// A time in signed JSON: ISO 8601 in UTC to the second, as "2027-12-16T00:00:00Z", one form read
// one way everywhere. Invalid for anything else.
class QJsonValue;
QDateTime readUtcSecond(const QJsonValue &value);
QString writeUtcSecond(const QDateTime &time);
