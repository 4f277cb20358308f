#include "ArchiveExtraction.h"
#include "UpdateException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Any bytes as an update archive: extraction either refuses with UpdateException or leaves a tree in
// which every entry, followed through its links, stays inside the folder; nothing is ever
// written beside it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("update.archive"));
    const QString unpacked = work.filePath(QStringLiteral("unpacked"));
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) < 0)
        std::abort();
    file.close();
    QDir().mkdir(unpacked);
    ExtractionLimits limits;
    limits.maximumBytes = 4 * 1024 * 1024;
    limits.maximumEntries = 1000;
    try {
        extractArchiveSecurely(archive, unpacked, limits);
        const QString inside = QFileInfo(unpacked).canonicalFilePath() + QLatin1Char('/');
        QDirIterator entries(unpacked, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry = entries.nextFileInfo();
            if (!entry.canonicalFilePath().startsWith(inside) && entry.canonicalFilePath() != inside.chopped(1))
                std::abort();
        }
    } catch (const UpdateException &) {
    }
    const QStringList beside = QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (beside != QStringList({ QStringLiteral("unpacked"), QStringLiteral("update.archive") }))
        std::abort();
    return 0;
}
