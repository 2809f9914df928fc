// The settings store: defaults, locked accessors, the "key=value" settings files
// and the copies into the set in force and into the globals the settings govern.
#include "engine/settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "chess/game_record.h"
#include "chess/program_directory.h"
#include "chess/text_encoding.h"
#include "chess/text_lines.h"
#include "platform/data_file_check.h"
#include "platform/file_write.h"
#include "search/engine_state.h"

Settings guiSettings;
Settings wbSettings;
Settings activeSettings;

namespace {

// Lines longer than this are read in pieces, each piece a line of its own.
constexpr size_t MaxLineLength = 2047;

struct DefaultSetting {
    const char* key;
    const char* value;
};

constexpr DefaultSetting CommonDefaults[] = {
    {"Resign", "1"},      {"DrawOffers", "1"}, {"LogGames", "1"},     {"BookEnabled", "1"},
    {"BookLearn", "1"},   {"BookPath", "TestBook.obk"},               {"HashMB", "64"},
    {"EvalWhitePOV", "0"}, {"Threads", "1"},   {"SyzygyPath", ""},
};

constexpr DefaultSetting WbDefaults[] = {
    {"DebugLog", "0"},
    {"ContemptMid", "0"},
    {"ContemptEnd", "0"},
};

constexpr DefaultSetting GuiDefaults[] = {
    {"ContemptMid", "12"}, {"ContemptEnd", "4"},   {"Ponder", "0"},       {"MaxDepth", "100"},
    {"Name", "Human"},     {"Minutes", "5"},       {"Seconds", "5"},      {"DisplayInfo", "1"},
    {"DisplayArrows", "1"}, {"ShowLastMove", "1"}, {"AlwaysWait", "0"},   {"AutoFlip", "1"},
    {"EvalWhitePOV", "1"},
};

template <size_t N>
void storeDefaults(Settings& settings, const DefaultSetting (&defaults)[N]) {
    std::lock_guard<std::mutex> lock(settings.mutex);
    for (const DefaultSetting& d : defaults) settings.values[d.key] = d.value;
}

// The entry of the key, added empty when absent; the caller holds the mutex.
std::string& entryOf(Settings& settings, const std::string& key) { return settings.values[key]; }

// A name too long is cut between two characters of its UTF-8.
void copyName(char (&to)[PlayerNameSize], const char* from, size_t length) {
    length = utf8CharactersLength(std::string_view(from, length), PlayerNameChars);
    std::memcpy(to, from, length);
    to[length] = 0;
}

// Integer keys that size engine resources or the game clock, with the bounds
// they are read into.
struct ClampedKey {
    const char* key;
    int32_t (*clamp)(int64_t);
};

constexpr ClampedKey ClampedKeys[] = {
    {"Minutes", [](int64_t m) { return clampClockMinutes(m); }},
    {"Seconds", [](int64_t s) { return clampClockIncrement(s); }},
    {"Threads", [](int64_t n) { return clampThreadCount(n); }},
    {"HashMB", [](int64_t n) { return clampHashMB(n); }},
    {"ContemptMid", [](int64_t n) { return clampContempt(n); }},
    {"ContemptEnd", [](int64_t n) { return clampContempt(n); }},
};

// A value within bounds keeps its text; one outside is replaced by its bound.
std::string clampedValue(const std::string& key, const std::string& value) {
    for (const ClampedKey& c : ClampedKeys) {
        if (key != c.key) continue;
        int32_t read = settingToInt(value);
        int32_t kept = c.clamp(read);
        return kept == read ? value : std::to_string(kept);
    }
    return value;
}

// One line of at most MaxLineLength characters, its line end included as
// "\n" whatever it was in the file; a longer line is read in pieces.
bool readSettingsLine(std::FILE* file, TextReadPlace& place, std::string& line) {
    char piece[MaxLineLength + 1];
    line.assign(piece, readLinePiece(file, place, piece, sizeof piece));
    return !line.empty();
}

// The key is the text before the first "=" once leading "=" are skipped; the
// value is the rest of the line without its line end. A line without "=" is a
// key of its own (line end included) with an empty value; a line of nothing but
// "=" and a blank line hold no key.
bool splitSettingsLine(const std::string& line, std::string& key, std::string& value) {
    size_t start = line.find_first_not_of('=');
    if (start == std::string::npos || line[start] == '\n') return false;
    size_t equals = line.find('=', start);
    value.clear();
    if (equals == std::string::npos) {
        key = line.substr(start);
        return true;
    }
    key = line.substr(start, equals - start);
    size_t from = line.find_first_not_of('\n', equals + 1);
    if (from == std::string::npos) return true;
    size_t end = line.find('\n', from);
    value = line.substr(from, end == std::string::npos ? std::string::npos : end - from);
    return true;
}

std::string programFilePath(const std::string& fileName) {
    std::string dir = programDirectory();
    return dir.empty() ? fileName : dir + "/" + fileName;
}

}  // namespace

Settings::Settings() : name{} {
    for (const DefaultSetting& d : CommonDefaults) values[d.key] = d.value;
}

void setWbDefaults() { storeDefaults(wbSettings, WbDefaults); }

void setGuiDefaults() { storeDefaults(guiSettings, GuiDefaults); }

int32_t settingToInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) break;  // saturates below
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

bool settingToBool(const std::string& text) { return text == "1" || text == "true"; }

bool getBoolSetting(Settings& settings, const std::string& key) { return settingToBool(getSetting(settings, key)); }

std::string getSetting(Settings& settings, const std::string& key) {
    std::lock_guard<std::mutex> lock(settings.mutex);
    return entryOf(settings, key);
}

int32_t getIntSetting(Settings& settings, const std::string& key) { return settingToInt(getSetting(settings, key)); }

bool setBoolSetting(Settings& settings, const std::string& key, bool value) {
    setSetting(settings, key, value ? "1" : "0");
    return value;
}

void setSetting(Settings& settings, const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(settings.mutex);
    entryOf(settings, key) = value;
}

void setIntSetting(Settings& settings, const std::string& key, int32_t value) {
    setSetting(settings, key, std::to_string(value));
}

bool findSetting(const Settings& settings, const std::string& key, std::string& value) {
    std::lock_guard<std::mutex> lock(settings.mutex);
    auto it = settings.values.find(key);
    if (it == settings.values.end()) return false;
    value = it->second;
    return true;
}

SettingsMap settingsSnapshot(const Settings& settings) {
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.values;
}

std::string getPlayerName(const Settings& settings) {
    std::lock_guard<std::mutex> lock(settings.mutex);
    return std::string(settings.name);
}

void setPlayerName(Settings& settings, const std::string& text) {
    std::lock_guard<std::mutex> lock(settings.mutex);
    copyName(settings.name, text.data(), text.size());
}

void loadSettings(Settings& settings, const std::string& fileName) {
    // A settings file that is not a regular file is no settings file: opened
    // as one, a FIFO would hold the start-up for ever.
    platform::DataFileCheck check;
    std::FILE* file = platform::openDataFile(fileName, check);
    if (!file) return;
    SettingsMap read;
    std::string line, key, value;
    TextReadPlace place;
    while (readSettingsLine(file, place, line))
        if (splitSettingsLine(line, key, value)) read[key] = clampedValue(key, value);
    std::fclose(file);
    std::lock_guard<std::mutex> lock(settings.mutex);
    for (auto& [k, v] : read) settings.values[k] = std::move(v);
}

// Through the program's one writer: a failed write (a full disk) leaves the
// old file whole, a settings file that is a link has the file it leads to
// written, and two windows closing at once each write a temporary file of
// their own.
bool saveSettings(const Settings& settings, const std::string& fileName) {
    SettingsMap values = settingsSnapshot(settings);
    platform::FileWrite file(programFilePath(fileName), platform::WriteKind::Replace, platform::WriteContent::Text);
    for (const auto& [key, value] : values) file.print("%s=%s\n", key.c_str(), value.c_str());
    return file.commit();
}

void activateSettings(const Settings& source) {
    if (&source == &activeSettings) return;
    SettingsMap values;
    char name[PlayerNameSize];
    {
        std::lock_guard<std::mutex> lock(source.mutex);
        values = source.values;
        std::memcpy(name, source.name, sizeof name);
    }
    {
        std::lock_guard<std::mutex> lock(activeSettings.mutex);
        activeSettings.values = std::move(values);
        std::memcpy(activeSettings.name, name, sizeof name);
    }
    activeSettings.AlwaysWait = source.AlwaysWait.load();
    activeSettings.DisplayInfo = source.DisplayInfo.load();
    activeSettings.AutoFlip = source.AutoFlip.load();
    activeSettings.EvalWhitePOV = source.EvalWhitePOV.load();
    activeSettings.DisplayArrows = source.DisplayArrows.load();
}

void applyGuiSettings() {
    setPlayerName(guiSettings, getSetting(guiSettings, "Name"));
    guiClock.gameMinutes = float(getIntSetting(guiSettings, "Minutes"));
    guiClock.incrementSeconds = float(getIntSetting(guiSettings, "Seconds"));
    searchLimits.maxDepth = clampSearchDepth(getIntSetting(guiSettings, "MaxDepth"));
    engine.ponderEnabled = getBoolSetting(guiSettings, "Ponder");
    guiSettings.DisplayInfo = getBoolSetting(guiSettings, "DisplayInfo");
    guiSettings.DisplayArrows = getBoolSetting(guiSettings, "DisplayArrows");
    guiSettings.AlwaysWait = getBoolSetting(guiSettings, "AlwaysWait");
    guiSettings.AutoFlip = getBoolSetting(guiSettings, "AutoFlip");
    guiSettings.EvalWhitePOV = getBoolSetting(guiSettings, "EvalWhitePOV");
    wbSettings.EvalWhitePOV = getBoolSetting(wbSettings, "EvalWhitePOV");
}
