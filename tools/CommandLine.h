#pragma once

#include <QStringList>

// How solvane-release ends: done, the work refused or failed, or the command line not understood.
enum class ExitStatus { Done = 0, Failed = 1, Usage = 2 };

// Runs solvane-release with its command line (the program's name first): the command named
// first, with only its own options and arguments, or the tool's help or version.
ExitStatus runReleaseTool(const QStringList &commandLine);
