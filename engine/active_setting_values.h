// Read access to the settings in force for code that only needs a value text:
// lookups that never add a key; and the game file tags that follow from them.
#pragma once

#include <string>

#include "chess/pgn.h"

// Value texts of the settings in force; a missing key reads as empty or 0.
std::string textSetting(const std::string& key);
int intSetting(const std::string& key);
double floatSetting(const std::string& key);

enum EngineSide : int;

// The players' names (the engine's banner on the side or sides it played, the
// player's name on the other) and the time control of the settings in force,
// for the game file; without a side given, the side the engine plays now.
PgnGameTags pgnTagsInForce(EngineSide enginePlayed);
PgnGameTags pgnTagsInForce();
