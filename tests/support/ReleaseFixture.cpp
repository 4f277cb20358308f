/*
 * Builds signed feeds, archives and application folders for tests, with libsodium and libarchive,
 * and runs programs to see what they print. A list of ArchiveEntry is the common form:
 * applicationFolder() makes one, makeTarGz() packs it into bytes and writeFolder() lays it out on
 * disk. SigningKey signs plain bytes, and signFeed() uses it to append one trailer per key to a
 * stamped feed. folderDigest() turns a whole tree into one value, so two trees can be compared.
 */
#include "ReleaseFixture.h"

#include "FeedSignature.h"

#include <archive.h>
#include <archive_entry.h>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sodium.h>
#include <sys/sysmacros.h>
#include <unistd.h>

SigningKey SigningKey::generate()
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure and generate() can be called repeatedly.
    if (sodium_init() < 0)
        qFatal("libsodium did not start");
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // The secret key stays raw because crypto_sign_detached() takes it that way; only the public
    // key becomes base64.
    QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(publicKey, reinterpret_cast<unsigned char *>(secret.data()));
    return { QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64(), secret };
}

QByteArray SigningKey::signBase64(const QByteArray &data) const
{
    unsigned char signature[crypto_sign_BYTES];
    // The length output may be null, since a signature here fills crypto_sign_BYTES. secretKey
    // must already be raw bytes of full length, so a base64 key is decoded first.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(data.constData()),
        static_cast<unsigned long long>(data.size()), reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64();
}

QByteArray makeTarGz(const QList<ArchiveEntry> &entries)
{
    // libarchive writes into this buffer without growing it, so a compressed archive has to fit in
    // 64 MiB.
    QByteArray buffer(64 * 1024 * 1024, '\0');
    size_t used = 0;
    archive *writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, buffer.data(), size_t(buffer.size()), &used);
    for (const ArchiveEntry &item : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.toUtf8().constData());
        archive_entry_set_perm(entry, item.mode);
        switch (item.kind) {
        case ArchiveEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // A tar header precedes the data and records its length, so the size is set before
            // archive_write_header().
            archive_entry_set_size(entry, item.content.size());
            break;
        case ArchiveEntry::Directory:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ArchiveEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.linkTarget.toUtf8().constData());
            break;
        case ArchiveEntry::Hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.linkTarget.toUtf8().constData());
            break;
        case ArchiveEntry::CharacterDevice:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        }
        archive_write_header(writer, entry);
        if (item.kind == ArchiveEntry::File && !item.content.isEmpty())
            archive_write_data(writer, item.content.constData(), size_t(item.content.size()));
        archive_entry_free(entry);
    }
    // Closing flushes the gzip stream and the archive's end, so `used` is final only now and the
    // truncation must follow.
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.truncate(qsizetype(used));
    return buffer;
}

QList<ArchiveEntry> applicationFolder(const QString &version)
{
    // The version goes into the JSON unescaped, so it must not hold quotes or backslashes.
    const QByteArray manifest
        = QStringLiteral(R"({"name": "solvane-demo", "version": "%1", "executable": "solvane-demo",
 "files": ["solvane-demo", "solvane-manifest.json", "share/applications/solvane-demo.desktop"]})")
              .arg(version)
              .toUtf8();
    return {
        { QStringLiteral("solvane-manifest.json"), manifest },
        // Says its version; writes down its arguments where SOLVANE_ARGUMENTS_FILE says.
        { QStringLiteral("solvane-demo"),
            "#!/bin/sh\n[ -z \"$SOLVANE_ARGUMENTS_FILE\" ] || printf '%s\\n' \"$@\" > "
            "\"$SOLVANE_ARGUMENTS_FILE\"\necho "
            "solvane-demo "
                + version.toUtf8() + "\n",
            ArchiveEntry::File, {}, 0755 },
        { QStringLiteral("share"), {}, ArchiveEntry::Directory, {}, 0755 },
        { QStringLiteral("share/applications"), {}, ArchiveEntry::Directory, {}, 0755 },
        { QStringLiteral("share/applications/solvane-demo.desktop"), "[Desktop Entry]\nName=Solvane Demo\n" },
    };
}

void writeFolder(const QString &folder, const QList<ArchiveEntry> &entries)
{
    QDir().mkpath(folder);
    for (const ArchiveEntry &entry : entries) {
        const QString path = QDir(folder).filePath(entry.path);
        if (entry.kind == ArchiveEntry::Directory) {
            QDir().mkpath(path);
            continue;
        }
        // Parents are made here too, so a list need not name its directories first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(entry.content) != entry.content.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        // Only the owner's execute bit decides: 0755 & 0100 is set and gives 0x7755 (rwxr-xr-x),
        // while 0644 gives 0x6644 (rw-r--r--). A mode of 0600 would also end up as 0x6644.
        file.setPermissions(QFile::Permissions(entry.mode & 0100 ? 0x7755 : 0x6644));
    }
}

QByteArray folderDigest(const QString &folder)
{
    QStringList lines;
    // Hidden and System bring in dot files and dangling links; links to folders are listed but not
    // entered.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString line = QDir(folder).relativeFilePath(info.filePath()) + QLatin1Char(' ')
            + QString::number(int(info.permissions()), 16);
        // Links are tested first because isFile() follows a link to its target.
        if (info.isSymLink()) {
            // The target as written (symLinkTarget() would make it absolute, and so folder-specific).
            char target[4096];
            // readlink() adds no terminating zero, so the length is passed on; a failure gives an
            // empty target.
            const ssize_t length = ::readlink(QFile::encodeName(info.filePath()).constData(), target, sizeof target);
            line += QStringLiteral(" link ") + QString::fromLocal8Bit(target, length > 0 ? length : 0);
        } else if (info.isFile()) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            line += QStringLiteral(" file ")
                + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        } else {
            line += QStringLiteral(" dir");
        }
        lines.append(line);
    }
    // QDirIterator promises no order, so the lines are sorted to give equal trees equal digests.
    lines.sort();
    return QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString runProgram(const QString &path)
{
    QProcess program;
    program.start(path, {});
    if (!program.waitForFinished(10000) || program.exitCode() != 0)
        return {};
    return QString::fromUtf8(program.readAllStandardOutput()).trimmed();
}

QByteArray signFeed(
    QByteArray feed, const QList<SigningKey> &keys, const QDateTime &signedAt, const QDateTime &validUntil)
{
    // The stamps go in before signing, so the signatures cover them.
    feed.replace("<channel>",
        "<channel><upd:signedAt>" + signedAt.toUTC().toString(Qt::ISODateWithMs).toLatin1()
            + "</upd:signedAt><upd:validUntil>" + validUntil.toUTC().toString(Qt::ISODateWithMs).toLatin1()
            + "</upd:validUntil>");
    QByteArray document = feed;
    // Each key signs `feed`, not the growing `document`, so no signature depends on another's
    // trailer or on the order of the keys.
    for (const SigningKey &key : keys)
        document += feedSignatureTrailer(key.signBase64(feedSignedMessage(feed)));
    return document;
}

ProgramRun runToEnd(
    const QString &program, const QStringList &arguments, int milliseconds, const QProcessEnvironment &environment)
{
    QProcess process;
    // Left unset, the child inherits this process's environment.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // This is also false when the program cannot be started, so that gives -1 as well. On a
    // timeout the QProcess destructor kills the child.
    if (!process.waitForFinished(milliseconds))
        return { -1, QStringLiteral("did not finish"), {} };
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardError()),
        QString::fromUtf8(process.readAllStandardOutput()) };
}
