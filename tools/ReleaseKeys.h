#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 keys and signatures for releases. Private keys live only in files of mode 0600 and
// are never printed.
struct ReleaseKeys
{
    // Writes a new private key to privateKeyPath (which must not exist yet); returns the public
    // key in base64. Throws UpdateException.
    static QByteArray generate(const QString &privateKeyPath);
    // The base64 public key belonging to a private key file.
    static QByteArray publicKeyOf(const QString &privateKeyPath);
    // The base64 Ed25519 signature of the whole file open at `descriptor` (`filePath` names it in
    // errors), made with the private key in the file: the file the caller checked is the one signed.
    static QByteArray signFile(const QString &privateKeyPath, const QString &filePath, int descriptor);
    // The base64 Ed25519 signature of `bytes`.
    static QByteArray signBytes(const QString &privateKeyPath, const QByteArray &bytes);
};
