#pragma once

#include <QStringView>

// Orders version strings chunk by chunk: runs of digits numerically, runs of letters as
// pre-release markers that come before the plain release, other characters only separate.
//   1.0a1 < 1.0b2 < 1.0rc1 < 1.0 = 1.0.0 < 1.0.1 < 1.1 < 1.10;  a leading "v" is ignored.
// Returns <0, 0 or >0 as a is older than, the same as, or newer than b.
int compareVersions(QStringView a, QStringView b);
