#pragma once

#include "FileReplacement.h"
#include "KeyList.h"

#include <QString>

// Key list documents as the publisher's tool reads, composes and writes them (KeyList.h has their
// form). Everything written is read back first as installations read it, so the tool never writes
// a list they would refuse. Errors name the file.

// The document in the file at `path`, read as installations read it. Throws UpdateException.
KeyListDocument readKeyListFile(const QString &path);

// The bytes a list's signatures sign: its JSON in one compact form.
QByteArray keyListSignedBytes(const KeyList &list);

// The document carrying `signedBytes` and `signatures`, checked by reading it back. Throws
// UpdateException with the reader's reason.
QByteArray composeKeyListDocument(const QByteArray &signedBytes, const QList<KeySignature> &signatures);

// Writes `document` to `path` whole or not at all (FileReplacement.h). Throws UpdateException.
void writeKeyListFile(const QString &path, const QByteArray &document, FileReplacement::Existing existing);

// Whether `entry` is a signature by its key over `message`.
bool signatureHolds(const QByteArray &message, const KeySignature &entry);

// The raw public key an entry names, empty when it is malformed.
QByteArray signerOf(const KeySignature &entry);

// How many of the role's keys signed `message`, each counted once.
qsizetype signersAmong(const RoleKeys &role, const QByteArray &message, const QList<KeySignature> &signatures);
