#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <sys/types.h>

// Real keys, real signatures and real archives for the install tests.
struct SigningKey
{
    QByteArray publicKeyBase64;
    QByteArray secretKey;

    static SigningKey generate();
    QByteArray signBase64(const QByteArray &data) const;
};

struct ArchiveEntry
{
    enum Kind { File, Directory, Symlink, Hardlink, CharacterDevice };
    QString path;
    QByteArray content = {};
    Kind kind = File;
    QString linkTarget = {};
    mode_t mode = 0644;
};

QByteArray makeTarGz(const QList<ArchiveEntry> &entries);

// A feed (its channel opening with "<channel>") as the publisher's tool signs it: stamped with
// when it was signed and until when it is valid, and signed by each key.
QByteArray signFeed(
    QByteArray feed, const QList<SigningKey> &keys, const QDateTime &signedAt, const QDateTime &validUntil);

// The files of an application folder at a version: the manifest, the program (a shell script
// that prints its version) and a desktop entry.
QList<ArchiveEntry> applicationFolder(const QString &version);
void writeFolder(const QString &folder, const QList<ArchiveEntry> &entries);

// A digest of everything under a folder: names, kinds, modes, link targets and contents.
QByteArray folderDigest(const QString &folder);
// What the folder's program prints, or empty when it does not run.
QString runProgram(const QString &path);

// What a run of a program (the publisher's tool, say) printed, and how it ended.
struct ProgramRun
{
    int exitCode;
    QString errors;
    QString output;
};
// Runs `program` with `arguments`, in `environment` where one is given, for at most `milliseconds`:
// exit code -1 and "did not finish" when it runs longer.
ProgramRun runToEnd(const QString &program, const QStringList &arguments, int milliseconds = 20000,
    const QProcessEnvironment &environment = {});
