// The side the engine plays and read access to the user settings, for code that
// needs them before the engine object and the settings store are in place.
#pragma once

#include <string>

#include "engine/engine_state.h"  // EngineSide and engineSide

// Value texts of the settings in force; a missing key reads as empty or 0.
std::string textSetting(const std::string& key);
int intSetting(const std::string& key);
double floatSetting(const std::string& key);
