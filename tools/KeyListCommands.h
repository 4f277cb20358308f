#pragma once

#include "Commands.h"

// The key list commands of solvane-release (key-list new, sign, combine, check): the root keys'
// ceremony, run where those keys are, offline.
QList<Command> keyListCommands();
