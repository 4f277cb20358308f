/*
 * Makes Ed25519 signing keys, stores them as base64 text and signs with them. Each public method
 * starts libsodium first, because SecretKey takes its memory from it, and the three that use an
 * existing key read it through SecretKey::load(), which checks the file's owner, its mode and the
 * key itself. Keys and signatures are returned in base64. No key is kept between calls: it lives
 * in a local SecretKey that is wiped on return or on an exception.
 */
#include "ReleaseKeys.h"

#include "FileReplacement.h"
#include "PathWalk.h"
#include "RoleSignedFeed.h"
#include "SignatureCheck.h"
#include "UpdateException.h"

#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The secret key, kept in memory that is locked and wiped when done.
class SecretKey
{
public:
    // sodium_malloc() gives null when it fails. The destructor does not run after a throwing
    // constructor, so there is nothing to free then.
    SecretKey()
        : m_bytes(static_cast<unsigned char *>(sodium_malloc(crypto_sign_SECRETKEYBYTES)))
    {
        if (!m_bytes)
            throw UpdateException(QStringLiteral("No memory for the key"));
    }
    ~SecretKey() { sodium_free(m_bytes); }
    SecretKey(const SecretKey &) = delete;
    SecretKey &operator=(const SecretKey &) = delete;
    unsigned char *data() { return m_bytes; }

    // Fills a key the caller made. Where it throws, `key` may already be filled, and the caller's
    // SecretKey wipes it as the exception passes.
    static void load(const QString &path, SecretKey &key)
    {
        // Reached one name at a time (PathWalk.h): a link another user planted on the way could
        // make another key of the publisher's sign.
        FileDescriptor descriptor;
        try {
            descriptor = openFileToRead(path);
        } catch (const UpdateException &error) {
            throw UpdateException(QStringLiteral("The private key %1").arg(error.message()));
        }
        QFile file;
        if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw UpdateException(
                QStringLiteral("The private key %1 cannot be read: %2").arg(path, file.errorString()));
        // A key file someone else owns could be one they swapped in, or one they can read.
        struct stat status;
        // fstat() asks about the file already open, not about the path, so the file checked is the
        // one read below even if the path is pointed elsewhere meanwhile.
        if (::fstat(descriptor.get(), &status) != 0 || status.st_uid != ::geteuid())
            throw UpdateException(
                QStringLiteral("The private key %1 belongs to another user; use a key file of your own").arg(path));
        // Modes 0600 and 0400 pass; 0640 or 0620 is refused, as one group or other bit for reading
        // or writing is enough.
        if (status.st_mode & (S_IRGRP | S_IROTH | S_IWGRP | S_IWOTH))
            throw UpdateException(
                QStringLiteral("The private key %1 can be read by others; make it mode 0600").arg(path));
        // The 64 bytes of a key make 88 base64 characters, 89 with the newline generate() adds, so
        // 256 holds a whole key file and bounds what is read from a wrong one.
        QByteArray encoded = file.read(256);
        QByteArray decoded = decodeBase64Exactly(encoded, crypto_sign_SECRETKEYBYTES);
        // Wiped before the result is looked at, so the text is gone whether or not it decoded.
        sodium_memzero(encoded.data(), size_t(encoded.size()));
        if (decoded.isEmpty())
            throw UpdateException(QStringLiteral("%1 is not a private key made by solvane-release keygen").arg(path));
        std::copy(decoded.cbegin(), decoded.cend(), key.data());
        sodium_memzero(decoded.data(), size_t(decoded.size()));
        // The file holds the seed and the public key made from it. Signing with a public half that
        // is not the seed's would give away the private key to whoever sees two such signatures.
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        SecretKey remade;
        // The first 32 bytes of a key are the seed and the last 32 the public key. The pair is
        // made again from the seed, and the public half must equal the stored one. `remade` is a
        // full secret key too, hence a SecretKey.
        crypto_sign_seed_keypair(publicKey, remade.data(), key.data());
        if (sodium_memcmp(publicKey, key.data() + crypto_sign_SEEDBYTES, crypto_sign_PUBLICKEYBYTES) != 0)
            throw UpdateException(
                QStringLiteral("The private key %1 is damaged: its public half is not its own; restore "
                               "the key from your copy")
                    .arg(path));
    }

private:
    unsigned char *m_bytes;
};

void initialise()
{
    // sodium_init() returns 0 the first time, 1 when it has run already and -1 on failure, so
    // calling this in each method does no harm.
    if (sodium_init() < 0)
        throw UpdateException(QStringLiteral("libsodium could not start"));
}

} // namespace

QByteArray ReleaseKeys::generate(const QString &privateKeyPath)
{
    initialise();
    SecretKey secret;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_keypair(publicKey, secret.data());

    const QFileInfo existing(privateKeyPath);
    // exists() follows links and is false for one that leads nowhere, so isSymLink() is asked too.
    // This test gives the clear message early; Existing::Refuse below covers a file that appears
    // after it.
    if (existing.exists() || existing.isSymLink())
        throw UpdateException(QStringLiteral("%1 exists already; keygen never overwrites a key").arg(privateKeyPath));
    // Made with mode 0600 from the start, so the key is never readable by others, and put in place
    // only where nothing is (a link planted meanwhile included).
    const QByteArray encoded
        = QByteArray(reinterpret_cast<const char *>(secret.data()), crypto_sign_SECRETKEYBYTES).toBase64();
    FileReplacement file(privateKeyPath, 0600, FileReplacement::Existing::Refuse);
    file.write(encoded + '\n');
    file.commit();
    return QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64();
}

QByteArray ReleaseKeys::publicKeyOf(const QString &privateKeyPath)
{
    initialise();
    SecretKey secret;
    SecretKey::load(privateKeyPath, secret);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // This copies the stored public half out of the key, which is right only because load() has
    // compared it with the seed.
    crypto_sign_ed25519_sk_to_pk(publicKey, secret.data());
    return QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64();
}

// Signs the file open at `descriptor`, which stays the caller's to close; `filePath` serves only
// the messages.
QByteArray ReleaseKeys::signFile(const QString &privateKeyPath, const QString &filePath, int descriptor)
{
    initialise();
    SecretKey secret;
    SecretKey::load(privateKeyPath, secret);
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(filePath, file.errorString()));
    const qint64 size = file.size();
    // An empty file cannot be mapped, so it gets a pointer to no bytes, which also keeps null as
    // the sign of a failed map().
    const uchar *contents = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar *>("");
    if (!contents)
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(filePath, file.errorString()));
    // Tested before signing, since a signature covers bytes and does not say what kind of document
    // they are.
    if (beginsAsASignedDocument(QByteArrayView(contents, size))) {
        if (size > 0)
            file.unmap(const_cast<uchar *>(contents));
        throw UpdateException(
            QStringLiteral("%1 begins as a feed, key list or timestamp does when it is signed, so its "
                           "signature would pass for one of those: it is no release archive, and "
                           "it is not signed")
                .arg(filePath));
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, contents, static_cast<unsigned long long>(size), secret.data());
    if (size > 0)
        file.unmap(const_cast<uchar *>(contents));
    return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64();
}

// Signs the bytes as given, without the test signFile() makes of how they begin, so the caller
// answers for what kind of document is signed.
QByteArray ReleaseKeys::signBytes(const QString &privateKeyPath, const QByteArray &bytes)
{
    initialise();
    SecretKey secret;
    SecretKey::load(privateKeyPath, secret);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
        static_cast<unsigned long long>(bytes.size()), secret.data());
    return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64();
}
