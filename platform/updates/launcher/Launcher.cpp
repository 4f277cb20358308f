// The program at the fixed path of an application installed on Windows, which its Start-menu
// shortcut and its MSI name: it starts the version the record beside it names, from that
// version's own folder, and ends. Updates never touch this program or a running version: each
// version is unpacked into a folder of its own beside it, and the record is replaced in one step.
//
//   <application folder>\<name>.exe            this launcher
//   <application folder>\solvane-current       the current version's folder name, one line of UTF-8
//   <application folder>\solvane-previous      the version before it, should the current one not be whole
//   <application folder>\<version>\<name>.exe  the program itself, beside its solvane-manifest.json
//
// Plain Win32 and statically linked, so that it loads nothing from the folders it chooses
// between and starts in a few milliseconds.
#include <windows.h>

namespace {

constexpr int kStarted = 0;
constexpr int kNoWholeVersion = 2;
constexpr int kNotStarted = 3;

constexpr DWORD kLongestPath = 32768;
constexpr int kLongestRecord = 512; // bytes: a folder name and a line end

const wchar_t *const kRecords[] = { L"solvane-current", L"solvane-previous" };
const wchar_t kManifest[] = L"solvane-manifest.json";

class Handle
{
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle() { reset(INVALID_HANDLE_VALUE); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return m_handle; }
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    void reset(HANDLE handle)
    {
        if (isValid())
            CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

// A path built in a fixed buffer; too long a path is an empty one.
struct Path
{
    wchar_t text[kLongestPath] = {};
    DWORD length = 0;

    bool append(const wchar_t *part)
    {
        const DWORD partLength = DWORD(lstrlenW(part));
        if (length + partLength + 1 >= kLongestPath) {
            length = 0;
            text[0] = 0;
            return false;
        }
        lstrcpyW(text + length, part);
        length += partLength;
        return true;
    }
    bool appendChild(const wchar_t *name) { return append(L"\\") && append(name); }
};

// Opens what is at the path itself, never what a reparse point there (a symbolic link, a junction,
// a mount point) leads to. Others may read it meanwhile but not rename, delete or write it, so the
// checked name keeps naming the checked file while the handle is open.
HANDLE openItself(const wchar_t *path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

enum class Kind { File, Folder };

// Whether the open handle is a real file (or folder) of the kind asked for, not a reparse point.
bool isPlain(const Handle &handle, Kind kind)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!handle.isValid() || !GetFileInformationByHandle(handle.get(), &information))
        return false;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return false;
    const bool isFolder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return isFolder == (kind == Kind::Folder);
}

// A version's folder is named by a plain name of the application folder's own children: no path
// separator, drive, stream or wildcard, not "." or "..", and not a hidden name (the work folders
// of installs start with a dot), nor one Windows would silently change (a trailing dot or space).
bool isPlainChildName(const wchar_t *name)
{
    const int length = lstrlenW(name);
    if (length == 0 || length > 200 || name[0] == L'.' || name[length - 1] == L'.' || name[length - 1] == L' ')
        return false;
    for (int at = 0; at < length; ++at) {
        const wchar_t c = name[at];
        if (c < 0x20)
            return false;
        for (const wchar_t *refused = L"<>:\"/\\|?*"; *refused; ++refused) {
            if (c == *refused)
                return false;
        }
    }
    return true;
}

// The folder name a record holds (one line of UTF-8), or false when it holds none.
bool readRecord(const wchar_t *path, wchar_t *name, int capacity)
{
    const Handle record(openItself(path));
    if (!isPlain(record, Kind::File))
        return false;
    char bytes[kLongestRecord + 1];
    DWORD read = 0;
    if (!ReadFile(record.get(), bytes, kLongestRecord + 1, &read, nullptr) || read == 0 || read > kLongestRecord)
        return false;
    DWORD end = read;
    if (end > 0 && bytes[end - 1] == '\n')
        --end;
    if (end > 0 && bytes[end - 1] == '\r')
        --end;
    if (end == 0)
        return false;
    const int written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, int(end), name, capacity - 1);
    if (written <= 0)
        return false;
    name[written] = 0;
    return true;
}

// What stays open while the version is started: its folder, manifest and program, so that none of
// them can be renamed or replaced between the checks and the start.
struct CheckedVersion
{
    Handle folder { INVALID_HANDLE_VALUE };
    Handle manifest { INVALID_HANDLE_VALUE };
    Handle program { INVALID_HANDLE_VALUE };
};

bool checkVersion(
    const Path &root, const wchar_t *recordName, const wchar_t *programName, Path &program, CheckedVersion &held)
{
    Path record = root;
    wchar_t folderName[kLongestRecord];
    if (!record.appendChild(recordName) || !readRecord(record.text, folderName, kLongestRecord)
        || !isPlainChildName(folderName))
        return false;
    Path folder = root;
    Path manifest;
    if (!folder.appendChild(folderName))
        return false;
    manifest = folder;
    program = folder;
    if (!manifest.appendChild(kManifest) || !program.appendChild(programName))
        return false;
    held.folder.reset(openItself(folder.text));
    held.manifest.reset(openItself(manifest.text));
    held.program.reset(openItself(program.text));
    return isPlain(held.folder, Kind::Folder) && isPlain(held.manifest, Kind::File)
        && isPlain(held.program, Kind::File);
}

// The arguments this launcher was given, after its own name, as the command line spells them
// (the rules of CommandLineToArgvW for the first one: quoted, or up to the first blank).
const wchar_t *argumentsAfterProgram(const wchar_t *commandLine)
{
    const wchar_t *at = commandLine;
    if (*at == L'"') {
        ++at;
        while (*at && *at != L'"')
            ++at;
        if (*at == L'"')
            ++at;
    } else {
        while (*at && *at != L' ' && *at != L'\t')
            ++at;
    }
    while (*at == L' ' || *at == L'\t')
        ++at;
    return at;
}

// Says why nothing started: on the error output where there is one (a console, a test's pipe),
// else in a message box.
void tellWhy(const wchar_t *message)
{
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    char bytes[2048];
    const int length = WideCharToMultiByte(CP_UTF8, 0, message, -1, bytes, sizeof bytes - 2, nullptr, nullptr);
    DWORD written = 0;
    if (errors != nullptr && errors != INVALID_HANDLE_VALUE && length > 1) {
        bytes[length - 1] = '\n';
        if (WriteFile(errors, bytes, DWORD(length), &written, nullptr))
            return;
    }
    MessageBoxW(nullptr, message, L"The application could not start", MB_OK | MB_ICONERROR);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // This program loads nothing but the system's own libraries, and those from System32 alone.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    Path root;
    root.length = GetModuleFileNameW(nullptr, root.text, kLongestPath);
    if (root.length == 0 || root.length >= kLongestPath) {
        tellWhy(L"The launcher could not find its own folder.");
        return kNotStarted;
    }
    // Its own name is the program's name in each version's folder.
    DWORD slash = root.length;
    while (slash > 0 && root.text[slash - 1] != L'\\')
        --slash;
    wchar_t programName[MAX_PATH];
    if (slash == 0 || root.length - slash >= MAX_PATH) {
        tellWhy(L"The launcher could not find its own folder.");
        return kNotStarted;
    }
    lstrcpyW(programName, root.text + slash);
    root.text[slash - 1] = 0;
    root.length = slash - 1;

    for (const wchar_t *recordName : kRecords) {
        Path program;
        CheckedVersion held;
        if (!checkVersion(root, recordName, programName, program, held))
            continue;
        const wchar_t *arguments = argumentsAfterProgram(GetCommandLineW());
        Path commandLine;
        if (!commandLine.append(L"\"") || !commandLine.append(program.text) || !commandLine.append(L"\" ")
            || !commandLine.append(arguments)) {
            tellWhy(L"The application could not start: its command line is too long.");
            return kNotStarted;
        }
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started = {};
        if (!CreateProcessW(
                program.text, commandLine.text, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
            tellWhy(L"The application's program could not be started.");
            return kNotStarted;
        }
        // The new program may bring its window to the front, as this launcher could.
        AllowSetForegroundWindow(started.dwProcessId);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        return kStarted;
    }
    tellWhy(L"The application could not start: its folder holds no whole version. Install it again from its "
            L"download page.");
    return kNoWholeVersion;
}
