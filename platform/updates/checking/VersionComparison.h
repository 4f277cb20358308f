#pragma once

#include <QStringView>

// Orders version strings chunk by chunk: runs of digits numerically, runs of letters as
// pre-release markers that come before the plain release, other characters only separate.
//   1.0a1 < 1.0b2 < 1.0rc1 < 1.0 = 1.0.0 < 1.0.1 < 1.1 < 1.10;  a leading "v" is ignored.
// Returns <0, 0 or >0 as a is older than, the same as, or newer than b.
int compareVersions(QStringView a, QStringView b);

// Whether a release's version has one of the forms this application publishes, builds and
// installs, each with one meaning and one spelling: numbers without leading zeros separated by
// dots, optionally followed by a pre-release marker with its number (a1, b2, rc1), which orders
// before the release itself: 1.2, 1.2.3, 1.2.3.4, 1.2.3rc1 < 1.2.3. Nothing else ("1.2.3a", where
// a letter could mean a later patch; "v1.2"; "1.02"; "1.2-beta") is a release version. At most 64
// characters. The build setting SOLVANE_VERSION and the publisher's tool apply the same rule.
bool isReleaseVersion(QStringView version);
