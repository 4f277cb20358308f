#pragma once

#include <cstddef>
#include <QByteArray>
#include <QList>
#include <QString>

// Ed25519 signatures over whole files, as appcasts carry them (base64 in edSignature), by any one
// of `publicKeysBase64` (the build's key, or the release keys of the publisher's key list). Returns
// the key that signed. Throws UpdateException, with a message for the person, when there is no usable
// key, the signature is malformed, or it is no key's over the file. The file is mapped, not read
// into memory; each key costs a pass over it. Installs check a release as it downloads instead
// (StreamingSignatureCheck.h), accepting and refusing the same.
QByteArray verifyFileSignature(
    const QString &path, const QList<QByteArray> &publicKeysBase64, const QByteArray &signatureBase64);

// A release's signature and the keys it may be by, decoded from base64: the raw keys that decode
// (crypto_sign_PUBLICKEYBYTES each) and the raw signature (crypto_sign_BYTES). Throws UpdateException,
// with verifyFileSignature()'s message, when no key is usable or the signature is missing or
// malformed.
struct ReleaseSignature
{
    QList<QByteArray> publicKeys;
    QByteArray signature;
};
ReleaseSignature decodeReleaseSignature(const QList<QByteArray> &publicKeysBase64, const QByteArray &signatureBase64);
// What a person is told when a release's signature is no key's over what was downloaded.
QString signatureMismatchMessage();

// Whether `signature` (crypto_sign_BYTES) is `publicKey`'s (crypto_sign_PUBLICKEYBYTES) over the
// message. A release is large, and its check is mostly hashing it (SHA-512): OpenSSL's is the
// faster here, so it checks where libcrypto loads; both run after the same refusals, so that both
// accept exactly the same signatures (Libsodium: libsodium alone, as feeds are checked without
// loading libcrypto).
enum class Ed25519Check { Fastest, Libsodium };
bool ed25519SignatureHolds(const unsigned char *signature, const unsigned char *message, size_t length,
    const unsigned char *publicKey, Ed25519Check check = Ed25519Check::Fastest);

// The refusals every Ed25519 check of a release makes before its equation (see SignatureCheck.cpp).
bool passesEd25519Refusals(const unsigned char *signature, const unsigned char *publicKey);

// Whether `signatureBase64` is the base64 of a signature by the raw `publicKey` over `message`
// (libsodium's check, as for every short message); false for a malformed signature or key.
bool messageSignatureHolds(const QByteArray &signatureBase64, const QByteArray &message, const QByteArray &publicKey);

// Why a base64 Ed25519 public key cannot check signatures (malformed, or not a point of the
// prime-order group, which no key made as Ed25519 keys are made is not); empty when it can.
QString whyPublicKeyIsUnusable(const QByteArray &publicKeyBase64);

// Decodes strict base64 of exactly `size` bytes; empty when it is not that.
QByteArray decodeBase64Exactly(const QByteArray &text, qsizetype size);
