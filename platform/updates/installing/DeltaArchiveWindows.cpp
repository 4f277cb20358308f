#include "DeltaArchive.h"
#include "DeltaFormat.h"
#include "Sha256.h"
#include "UpdateException.h"
#include "WindowsHandles.h"

#include <archive_entry.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>
#include <vector>

// The new version is rebuilt as on Linux (DeltaArchive.cpp): the same plan, the same checks in the
// same order, the same refusals, into the work folder from which it becomes a version folder of
// its own. What differs is reaching the files. Each installed file is opened one name at a time
// from the running version's folder (the one the record names), every folder on the way and the
// file itself without following a reparse point, and a link or junction anywhere is refused; the
// folders are held meanwhile, so that none can be renamed or replaced between its check and the
// next name. Every file is then read and written through its handle. A Windows update holds no
// links, and a name that Windows would read as something else (a device, a stream, another folder)
// is refused. The files written are flushed before the version is put in place (Installer's swap).
using namespace DeltaFormat;

namespace {

// Why Windows would not read `path` (a delta's relative path, '/' between names) as the file it
// names: a separator or stream of its own, a character no name may hold, a name it trims or a
// device's name. Empty when it reads it as written.
QString whyWindowsMisreads(const QString &path)
{
    static const QString forbidden = QStringLiteral("\\:*?\"<>|");
    static const QStringList devices { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
        QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$") };
    const QString why = QCoreApplication::translate(
        "UpdateInstall", "has a name that Windows reads as something else (a device, a stream or another folder)");
    for (const QString &name : path.split(QLatin1Char('/'))) {
        if (name.endsWith(u'.') || name.endsWith(u' '))
            return why;
        for (const QChar c : name) {
            if (c.unicode() < 0x20 || forbidden.contains(c))
                return why;
        }
        const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
        const bool numberedDevice = stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT"))
            && (stem[3].isDigit() || stem[3] == u'\u00B9' || stem[3] == u'\u00B2' || stem[3] == u'\u00B3');
        if (devices.contains(stem) || numberedDevice)
            return why;
    }
    return {};
}

void checkNamesForWindows(const DeltaPlan &plan)
{
    const auto check = [](const QString &path) {
        if (const QString why = whyWindowsMisreads(path); !why.isEmpty())
            unusable(QStringLiteral("%1 %2").arg(path.left(80), why));
    };
    for (const DeltaEntry &entry : plan.entries) {
        check(entry.path);
        if (entry.kind == DeltaEntry::File && entry.source != DeltaEntry::New)
            check(entry.reference);
        if (entry.kind == DeltaEntry::Link)
            unusable(QStringLiteral("%1 %2").arg(entry.path,
                QCoreApplication::translate("UpdateInstall", "is a link, which a Windows update does not hold")));
    }
    for (const auto &[path, sha256] : plan.expected)
        check(path);
}

// What is at `path` itself, opened without following a reparse point, if it is a real folder
// (`folder`) or a real file (else): otherwise an invalid descriptor.
FileDescriptor openReal(const QString &path, DWORD access, bool folder)
{
    FileDescriptor opened = adoptHandle(openWithoutFollowing(path, access));
    BY_HANDLE_FILE_INFORMATION information;
    if (!opened.isValid() || !GetFileInformationByHandle(handleOf(opened), &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || bool(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != folder)
        return {};
    return opened;
}

// The installed file at `relative` inside the folder `installed`, open to read, reached one name
// at a time with each folder on the way held (no rename or removal meanwhile) until the file is
// open: refused where any of them is missing, a link or junction, or not what it should be.
FileDescriptor openInstalledFile(const QString &installed, const QString &relative)
{
    std::vector<FileDescriptor> held;
    QString path = installed;
    held.push_back(openReal(path, FILE_READ_ATTRIBUTES, true));
    const QStringList names = relative.split(QLatin1Char('/'));
    for (qsizetype index = 0; held.back().isValid() && index < names.size(); ++index) {
        path += QLatin1Char('/') + names[index];
        const bool last = index == names.size() - 1;
        FileDescriptor opened = openReal(path, last ? GENERIC_READ : FILE_READ_ATTRIBUTES, !last);
        if (last && opened.isValid())
            return opened;
        held.push_back(std::move(opened));
    }
    unusable(
        QCoreApplication::translate("UpdateInstall", "the installed %1 is missing or not a plain file").arg(relative));
}

// A new file at `target` to write (never through anything already there), or an invalid
// descriptor.
FileDescriptor createFile(const QString &target)
{
    return adoptHandle(openWithoutFollowing(target, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
}

// Reads the open file whole, hashing it and writing it to `copy` where one is given. The SHA-256
// (hex), or empty where it could not be read or written.
QByteArray hashThrough(const FileDescriptor &file, const FileDescriptor *copy = nullptr)
{
    Sha256 hash;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(handleOf(file), buffer.data(), DWORD(buffer.size()), &read, nullptr))
            return {};
        if (read == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), qsizetype(read)));
        for (DWORD done = 0; copy && done < read;) {
            DWORD written = 0;
            if (!WriteFile(handleOf(*copy), buffer.constData() + done, read - done, &written, nullptr) || written == 0)
                return {};
            done += written;
        }
    }
    return hash.result().toHex();
}

// An open file's content mapped to read, for a patch to start from.
class MappedFile
{
public:
    MappedFile(const FileDescriptor &file, const QString &name)
    {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(handleOf(file), &size))
            fail(name);
        m_size = size.QuadPart;
        if (m_size == 0)
            return; // nothing to map: the patch starts from nothing
        m_mapping = CreateFileMappingW(handleOf(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!m_mapping || !(m_view = static_cast<const char *>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0))))
            fail(name);
    }
    ~MappedFile() { close(); }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    QByteArrayView content() const { return m_view ? QByteArrayView(m_view, m_size) : QByteArrayView(); }

private:
    void close()
    {
        if (m_view)
            UnmapViewOfFile(m_view);
        if (m_mapping)
            CloseHandle(m_mapping);
        m_view = nullptr;
        m_mapping = nullptr;
    }
    // A constructor that throws gets no destructor: what it opened is closed here.
    [[noreturn]] void fail(const QString &name)
    {
        const QString why = lastErrorText();
        close();
        unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2").arg(name, why));
    }

    HANDLE m_mapping = nullptr;
    const char *m_view = nullptr;
    qint64 m_size = 0;
};

// An installed file that the new version takes over unchanged, and how that went.
struct Reuse
{
    const DeltaEntry *entry;
    FileDescriptor source;
    QString refusal;
};

} // namespace

void rebuildFromDelta(
    const QString &delta, const QString &installedFolder, const QString &destination, const ExtractionLimits &limits)
{
    const Reader reader = openDelta(delta);
    const DeltaPlan plan = readPlanFrom(reader.get(), limits);
    checkNamesForWindows(plan);
    const QString installed = QDir::cleanPath(QDir(installedFolder).absolutePath());
    const QString built = QDir::cleanPath(QDir(destination).absolutePath());
    if (!openReal(installed, FILE_READ_ATTRIBUTES, true).isValid()
        || !openReal(built, FILE_READ_ATTRIBUTES, true).isValid())
        unusable(
            QCoreApplication::translate("UpdateInstall", "%1 or %2 does not exist").arg(installedFolder, destination));
    // A file reused is checked once, as copied (below); a file patched is checked here, since a
    // patch applied to another file would only show as a wrong result.
    QSet<QString> patched;
    for (const DeltaEntry &entry : plan.entries) {
        if (entry.kind == DeltaEntry::File && entry.source == DeltaEntry::Patch)
            patched.insert(entry.reference);
    }
    for (const auto &[path, sha256] : plan.expected) {
        if (patched.contains(path) && hashThrough(openInstalledFile(installed, path)) != sha256)
            unusable(
                QCoreApplication::translate("UpdateInstall", "the installed %1 is not the one the delta was made from")
                    .arg(path));
    }

    const QDir root(built);
    std::vector<Reuse> reused;
    for (const DeltaEntry &entry : plan.entries) {
        const QString target = root.filePath(entry.path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            unusable(QCoreApplication::translate("UpdateInstall", "the folder of %1 cannot be made").arg(entry.path));
        if (entry.kind == DeltaEntry::Directory) {
            if (!QDir().mkpath(target))
                unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be made").arg(entry.path));
        } else if (entry.kind == DeltaEntry::File && entry.source == DeltaEntry::Reuse) {
            // Refused here, before anything is copied.
            reused.push_back({ &entry, openInstalledFile(installed, entry.reference), {} });
        }
    }
    // Taken over on all the processor's cores; the first refusal in the list's order is reported.
    QtConcurrent::blockingMap(reused, [&root](Reuse &reuse) {
        const FileDescriptor target = createFile(root.filePath(reuse.entry->path));
        const QByteArray sha256 = target.isValid() ? hashThrough(reuse.source, &target) : QByteArray();
        if (sha256.isEmpty())
            reuse.refusal
                = QCoreApplication::translate("UpdateInstall", "%1 could not be taken over from the installed version")
                      .arg(reuse.entry->path);
        else if (sha256 != reuse.entry->sha256)
            reuse.refusal = QCoreApplication::translate(
                "UpdateInstall", "the installed %1 is not the one the delta was made from")
                                .arg(reuse.entry->reference);
        reuse.source.reset();
    });
    for (const Reuse &reuse : reused) {
        if (!reuse.refusal.isEmpty())
            unusable(reuse.refusal);
    }
    // The data that travels, in the list's order.
    for (qsizetype index = 0; index < plan.entries.size(); ++index) {
        const DeltaEntry &entry = plan.entries[index];
        if (entry.kind != DeltaEntry::File || entry.source == DeltaEntry::Reuse)
            continue;
        readToBlob(reader.get(), entry, index);
        const QString target = root.filePath(entry.path);
        FileDescriptor created = createFile(target);
        QFile out;
        if (!created.isValid() || !out.open(created.get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                         .arg(target, created.isValid() ? out.errorString() : lastErrorText()));
        created.release();
        if (entry.source == DeltaEntry::Patch) {
            const FileDescriptor reference = openInstalledFile(installed, entry.reference);
            const MappedFile content(reference, QDir(installed).filePath(entry.reference));
            unpackBlob(reader.get(), entry, out, content.content(), target);
        } else {
            unpackBlob(reader.get(), entry, out, {}, target);
        }
        if (!out.flush())
            unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                         .arg(target, out.errorString()));
    }
    archive_entry *extra = nullptr;
    if (archive_read_next_header(reader.get(), &extra) != ARCHIVE_EOF)
        unusable(QCoreApplication::translate("UpdateInstall", "it holds more than its list says"));
    checkLinksResolveInside(built);
}
