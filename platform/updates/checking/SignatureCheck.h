#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures over whole files, as appcasts carry them (base64 in edSignature).
// Throws UpdateError, with a message for the person, when the key or signature is malformed or
// the signature does not match the file. The file is mapped, not read into memory.
void verifyFileSignature(const QString &path, const QByteArray &publicKeyBase64, const QByteArray &signatureBase64);

// Decodes strict base64 of exactly `size` bytes; empty when it is not that.
QByteArray decodeBase64Exactly(const QByteArray &text, qsizetype size);
