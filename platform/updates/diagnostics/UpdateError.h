#pragma once

#include <SolvaneUpdates/UpdateError.h>

using Solvane::UpdateError;
