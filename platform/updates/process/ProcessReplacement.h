#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The arguments this process was started with, after the program's name, byte for byte: with the
// options that Qt took out of argv for itself, and arguments that are not valid UTF-8 as they were.
QList<QByteArray> originalArguments();

// Replaces this process with `executable`, given this one's original arguments: for a start that
// has just installed a new version, before anything of the old one has shown. A termination
// signal noted meanwhile ends this process instead. Where the system cannot replace a process,
// the new program is started beside it and this one ends. Never returns.
[[noreturn]] void replaceProcessWith(const QString &executable);

// Starts `executable` beside this process, in its own folder and a session of its own, with this
// process's original arguments. False when it could not be started.
bool startProgramWithOriginalArguments(const QString &executable);
