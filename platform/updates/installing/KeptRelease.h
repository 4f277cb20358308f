#pragma once

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// What is written beside a staged release, so that a later run can install it when the run that
// staged it ended without doing so (killed, or its display gone): the release it is, the feed
// that offered it, the key and channels it was verified for, and every entry of its verified
// folder. The later run checks all of it again
// before anything is swapped in.
struct KeptRelease
{
    QString version;
    QString replacesVersion; // the installed version it was made for
    QString executable; // inside the folder
    QString edSignature; // of the archive, which tells two releases of one version apart
    qint64 length = 0;
    // The newest verified feed that offered it: when it was signed, and until when it is valid.
    QDateTime feedSignedAt;
    QDateTime feedValidUntil;
    QJsonObject tree;
    // What it was verified under: the base64 public key that signed it (the build's one key, or a
    // release key of the publisher's key list), the feed's address and the channels followed. A
    // build that no longer trusts that key, or follows other channels, does not install it.
    QByteArray publicKey;
    QUrl feedAddress;
    QStringList channels;

    // Whether it was kept by a build that follows exactly `channels`.
    bool isForChannels(QStringList channels) const;

    // Every entry under `folder`, never following a link: its kind, mode, and a file's size and
    // SHA-256 or a link's target. Throws UpdateException when an entry cannot be read.
    static QJsonObject describeTree(const QString &folder);

    QByteArray toJson() const;
    // Nothing when the record is not one this facility wrote whole.
    static std::optional<KeptRelease> fromJson(const QByteArray &json);
};
