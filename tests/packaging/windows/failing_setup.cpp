// A setup program that fails as Windows Installer's fatal error does (exit code 1603), having
// written the arguments it was given, one a line as CommandLineToArgvW reads them, into the file
// that FAILING_SETUP_ARGUMENTS names: the test reads back what the waiter passed.
#include <windows.h>

// After windows.h, whose types it uses.
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t path[MAX_PATH];
    if (GetEnvironmentVariableW(L"FAILING_SETUP_ARGUMENTS", path, MAX_PATH) - 1 < MAX_PATH - 1) {
        const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        int count = 0;
        wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
        for (int at = 1; arguments && at < count && file != INVALID_HANDLE_VALUE; ++at) {
            char line[4096];
            const int length
                = WideCharToMultiByte(CP_UTF8, 0, arguments[at], -1, line, sizeof line - 1, nullptr, nullptr);
            if (length > 0) {
                line[length - 1] = '\n';
                DWORD written = 0;
                WriteFile(file, line, DWORD(length), &written, nullptr);
            }
        }
        LocalFree(arguments);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    return 1603; // ERROR_INSTALL_FAILURE
}
