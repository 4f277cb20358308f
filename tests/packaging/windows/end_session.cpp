// Ends the session for one program, as Windows does at a log-off: WM_QUERYENDSESSION to each of
// its top-level windows, then WM_ENDSESSION, each answered before the next is sent, then the
// process ends at once (TerminateProcess), whatever it still meant to do. Wine's wineboot
// --end-session lets the program run on after WM_ENDSESSION; this does not.
//   end_session PROGRAM_NAME   (exit 0 once ended; 1 when no such process has a window)
#include <cstdio>
#include <windows.h>
// After windows.h, which it builds on.
// clang-format off
#include <tlhelp32.h>
// clang-format on

struct Windows
{
    DWORD process;
    HWND found[256];
    int count;
};

namespace {

BOOL CALLBACK collect(HWND window, LPARAM context)
{
    auto *windows = reinterpret_cast<Windows *>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == windows->process && windows->count < 256)
        windows->found[windows->count++] = window;
    return TRUE;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    wchar_t name[MAX_PATH];
    if (!MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, name, MAX_PATH))
        return 2;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    Windows windows {};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, name) != 0)
            continue;
        windows.process = entry.th32ProcessID;
        windows.count = 0;
        EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
        if (windows.count > 0)
            break;
    }
    CloseHandle(snapshot);
    if (windows.count == 0) {
        std::fprintf(stderr, "no process of that name has a window\n");
        return 1;
    }
    const LPARAM logOff = ENDSESSION_LOGOFF;
    DWORD_PTR answer = 0;
    int willing = 0;
    for (int at = 0; at < windows.count; ++at) {
        if (SendMessageTimeoutW(windows.found[at], WM_QUERYENDSESSION, 0, logOff, SMTO_NORMAL, 60000, &answer)
            && answer)
            ++willing;
    }
    for (int at = 0; at < windows.count; ++at)
        SendMessageTimeoutW(windows.found[at], WM_ENDSESSION, TRUE, logOff, SMTO_NORMAL, 60000, &answer);
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, windows.process);
    const BOOL ended = process && TerminateProcess(process, 0) && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    std::printf("%d windows asked, %d willing to end; the process %s ended right after WM_ENDSESSION\n", windows.count,
        willing, ended ? "was" : "was not");
    return ended ? 0 : 1;
}
