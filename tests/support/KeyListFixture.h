#pragma once

#include "ReleaseFixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// The publisher's side of a key list, for tests: lists and timestamps made and signed with real
// keys, in the form the publisher's tool writes.
struct KeyListContent
{
    qint64 version = 1;
    QDateTime expires;
    QList<SigningKey> root;
    qsizetype rootThreshold = 1;
    QList<SigningKey> release;
    QList<SigningKey> timestamp;
    qsizetype timestampThreshold = 1;
};

// The list's document, signed by each of `signers`.
QByteArray keyListDocument(const KeyListContent &list, const QList<SigningKey> &signers);

// `signedFeed` (signFeed's) with a timestamp trailer signed by each of `signers`, naming the key
// list version and the digest of `namedFeed` (the feed's own signed bytes when empty).
QByteArray timestampFeed(const QByteArray &signedFeed, const QList<SigningKey> &signers, qint64 keyListVersion,
    const QDateTime &signedAt, const QDateTime &validUntil, const QByteArray &namedFeed = {});
