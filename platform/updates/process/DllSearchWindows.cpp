/*
 * Sets the process-wide default DLL search path.
 */
#include "DllSearch.h"

#include <windows.h>

void restrictDllSearchToProgramAndSystem()
{
    // Affects only later loads.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
