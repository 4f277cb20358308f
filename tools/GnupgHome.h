#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The publisher's GnuPG home, which holds the apt repository's one OpenPGP signing key: a folder
// of their own that no one else can read, as gpg wants. gpg starts an agent for the home, which
// holds the key; it goes when the object does. Every function throws UpdateException, naming the
// home and saying what to do, when it refuses or gpg fails.
class GnupgHome
{
public:
    // Makes the repository's signing key (Ed25519, valid for `years`) in `path`, which must not
    // exist yet or be empty, and returns its fingerprint. The key has no passphrase, as a release
    // key's file has none: the home (mode 0700), kept where releases are signed, is what keeps it.
    static QString makeSigningKey(const QString &path, const QString &name, int years);

    // Opens the home at `path`, refused unless it is a folder of this user's that only they can read.
    explicit GnupgHome(const QString &path);
    ~GnupgHome();
    GnupgHome(const GnupgHome &) = delete;
    GnupgHome &operator=(const GnupgHome &) = delete;

    // The fingerprint of the one usable secret key in the home.
    QString signingKey() const;
    // The binary OpenPGP keyring (public key only) that apt trusts through Signed-By.
    QByteArray publicKeyring() const;
    // Signs `release` with the key `fingerprint` as apt reads it: clear-signed into `inRelease`,
    // and a detached armoured signature into `releaseGpg`.
    void signRelease(
        const QString &fingerprint, const QString &release, const QString &inRelease, const QString &releaseGpg) const;

private:
    struct Checked
    {
    };
    GnupgHome(const QString &path, Checked);
    QStringList gpgArguments(const QStringList &then) const;
    QStringList secretKeyFingerprints(QStringList *unusable) const;

    QString m_path;
};
