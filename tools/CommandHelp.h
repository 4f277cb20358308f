#pragma once

#include <QString>

struct Command;

// The texts of solvane-release --help, made from the command table (the man page,
// solvane-release.1, says the same at length).

// All of the tool's help: its commands, one line each, and how to get a command's own help.
QString toolHelp();

// The list of commands, one a line, as usage errors show it.
QString commandList();

// The commands of a group (key-list), one a line, with how to call them.
QString commandGroupHelp(const QString &group);

// A command's own help: its synopsis, what it does, its options and arguments, an example.
QString commandHelp(const Command &command);

// The line that says what the exit status means.
QString exitStatusHelp();
