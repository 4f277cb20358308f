#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What was fixed when this program was built (the CMake cache variables of the same names). They
// live in one generated translation unit per program, so that two builds differing only in these
// (the demo's version N and N+1, a key added later) share every other object file.
namespace BuildSettings {

// SOLVANE_VERSION: the version this program reports and compares updates against.
QString version();
// SOLVANE_UPDATE_SERVER: scheme, host and port of the update server.
QString updateServer();
// SOLVANE_UPDATE_PUBLIC_KEY: the base64 Ed25519 key updates must be signed with; empty when the
// build installs no updates.
QByteArray updatePublicKey();
// SOLVANE_UPDATE_KEY_LIST: the publisher's key list this build trusts, in place of the one key;
// empty when there is none.
QByteArray updateKeyList();
// SOLVANE_UPDATE_CHANNELS: the update channels followed besides the default one.
QStringList updateChannels();

} // namespace BuildSettings
