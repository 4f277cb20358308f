// Runs an update's installer (msiexec with an MSI, or a setup program) once the application has
// quit, and starts the application again through its launcher. The application starts it, having
// verified the installer, with two handles it inherits: the application's own process, which it
// waits for, and the installer file, opened so that no one may write, rename or delete it, which it
// holds until the installer has run. Its exit code is written for the application's next start,
// which tells the person what came of it.
//
//   solvane-installer-waiter.exe PROCESS-HANDLE FILE-HANDLE EXIT-RECORD LAUNCHER PROGRAM [ARGUMENT...]
//
// An empty LAUNCHER starts nothing afterwards: the person quit ("Install on Quit"), and the next
// start runs what the installer left.
//
// Plain Win32 and statically linked, like the launcher, and run from the install's work folder:
// nothing of a version folder, which the installer may replace, is in use while it runs. Its
// manifest asks for asInvoker, so that Windows' installer detection (which elevates programs whose
// names speak of installing) leaves it as the user started it.
#include <windows.h>

// After windows.h, whose types it uses.
#include <shellapi.h>

namespace {

constexpr int kDone = 0;
constexpr int kMisused = 2;
constexpr DWORD kNotStarted = 0xFFFFFFFF; // recorded when the installer could not be started
constexpr int kLongestCommandLine = 32767;

HANDLE handleFrom(const wchar_t *text)
{
    unsigned long long value = 0;
    if (*text == 0)
        return nullptr;
    for (const wchar_t *at = text; *at; ++at) {
        if (*at < L'0' || *at > L'9' || value > (1ull << 40))
            return nullptr;
        value = value * 10 + unsigned(*at - L'0');
    }
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
}

// A command line that CommandLineToArgvW and the C runtime read back as these very arguments:
// each quoted, its quotes and the backslashes before them escaped.
struct CommandLine
{
    wchar_t text[kLongestCommandLine] = {};
    int length = 0;
    bool tooLong = false;

    void put(wchar_t c)
    {
        if (length + 1 >= kLongestCommandLine) {
            tooLong = true;
            return;
        }
        text[length++] = c;
        text[length] = 0;
    }
    void add(const wchar_t *argument)
    {
        if (length > 0)
            put(L' ');
        put(L'"');
        int backslashes = 0;
        for (const wchar_t *at = argument; *at; ++at) {
            if (*at == L'\\') {
                ++backslashes;
                continue;
            }
            const int repeat = *at == L'"' ? backslashes * 2 + 1 : backslashes;
            for (int i = 0; i < repeat; ++i)
                put(L'\\');
            backslashes = 0;
            put(*at);
        }
        for (int i = 0; i < backslashes * 2; ++i)
            put(L'\\');
        put(L'"');
    }
};

DWORD run(const wchar_t *program, wchar_t *commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return kNotStarted;
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = kNotStarted;
    if (!GetExitCodeProcess(started.hProcess, &code))
        code = kNotStarted;
    CloseHandle(started.hProcess);
    return code;
}

// The code as decimal digits and a line end, flushed: the next start reads it.
void record(const wchar_t *path, DWORD code)
{
    char digits[16];
    int length = 0;
    char reversed[16];
    int count = 0;
    do {
        reversed[count++] = char('0' + code % 10);
        code /= 10;
    } while (code != 0);
    while (count > 0)
        digits[length++] = reversed[--count];
    digits[length++] = '\n';
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, digits, DWORD(length), &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 6)
        return kMisused;
    const HANDLE application = handleFrom(arguments[1]);
    const HANDLE installerFile = handleFrom(arguments[2]);
    const wchar_t *exitRecord = arguments[3];
    const wchar_t *launcher = arguments[4];
    const wchar_t *program = arguments[5];
    if (!application || !installerFile)
        return kMisused;

    // The installer replaces files of the running version: it runs once the application has ended.
    WaitForSingleObject(application, INFINITE);
    CloseHandle(application);

    CommandLine installer;
    for (int at = 5; at < count; ++at)
        installer.add(arguments[at]);
    const DWORD code = installer.tooLong ? kNotStarted : run(program, installer.text);
    record(exitRecord, code);
    CloseHandle(installerFile);

    if (*launcher == 0) {
        LocalFree(arguments);
        return kDone;
    }
    // The application again, whatever came of it: the new version, or the one before with the news.
    CommandLine relaunch;
    relaunch.add(launcher);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (CreateProcessW(launcher, relaunch.text, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    LocalFree(arguments);
    return kDone;
}
