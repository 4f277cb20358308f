#pragma once

#include <QString>

// What appcast items are filtered by: the operating system's name as feeds spell it, and its
// version (the kernel release on Linux, major.minor.build on Windows).
struct SystemIdentity
{
    QString os;
    QString version;

    static SystemIdentity current();
};
