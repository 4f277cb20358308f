#pragma once

#include "Hct.h"

#include <map>
#include <string>

namespace material {

// The colour roles of a Material 3 scheme, by their published names (primary, onPrimary, ...).
using ColorScheme = std::map<std::string, Argb>;

// The light scheme that Material 3's tonal-spot variant derives from one seed colour, at
// standard contrast.
ColorScheme lightTonalSpotScheme(Argb seed);

} // namespace material
