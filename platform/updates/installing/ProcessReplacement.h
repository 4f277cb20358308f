#pragma once

#include <QString>

// Replaces this process with `executable`, given this one's arguments: for a start that has just
// installed a new version, before anything of the old one has shown. Where the system cannot
// replace a process, the new program is started beside it and this one ends. Never returns.
[[noreturn]] void replaceProcessWith(const QString &executable);
