#pragma once

#include "FileDescriptor.h"

#include <QString>
#include <windows.h>

// Windows handles kept in the FileDescriptor the installing pieces' interfaces hold: a handle is
// adopted as a C runtime descriptor, so closing the descriptor closes the handle (and lets go of
// any lock taken on it).

// The handle adopted; an invalid descriptor for INVALID_HANDLE_VALUE.
FileDescriptor adoptHandle(HANDLE handle);
// The handle behind the descriptor, or INVALID_HANDLE_VALUE.
HANDLE handleOf(const FileDescriptor &descriptor);

// The path as Windows' wide-character calls take it.
inline const wchar_t *widePath(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

// Opens what is at `path` itself, never what a reparse point there (a symbolic link, a junction)
// leads to; a folder too (FILE_FLAG_BACKUP_SEMANTICS). Others may read and write it meanwhile but
// not delete or rename it, so the name keeps naming it while the handle is open.
HANDLE openWithoutFollowing(const QString &path, DWORD access, DWORD disposition = OPEN_EXISTING, DWORD attributes = 0);
// Whether the open file or folder is a reparse point (a link or junction, not followed).
bool isReparsePoint(HANDLE handle);
// The system's words for the last error of this thread.
QString lastErrorText();
