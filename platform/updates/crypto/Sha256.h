#pragma once

#include <memory>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// SHA-256. Releases (files and streams) hash through the system's own implementation, which uses
// the processor's SHA extensions where it has them (several times faster than a portable
// implementation): OpenSSL's EVP interface, from libcrypto loaded at the first such hash
// (OpenSslCrypto.h), on Linux (Sha256.cpp); Windows' CNG (BCrypt) on Windows (Sha256Windows.cpp).
// Short strings held in memory (a cached feed, release notes) hash through libsodium, which the
// signatures load anyway, since OpenSSL's set-up costs more than hashing them. Where libcrypto
// cannot be loaded, libsodium hashes everything: the same digests, more slowly.
class Sha256
{
public:
    enum class Implementation {
        Fastest, // the system's (OpenSSL's where libcrypto loads, CNG's on Windows), else libsodium's
        Portable, // libsodium's
    };

    explicit Sha256(Implementation implementation = Implementation::Fastest);
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView data);
    // The 32-byte digest; the hash is then spent.
    QByteArray result();
    // Whether this hash runs through the system's implementation (OpenSSL, or CNG on Windows).
    bool usesSystemCrypto() const;

    static QByteArray hash(QByteArrayView data);
    static QByteArray hashHex(QByteArrayView data) { return hash(data).toHex(); }
    // Of a file's whole content; empty when it cannot be read.
    static QByteArray fileHashHex(const QString &path);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
