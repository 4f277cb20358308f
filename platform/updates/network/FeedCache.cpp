/*
 * Keeps one feed on disk as two files: the bytes, and a JSON record of their address, validators
 * and SHA-256. Storing writes the bytes first and the record last; loading hands the bytes back
 * only when the record matches both the address asked for and their hash. Any mismatch or failed
 * write drops both files, so the next load is a plain miss.
 */
#include "FeedCache.h"

#include "Sha256.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
const QString kFeedFile = QStringLiteral("feed.xml");
const QString kRecordFile = QStringLiteral("feed.json");

// A validator goes back into a request header as it is: visible ASCII and spaces only, never a
// line break that would start a header of its own.
bool isHeaderValue(const QByteArray &value)
{
    // An empty value passes, and so does a tab; one of 1025 bytes does not.
    return value.size() <= 1024
        && std::all_of(value.begin(), value.end(), [](char c) { return (c >= 0x20 && c < 0x7f) || c == '\t'; });
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return Sha256::hashHex(bytes);
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the old one at commit, so a failure before
    // that leaves the old file whole.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
} // namespace

FeedCache::FeedCache(QString folder)
    : m_folder(std::move(folder))
{
}

std::optional<FeedCache::Cached> FeedCache::load(const QUrl &feed) const
{
    const QDir folder(m_folder);
    QFile record(folder.filePath(kRecordFile));
    QFile bytes(folder.filePath(kFeedFile));
    // Only with both files missing is there nothing to clean up; one left alone fails to open
    // below and is dropped.
    if (!record.exists() && !bytes.exists())
        return std::nullopt;
    if (record.open(QIODevice::ReadOnly) && bytes.open(QIODevice::ReadOnly)) {
        const QJsonObject fields = QJsonDocument::fromJson(record.read(64 * 1024)).object();
        // Both reads are bounded: a feed of more than 16 MiB comes back cut short, no longer
        // matches its hash and is dropped.
        Cached cached { bytes.read(16 * 1024 * 1024),
            { fields.value(QStringLiteral("etag")).toString().toLatin1(),
                fields.value(QStringLiteral("lastModified")).toString().toLatin1() } };
        if (fields.value(QStringLiteral("address")).toString() == feed.toString(QUrl::FullyEncoded)
            && fields.value(QStringLiteral("sha256")).toString().toLatin1() == sha256Hex(cached.bytes)
            && !cached.validators.isEmpty() && isHeaderValue(cached.validators.etag)
            && isHeaderValue(cached.validators.lastModified))
            return cached;
    }
    // Also reached when the record is for another address, so asking for a second feed discards
    // the first one's copy.
    drop();
    return std::nullopt;
}

void FeedCache::store(const QUrl &feed, const QByteArray &bytes, const Validators &validators) const
{
    if (validators.isEmpty() || !isHeaderValue(validators.etag) || !isHeaderValue(validators.lastModified)) {
        drop();
        return;
    }
    const QJsonObject fields { { QStringLiteral("address"), feed.toString(QUrl::FullyEncoded) },
        { QStringLiteral("etag"), QString::fromLatin1(validators.etag) },
        { QStringLiteral("lastModified"), QString::fromLatin1(validators.lastModified) },
        { QStringLiteral("sha256"), QString::fromLatin1(sha256Hex(bytes)) } };
    const QDir folder(m_folder);
    // The record names the bytes' hash, so a record left beside other bytes (a write cut short)
    // never passes for theirs.
    if (!QDir().mkpath(m_folder) || !writeWhole(folder.filePath(kFeedFile), bytes)
        || !writeWhole(folder.filePath(kRecordFile), QJsonDocument(fields).toJson(QJsonDocument::Compact)))
        drop();
}

void FeedCache::drop() const
{
    const QDir folder(m_folder);
    // The record goes first: bytes left without it are never loaded.
    QFile::remove(folder.filePath(kRecordFile));
    QFile::remove(folder.filePath(kFeedFile));
}
