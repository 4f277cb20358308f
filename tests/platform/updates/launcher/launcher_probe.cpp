// Stands in for an application's program in the launcher's test: writes the path it was started
// from and each argument it got, bracketed, to the file SOLVANE_PROBE_OUTPUT names.
#include <cstdio>
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t output[MAX_PATH];
    if (GetEnvironmentVariableW(L"SOLVANE_PROBE_OUTPUT", output, MAX_PATH) == 0)
        return 1;
    // Written whole under another name, then renamed, so the test never reads half of it.
    wchar_t partial[MAX_PATH + 8];
    swprintf(partial, MAX_PATH + 8, L"%ls.part", output);
    FILE *file = _wfopen(partial, L"w");
    if (!file)
        return 1;
    fwprintf(file, L"%ls|", self);
    for (int at = 1; at < argc; ++at)
        fwprintf(file, L"[%ls]", argv[at]);
    fclose(file);
    return MoveFileExW(partial, output, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
