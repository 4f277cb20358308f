#pragma once

#include "SignedEnvelope.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// The publisher's key list: which Ed25519 keys may sign what, and how many of them must.
//   root       signs key lists, the next one included; kept offline
//   release    signs archives, deltas and the feed's items
//   timestamp  vouches for the feed's freshness, nothing else
// Each role names its keys and a threshold k of its n keys. One key has one role: a key listed in
// two roles is refused, so a timestamp key can never stand in for a release key.
//
// The document is a signed envelope (SignedEnvelope.h) of the list's UTF-8 JSON:
//   {"type": "solvane-key-list", "version": N, "expires": "2027-12-16T00:00:00Z",
//    "root": {"threshold": k, "keys": ["<base64 public key>", ...]}, "release": {...}, "timestamp": {...}}
// Members this version does not know are refused, in the document and in the list: such a member
// could restrict what a key may do, and passing over it would grant more than the publisher meant.
// A list in a new form takes a new type; installations that do not know it stay with the last list
// they do know.

enum class KeyRole { Root, Release, Timestamp };

// The role's name, as key lists write it: "root", "release" or "timestamp".
QString keyRoleName(KeyRole role);

struct RoleKeys
{
    QList<QByteArray> publicKeys; // raw Ed25519 public keys, distinct
    qsizetype threshold = 0; // 1 <= threshold <= publicKeys.size()
};

struct KeyList
{
    qint64 version = 0;
    QDateTime expires; // UTC
    RoleKeys root;
    RoleKeys release;
    RoleKeys timestamp;
    QByteArray document; // the document the list was read from, for the caller to store
    // The root keys of the lists before this one on the walk that reached it (none for a list
    // trusted as it is). A root key never moves into an online role: whoever took it from the
    // online host would hold a root key.
    QSet<QByteArray> earlierRootKeys;

    const RoleKeys &keys(KeyRole role) const;

    // Whether a threshold of the role's keys signed `message`: each key counts once, however often
    // it is listed; signatures by other keys are passed over, as are malformed entries. The caller
    // bounds how many signatures it passes (each entry by a role's key costs a check).
    bool roleSigned(KeyRole role, const QByteArray &message, const QList<KeySignature> &signatures) const;
    bool releaseSigned(const QByteArray &message, const QList<KeySignature> &signatures) const
    {
        return roleSigned(KeyRole::Release, message, signatures);
    }
    bool timestampSigned(const QByteArray &message, const QList<KeySignature> &signatures) const
    {
        return roleSigned(KeyRole::Timestamp, message, signatures);
    }
};

constexpr char kKeyListType[] = "solvane-key-list";
// Distinct from the feed's signature context, and from a file's (none), so that no signature made
// over a feed or a file can pass for one over a key list, nor the other way round.
constexpr char kKeyListSignatureContext[] = "solvane-key-list-v1";
// A list of three roles of a few keys each is a few KiB; the bounds keep a hostile document cheap.
constexpr qsizetype kLargestKeyListDocument = 64 * 1024;
constexpr qsizetype kMostKeysPerRole = 16;
// Enough for every root key of two lists, the trusted one and its successor, to sign.
constexpr qsizetype kMostKeyListSignatures = 2 * kMostKeysPerRole;
// Versions stay integers that JSON numbers hold exactly.
constexpr qint64 kLargestKeyListVersion = (qint64(1) << 53) - 1;

// What a key list's signature signs: the context, a zero byte, and the list's signed bytes.
QByteArray keyListSignedMessage(const QByteArray &signedBytes);

// A key list document as read, before any of its signatures is checked.
struct KeyListDocument
{
    KeyList list;
    QByteArray signedBytes;
    QList<KeySignature> signatures;
};

// Reads a document's form: bounded sizes and counts, the type, a positive integer version, an
// expiry in ISO 8601 UTC, and each role's keys usable and distinct with a threshold within them.
// Checks no signature. Throws UpdateException ("The publisher's key list could not be read: ...").
KeyListDocument readKeyListDocument(const QByteArray &document);

// A list this installation already trusts (built into the program): read, and refused unless a
// threshold of its own root keys signed it, as a damaged copy would not be. Its own signatures are
// no reason to trust it: anyone can sign a list with keys of their own. A list kept where others
// could write is trusted only by walking to it again from the built-in one. Throws UpdateException.
KeyList readTrustedKeyList(const QByteArray &document);
