#pragma once

#include <QByteArray>
#include <QString>

// The files the publisher names, read whole but never past the most the reader of each takes
// (the client's bound where installations read it too): a regular file only, reached without
// waiting (openFileToRead), so nothing planted at a path can hold the tool or fill its memory.

// The file at `path`, refused where it holds more than `largest` bytes, `what` saying what it is
// ("a feed"). Throws UpdateException naming it.
QByteArray readFileAtMost(const QString &path, qint64 largest, const QString &what);

// The same for a file already open at `descriptor`, read from where it stands.
QByteArray readOpenFileAtMost(int descriptor, const QString &path, qint64 largest, const QString &what);

// A size as the messages say it: "4 MiB", "64 KiB", "100 bytes".
QString sizeForPeople(qint64 bytes);
