#include "FileReplacement.h"
#include "UpdateException.h"
#include "WindowsHandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

// On Windows: the folder is opened without following a reparse point and held so that it cannot
// be renamed or removed meanwhile; the new file is made in it with CREATE_NEW (which fails on
// whatever is at the name, a link included, and never follows one), flushed with FlushFileBuffers,
// and moved over the target with MOVEFILE_WRITE_THROUGH, which replaces a link at the name rather
// than writing through it. A folder that is itself a link or junction is refused. The file takes
// the folder's inherited permissions (`mode` is for POSIX systems).
namespace {

QString folderPathOf(HANDLE folder)
{
    wchar_t name[32768];
    const DWORD length = GetFinalPathNameByHandleW(folder, name, DWORD(std::size(name)), 0);
    if (length == 0 || length >= std::size(name))
        return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(name, int(length)));
}

} // namespace

FileReplacement::FileReplacement(const QString &target, int mode, Existing existing)
    : m_target(target)
    , m_name(QFileInfo(target).fileName().toUtf8())
    , m_existing(existing)
{
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        fail(QCoreApplication::translate("UpdateInstall", "it names a folder, not a file"));
    m_folder = adoptHandle(openWithoutFollowing(QFileInfo(target).absolutePath(), FILE_READ_ATTRIBUTES));
    if (!m_folder.isValid())
        fail(lastErrorText());
    create(mode);
}

FileReplacement::FileReplacement(const FileDescriptor &folder, const QString &target, int mode, Existing existing)
    : m_target(target)
    , m_name(QFileInfo(target).fileName().toUtf8())
    , m_existing(existing)
{
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        fail(QCoreApplication::translate("UpdateInstall", "it names a folder, not a file"));
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(
            GetCurrentProcess(), handleOf(folder), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        fail(lastErrorText());
    m_folder = adoptHandle(copy);
    create(mode);
}

void FileReplacement::create(int)
{
    const HANDLE folder = handleOf(m_folder);
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder, &information))
        fail(lastErrorText());
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        fail(QCoreApplication::translate("UpdateInstall", "its folder is a link or junction, which is never followed"));
    // Names are made inside the folder as the system names it, which cannot change while it is held.
    const QString folderPath = folderPathOf(folder);
    if (folderPath.isEmpty())
        fail(lastErrorText());
    for (int attempt = 0; attempt < 16 && !m_file.isValid(); ++attempt) {
        m_newName = m_existing == Existing::Refuse
            ? m_name
            : "." + m_name + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".new";
        m_file = adoptHandle(openWithoutFollowing(folderPath + QLatin1Char('/') + QString::fromUtf8(m_newName),
            GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
        const DWORD error = m_file.isValid() ? ERROR_SUCCESS : GetLastError();
        if (error == ERROR_FILE_EXISTS && m_existing == Existing::Refuse)
            fail(QCoreApplication::translate("UpdateInstall", "something exists there already"));
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS)
            break;
    }
    if (!m_file.isValid())
        fail(lastErrorText());
    m_newName = (folderPath + QLatin1Char('/')).toUtf8() + m_newName;
}

FileReplacement::~FileReplacement()
{
    m_file.reset();
    if (!m_committed && m_folder.isValid() && !m_newName.isEmpty())
        DeleteFileW(widePath(QDir::toNativeSeparators(QString::fromUtf8(m_newName))));
}

void FileReplacement::fail(const QString &why) const
{
    throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(m_target), why));
}

void FileReplacement::write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD slice = DWORD(std::min<qsizetype>(left, qsizetype(1) << 30));
        if (!WriteFile(handleOf(m_file), data, slice, &written, nullptr) || written == 0)
            fail(lastErrorText());
        data += written;
        left -= written;
    }
}

void FileReplacement::commit()
{
    if (!FlushFileBuffers(handleOf(m_file)))
        fail(lastErrorText());
    m_file.reset();
    const QString newPath = QDir::toNativeSeparators(QString::fromUtf8(m_newName));
    const QString target = QDir::toNativeSeparators(
        QString::fromUtf8(m_newName.left(m_newName.lastIndexOf('/') + 1)) + QString::fromUtf8(m_name));
    if (m_existing == Existing::Replace
        && !MoveFileExW(widePath(newPath), widePath(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(lastErrorText());
    m_committed = true;
}
