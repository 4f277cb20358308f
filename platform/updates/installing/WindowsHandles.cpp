/*
 * Opens files and folders as Windows handles, keeps them as C runtime descriptors and borrows the
 * handle back for system calls.
 */
#include "WindowsHandles.h"

#include <fcntl.h>
#include <io.h>
#include <QDir>

FileDescriptor adoptHandle(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const int descriptor = _open_osfhandle(intptr_t(handle), _O_BINARY);
    // The handle is taken over even on failure, so the caller must not close it.
    if (descriptor < 0)
        CloseHandle(handle);
    return FileDescriptor(descriptor);
}

HANDLE handleOf(const FileDescriptor &descriptor)
{
    return descriptor.isValid() ? HANDLE(_get_osfhandle(descriptor.get())) : INVALID_HANDLE_VALUE;
}

HANDLE openWithoutFollowing(const QString &path, DWORD access, DWORD disposition, DWORD attributes)
{
    return CreateFileW(widePath(QDir::toNativeSeparators(path)), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        disposition, attributes | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool isReparsePoint(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information;
    // A failed query counts as a reparse point, so callers refuse what they cannot check.
    return !GetFileInformationByHandle(handle, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

QString lastErrorText()
{
    // Call before any clean-up, which may replace the error.
    return qt_error_string(int(GetLastError()));
}
