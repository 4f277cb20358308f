#pragma once

#include <memory>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// SHA-256 through OpenSSL's EVP interface, which uses the processor's SHA extensions where it has
// them (several times faster than a portable implementation): every file of a new release, the
// notes, the kept feed and the publisher's files are hashed with it.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView data);
    // The 32-byte digest; the hash is then spent.
    QByteArray result();

    static QByteArray hash(QByteArrayView data);
    static QByteArray hashHex(QByteArrayView data) { return hash(data).toHex(); }
    // Of a file's whole content, read through a mapping; empty when it cannot be read.
    static QByteArray fileHashHex(const QString &path);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
