#pragma once

#include <QString>

// Swaps two folders in one atomic step: afterwards each path names what the other did, and no
// moment exists in which either path is missing. Throws UpdateError where the system cannot.
void exchangeFolders(const QString &first, const QString &second);
