// Read access to the settings in force for code that only needs a value text:
// lookups that never add a key, a missing key reading as empty or 0.
#include "engine/active_setting_values.h"

#include <cmath>
#include <cstdlib>

#include "engine/settings.h"
#include "engine/startup.h"
#include "search/engine_state.h"

std::string textSetting(const std::string& key) {
    std::string value;
    findSetting(activeSettings, key, value);
    return value;
}

int intSetting(const std::string& key) { return settingToInt(textSetting(key)); }

// Clock settings are turned into whole seconds by their readers; values beyond
// any clock, and texts such as "nan", would make that conversion undefined.
double floatSetting(const std::string& key) {
    constexpr double Limit = 1.0e7;
    double value = std::strtod(textSetting(key).c_str(), nullptr);
    if (!std::isfinite(value)) return 0.0;
    return value > Limit ? Limit : value < -Limit ? -Limit : value;
}

namespace {

// The player's name is the one the interface gave ("name"); a settings file's
// "Name" stands in until it does.
std::string playerNameInForce() {
    std::string name = getPlayerName(activeSettings);
    return name.empty() ? textSetting("Name") : name;
}

}  // namespace

PgnGameTags pgnTagsInForce(EngineSide enginePlayed) {
    auto playerName = [](bool playedByEngine) { return playedByEngine ? std::string(engineName) : playerNameInForce(); };
    PgnGameTags tags;
    tags.white = playerName(enginePlayed == EngineWhite || enginePlayed == EngineBoth);
    tags.black = playerName(enginePlayed == EngineBlack || enginePlayed == EngineBoth);
    tags.baseSeconds = wholeSecondsOfMinutes(floatSetting("Minutes"));
    tags.incrementSeconds = floatSetting("Seconds");
    return tags;
}

PgnGameTags pgnTagsInForce() { return pgnTagsInForce(engineSide); }
