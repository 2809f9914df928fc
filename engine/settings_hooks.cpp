// Until the settings store exists every key reads as missing.
#include "engine/settings_hooks.h"

EngineSide engineSide = EngineNone;

std::string textSetting(const std::string&) { return std::string(); }

int intSetting(const std::string&) { return 0; }

double floatSetting(const std::string&) { return 0.0; }
