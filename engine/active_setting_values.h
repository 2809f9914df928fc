// Read access to the settings in force for code outside engine control (the PGN
// writer): lookups that never add a key.
#pragma once

#include <string>

#include "engine/engine_state.h"  // EngineSide and engineSide

// Value texts of the settings in force; a missing key reads as empty or 0.
std::string textSetting(const std::string& key);
int intSetting(const std::string& key);
double floatSetting(const std::string& key);
