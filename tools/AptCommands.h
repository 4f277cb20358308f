#pragma once

#include "Commands.h"

// The apt repository commands of solvane-release (apt keygen, keyring, publish, refresh): the
// signed repository that installations from the .deb update from.
QList<Command> aptCommands();
