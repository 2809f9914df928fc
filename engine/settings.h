// The user settings: a map from key to value text with the player name and five
// display switches, the three instances (graphical mode, protocol modes, the set
// in force), their defaults, typed accessors, the settings files and the rules
// that copy settings into the globals they govern.
//
// The map is written by the window or protocol thread and read by the engine
// thread during a search, so every access goes through the helpers below, which
// take the object's mutex; readers get copies of the texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

using SettingsMap = std::map<std::string, std::string>;

// The player name keeps 63 characters; in UTF-8 each takes up to four bytes,
// and the zero follows them.
constexpr int PlayerNameChars = 63;
constexpr int PlayerNameSize = PlayerNameChars * 4 + 1;

struct Settings {
    SettingsMap values;  // guarded by mutex; iteration is in byte order of the keys
    char name[PlayerNameSize];  // guarded by mutex
    // Copies of the boolean keys of the same names; the map is the authority.
    std::atomic<uint8_t> AlwaysWait{0};
    std::atomic<uint8_t> DisplayInfo{0};
    std::atomic<uint8_t> AutoFlip{0};
    std::atomic<uint8_t> EvalWhitePOV{0};
    std::atomic<uint8_t> DisplayArrows{0};
    mutable std::mutex mutex;

    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
};

extern Settings guiSettings;     // "engineGUI.dft"
extern Settings wbSettings;      // "engineWB.dft"
extern Settings activeSettings;  // the set in force, read by the engine

constexpr const char* GuiSettingsFile = "engineGUI.dft";
constexpr const char* WbSettingsFile = "engineWB.dft";

void setWbDefaults();
void setGuiDefaults();

// Each accessor adds an absent key with an empty value before it reads.
bool getBoolSetting(Settings& settings, const std::string& key);
std::string getSetting(Settings& settings, const std::string& key);
int32_t getIntSetting(Settings& settings, const std::string& key);
bool setBoolSetting(Settings& settings, const std::string& key, bool value);
void setSetting(Settings& settings, const std::string& key, const std::string& value);
void setIntSetting(Settings& settings, const std::string& key, int32_t value);

// A lookup that never inserts, for readers that hold the object as const.
bool findSetting(const Settings& settings, const std::string& key, std::string& value);
SettingsMap settingsSnapshot(const Settings& settings);
std::string getPlayerName(const Settings& settings);
// Cut to 63 characters.
void setPlayerName(Settings& settings, const std::string& text);

// The value conventions of the files: atoi rules for integers (saturating where
// atoi itself would overflow), "1" or "true" for booleans.
int32_t settingToInt(const std::string& text);
bool settingToBool(const std::string& text);

// Reads the file relative to the current directory; a missing file leaves the
// object as it was. Integer keys that the program keeps within bounds are
// clamped as they are read.
void loadSettings(Settings& settings, const std::string& fileName);
// Writes into the program directory; false when the file could not be written.
bool saveSettings(const Settings& settings, const std::string& fileName);
// activeSettings becomes a copy of the source (the map unless the source is
// activeSettings itself, the name and the flags).
void activateSettings(const Settings& source);
void applyGuiSettings();

// ---- bounds of the settings that size engine resources ----

constexpr int32_t MinThreadCount = 1;
constexpr int32_t MaxThreadCount = 256;
// 2^32 buckets of 64 bytes is the largest table the index can address; 0 gives
// the table's smallest size.
constexpr int32_t MaxHashMB = 262144;
// Contempt leans the evaluation a little toward or away from a draw; the
// Preferences offer -64 to 64, and a settings file holds no more, so that no
// contempt can carry a score toward the mate range.
constexpr int32_t MaxContempt = 64;

constexpr int32_t clampThreadCount(int64_t n) {
    return n < MinThreadCount ? MinThreadCount : n > MaxThreadCount ? MaxThreadCount : int32_t(n);
}
constexpr int32_t clampHashMB(int64_t mb) { return mb < 0 ? 0 : mb > MaxHashMB ? MaxHashMB : int32_t(mb); }
constexpr int32_t clampContempt(int64_t c) {
    return c < -MaxContempt ? -MaxContempt : c > MaxContempt ? MaxContempt : int32_t(c);
}
