/*
 * Prepares one installed folder at start-up, then writes each input to a file in a fresh working
 * folder and rebuilds from it. LLVMFuzzerInitialize has to run first, as it fills the two globals
 * that each run reads. A broken rule ends in std::abort, which the fuzzer reports as a crash, and
 * the last two checks also run after a refusal.
 */
#include "DeltaArchive.h"
#include "UpdateException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Any bytes as a delta, rebuilt onto a small installed folder: the rebuild either refuses with
// UpdateException or leaves a tree whose every entry resolves inside it; the installed folder is
// never changed and nothing is written beside the new one.
namespace {
QTemporaryDir *installed = nullptr;
QByteArray installedDigest;

// Joins paths and contents rather than hashing them; a folder cannot be opened as a file, so it
// adds only its path.
QByteArray digest(const QString &folder)
{
    QByteArray all;
    QDirIterator entries(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        QFile file(entry.filePath());
        all += entry.filePath().toUtf8() + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return all;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    installed = new QTemporaryDir;
    // QFile::open does not create missing parent folders, so share has to exist before notes.txt
    // is written.
    QDir().mkpath(installed->filePath(QStringLiteral("share")));
    for (const char *name : { "solvane-demo", "solvane-manifest.json", "share/notes.txt" }) {
        QFile file(installed->filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("content of ") + name);
    }
    installedDigest = digest(installed->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QTemporaryDir work;
    const QString delta = work.filePath(QStringLiteral("update.delta"));
    const QString rebuilt = work.filePath(QStringLiteral("rebuilt"));
    QFile file(delta);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) < 0)
        std::abort();
    // Flushes the buffered bytes, since the rebuild opens the delta by its path.
    file.close();
    QDir().mkdir(rebuilt);
    ExtractionLimits limits;
    // Bounds each run to 4 MiB and 1000 entries, so that a small input cannot expand without
    // limit.
    limits.maximumBytes = 4 * 1024 * 1024;
    limits.maximumEntries = 1000;
    try {
        rebuildFromDelta(delta, installed->path(), rebuilt, limits);
        // The trailing slash keeps a sibling such as "rebuilt2" from passing as inside; chopped(1)
        // removes it again to admit a link to the folder itself.
        const QString inside = QFileInfo(rebuilt).canonicalFilePath() + QLatin1Char('/');
        QDirIterator entries(rebuilt, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString resolved = entries.nextFileInfo().canonicalFilePath();
            if (!resolved.startsWith(inside) && resolved != inside.chopped(1))
                std::abort();
        }
    } catch (const UpdateException &) {
    }
    if (digest(installed->path()) != installedDigest)
        std::abort();
    // entryList sorts by name by default, so the expected names stand in alphabetical order.
    if (QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        != QStringList({ QStringLiteral("rebuilt"), QStringLiteral("update.delta") }))
        std::abort();
    return 0;
}
