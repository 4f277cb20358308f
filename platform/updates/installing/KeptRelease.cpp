/*
 * Turns a staged release's record into JSON and back, and describes a folder so that two
 * descriptions can be compared as plain JSON objects. describeTree walks the folder and has
 * describeEntry inspect what it finds; the result is carried in the record's tree, which toJson
 * writes and fromJson restores. Entries that cannot be read throw, whereas a record that cannot be
 * used gives nothing.
 */
#include "KeptRelease.h"

#include "Sha256.h"
#include "UpdateException.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QJsonObject describeEntry(const QString &path)
{
#if defined(Q_OS_UNIX)
    // lstat looks at the entry itself; stat would describe a link's target and fail on a dangling
    // link.
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::lstat(name.constData(), &status) != 0)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 could not be read").arg(path));
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, which
    // the branches below record: 0100755 becomes 0755, stored as 493.
    QJsonObject entry { { QStringLiteral("mode"), int(status.st_mode & 07777) } };
    if (S_ISLNK(status.st_mode)) {
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        // readlink cuts a long target without an error, so a full buffer may hold only part of it:
        // 4095 bytes are accepted, 4096 are refused.
        if (length < 0 || length >= target.size())
            throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 could not be read").arg(path));
        target.truncate(length);
        // A link target is raw bytes that need not be valid UTF-8; base64 carries them through
        // JSON unchanged.
        entry.insert(QStringLiteral("link"), QString::fromUtf8(target.toBase64()));
    } else if (S_ISDIR(status.st_mode)) {
        entry.insert(QStringLiteral("kind"), QStringLiteral("folder"));
    } else if (S_ISREG(status.st_mode)) {
        const QByteArray sha256 = Sha256::fileHashHex(path);
        if (sha256.isEmpty())
            throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 could not be read").arg(path));
        entry.insert(QStringLiteral("size"), QString::number(status.st_size));
        entry.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
    } else {
        // Pipes, sockets and devices are recorded without being opened, since reading one could
        // block.
        entry.insert(QStringLiteral("kind"), QStringLiteral("other"));
    }
    return entry;
#else
    // Windows: a Windows update holds no links; a link or junction found is recorded as other, so
    // the tree no longer checks out as it was verified.
    const QFileInfo info(path);
    // This test has to come first: isDir follows links, so a link to a folder would otherwise pass
    // as a folder.
    if (info.isSymLink() || info.isJunction())
        return { { QStringLiteral("kind"), QStringLiteral("other") } };
    if (info.isDir())
        return { { QStringLiteral("kind"), QStringLiteral("folder") } };
    const QByteArray sha256 = Sha256::fileHashHex(path);
    if (!info.isFile() || sha256.isEmpty())
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 could not be read").arg(path));
    return { { QStringLiteral("size"), QString::number(info.size()) },
        { QStringLiteral("sha256"), QString::fromLatin1(sha256) } };
#endif
}

} // namespace

// QDir::System brings in dangling links and special files, which would otherwise be left out
// unnoticed. The folder itself gets no entry, so an empty one gives an empty tree, which fromJson
// refuses.
QJsonObject KeptRelease::describeTree(const QString &folder)
{
    QJsonObject tree;
    const QDir root(folder);
    // QDirIterator does not follow links unless told to.
    QDirIterator entries(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // Relative keys keep the description the same when the folder moves: /a/new/bin/app under
        // /a/new becomes bin/app.
        tree.insert(root.relativeFilePath(path), describeEntry(path));
    }
    return tree;
}

// Compares the lists as sets, on copies: beta, stable, beta matches stable, beta, but a subset
// does not match.
bool KeptRelease::isForChannels(QStringList followed) const
{
    QStringList recorded = channels;
    recorded.sort();
    recorded.removeDuplicates();
    followed.sort();
    followed.removeDuplicates();
    return recorded == followed;
}

// Lengths are written as text, because a JSON number read as a double is exact only up to 2^53. An
// invalid time becomes an empty string, which fromJson then refuses.
QByteArray KeptRelease::toJson() const
{
    const QJsonObject record { { QStringLiteral("version"), version },
        { QStringLiteral("replacesVersion"), replacesVersion }, { QStringLiteral("executable"), executable },
        { QStringLiteral("edSignature"), edSignature }, { QStringLiteral("length"), QString::number(length) },
        { QStringLiteral("feedSignedAt"), feedSignedAt.toUTC().toString(Qt::ISODateWithMs) },
        { QStringLiteral("feedValidUntil"), feedValidUntil.toUTC().toString(Qt::ISODateWithMs) },
        { QStringLiteral("tree"), tree }, { QStringLiteral("publicKey"), QString::fromLatin1(publicKey) },
        { QStringLiteral("feedAddress"), feedAddress.toString(QUrl::FullyEncoded) },
        { QStringLiteral("channels"), QJsonArray::fromStringList(channels) } };
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<KeptRelease> KeptRelease::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonObject record = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // A missing or non-text field reads as empty, so the checks at the end catch it.
    const auto text = [&record](const char *name) { return record.value(QLatin1String(name)).toString(); };
    // The values follow the order in which the struct declares its fields; reordering those means
    // reordering these.
    KeptRelease kept { text("version"), text("replacesVersion"), text("executable"), text("edSignature"),
        text("length").toLongLong(), QDateTime::fromString(text("feedSignedAt"), Qt::ISODateWithMs),
        QDateTime::fromString(text("feedValidUntil"), Qt::ISODateWithMs),
        record.value(QLatin1String("tree")).toObject(), text("publicKey").toLatin1(),
        QUrl(text("feedAddress"), QUrl::StrictMode), {} };
    // A missing list also leaves no channels, hence the isArray test below: a written empty list
    // is accepted, an absent one is not.
    for (const QJsonValue &channel : record.value(QLatin1String("channels")).toArray())
        kept.channels.append(channel.toString());
    // A record of an older build, without the key and feed it was verified under, is not one.
    if (kept.version.isEmpty() || kept.replacesVersion.isEmpty() || kept.executable.isEmpty()
        || !kept.feedSignedAt.isValid() || !kept.feedValidUntil.isValid() || kept.tree.isEmpty()
        || kept.publicKey.isEmpty() || !kept.feedAddress.isValid() || kept.feedAddress.isRelative()
        || !record.value(QLatin1String("channels")).isArray())
        return std::nullopt;
    return kept;
}
