#pragma once

#include <optional>
#include <QString>
#include <QStringView>

// Orders system versions (kernel releases such as 6.1.0-13-amd64, against an item's system
// bounds) chunk by chunk: runs of digits numerically, runs of letters as markers that come
// before the plain version, other characters only separate.
//   1.0a1 < 1.0b2 < 1.0rc1 < 1.0 = 1.0.0 < 1.0.1 < 1.1 < 1.10;  a leading "v" is ignored.
// Returns <0, 0 or >0 as a is older than, the same as, or newer than b. Feed and release
// versions are ordered by compareReleaseVersions, which reads a hyphen as a pre-release.
int compareVersions(QStringView a, QStringView b);

// The order of feed and release versions: of the items a feed lists, of the running version
// against them, and of the installed version against the one being installed. A version is
//
//   [v] numbers [ a|b|rc number  or  -pre-release ] [+build]
//
// - numbers: decimal numbers without leading zeros, separated by dots (1234, 1.2.3). They
//   compare numerically, part by part; a missing part reads as 0, so 1.0 = 1.0.0.
// - pre-release: dot-separated identifiers of letters, digits and hyphens after the first hyphen
//   (2.4-beta.2, 2.4-fba3a7f), or a, b or rc with a number directly after the numbers, read as
//   two identifiers (1.0rc1 as 1.0-rc.1; 1.0RC1 alike).
//   A version with a pre-release comes before the same numbers without one: 2.4-beta.2 < 2.4.
//   Pre-releases compare identifier by identifier: numeric ones numerically, a numeric one
//   before an alphanumeric one, alphanumeric ones in ASCII order ignoring case (RC = rc); where
//   all shared identifiers are equal, the one with fewer comes first (2.4-beta < 2.4-beta.1).
// - build: dot-separated identifiers after a "+", left out of the order: 2.4+20261215 = 2.4.
// - a "v" directly before the first digit is ignored: v2.4 = 2.4.
//
//   1.0a1 < 1.0b2 < 1.0.0rc1 < 1.0rc2 < 1.0-rc.3 < 1.0 = 1.0.0 = 1.0+7 < 1.0.1-beta < 1.0.1
//   < 1.10 < 2.4-beta.2 < 2.4-beta.10 < 2.4-fba3a7f < 2.4 < 1234
//
// Versions of any other form have no place in this order (releaseVersionProblem says why).
// Returns -1, 0 or 1 as a is older than, the same as, or newer than b; nothing when either
// cannot be ordered.
std::optional<int> compareReleaseVersions(QStringView a, QStringView b);

// Why a feed or release version cannot be ordered by compareReleaseVersions, as a phrase for a
// message ("it does not start with a number"); empty when it can. Refused, each for its reason:
// more than 64 characters; characters other than ASCII letters, digits, ".", "-" and "+";
// letters directly after the numbers other than a1, b2, rc3 (1.1.1a could mean a later patch
// as well as a pre-release); leading zeros in a number (1.02, 2.4-beta.01); empty parts (1..2,
// 1.2., 2.4-, 2.4-beta..2, 2.4+); a second pre-release (1.0rc1-beta) or build (2.4+1+2).
QString releaseVersionProblem(QStringView version);

// Whether a release's version has one of the forms this application publishes, builds and
// installs, each with one meaning and one spelling: numbers without leading zeros separated by
// dots, optionally followed by a pre-release marker with its number (a1, b2, rc1), which orders
// before the release itself: 1.2, 1.2.3, 1.2.3.4, 1.2.3rc1 < 1.2.3. Nothing else ("1.2.3a", where
// a letter could mean a later patch; "v1.2"; "1.02"; "1.2-beta") is a release version. At most 64
// characters. The build setting SOLVANE_VERSION and the publisher's tool apply the same rule.
// Every release version can be ordered by compareReleaseVersions.
bool isReleaseVersion(QStringView version);
