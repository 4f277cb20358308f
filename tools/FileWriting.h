#pragma once

#include "FileReplacement.h"

#include <QByteArrayView>
#include <QString>

class QFileDevice;

// The tool writes every file whole or not at all as the library does, through FileReplacement:
// a new file beside the target, flushed to disk and renamed over it in one step. These are the
// files a web server serves (the apt repository's, its keyring), readable by all (0644) whatever
// the umask, since the server runs as another user. Each throws UpdateException naming the file.

// `bytes` at `path`.
void writeServedFile(const QString &path, QByteArrayView bytes);

// A copy of the file at `source` at `target`.
void copyToServedFile(const QString &source, const QString &target);

// Copies what remains of `input` (named `source` in errors) into `output`, uncommitted.
void copyRemaining(QFileDevice &input, const QString &source, FileReplacement &output);

// Moves the file at `from` to `to` in one step, in the same file system.
void moveInOneStep(const QString &from, const QString &to);
