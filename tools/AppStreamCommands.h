#pragma once

#include "Commands.h"

// The commands that describe the releases to software centres: metainfo.
QList<Command> appStreamCommands();
