#pragma once

// Restricts where this process loads DLLs from to the program's own folder and System32
// (SetDefaultDllDirectories), so that a DLL planted in the working folder, on PATH or in the
// Windows folder is never loaded in place of one of ours or the system's. Qt loads its plugins
// and QML modules by their full paths, which this leaves working. Windows only; as early in the
// program as it can be.
void restrictDllSearchToProgramAndSystem();
