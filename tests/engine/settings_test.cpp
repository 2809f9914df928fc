// The settings store: defaults, value conventions, the settings files (format,
// key order, Windows line ends, odd lines, clamping, unknown keys), the copy into
// the set in force, the globals it governs, and the read hooks.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chess/program_directory.h"
#include "search/engine_state.h"
#include "engine/settings.h"
#include "engine/active_setting_values.h"
#include "platform/file_write.h"

#ifndef _WIN32
#include "tests/file_size_limit.h"
#endif

namespace {

// Assigns the whole map under the object's mutex. Passing {} empties the object, so a later load
// shows only what the file holds.
void replaceValues(Settings& settings, const SettingsMap& values) {
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.values = values;
}

// The map of a freshly constructed Settings. Using it lets a test wipe the defaults-only keys
// before calling a set*Defaults function.
SettingsMap constructedValues() {
    Settings fresh;
    return settingsSnapshot(fresh);
}

// Keeps the three global objects and the values they govern as they were.
class SettingsTest : public ::testing::Test {
protected:
    // The player names sit outside the maps, so they are saved alongside them.
    void SetUp() override {
        for (int i = 0; i < 3; i++) {
            saved[i] = settingsSnapshot(*globals[i]);
            savedNames[i] = getPlayerName(*globals[i]);
        }
        savedLimits = searchLimits;
        savedPonder = engine.ponderEnabled;
    }
    void TearDown() override {
        for (int i = 0; i < 3; i++) {
            replaceValues(*globals[i], saved[i]);
            setPlayerName(*globals[i], savedNames[i]);
        }
        searchLimits = savedLimits;
        engine.ponderEnabled = savedPonder;
        // Removes every path recorded by programFile, which includes each file written by
        // writeFile. A path recorded twice is simply removed twice.
        for (const std::string& f : files) std::remove(f.c_str());
    }

    // A file in the program directory, removed after the test.
    std::string programFile(const std::string& name) {
        std::string path = programDirectory() + "/" + name;
        files.push_back(path);
        return path;
    }
    std::string writeFile(const std::string& name, const std::string& bytes) {
        std::string path = programFile(name);
        // The file is written in binary, so "\r\n" and the other bytes reach it unchanged; the
        // line-end tests depend on this.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The file is read in binary, so the test sees the exact bytes that saveSettings wrote.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The order of these three pointers matches the indexes of saved and savedNames.
    Settings* globals[3] = {&guiSettings, &wbSettings, &activeSettings};
    SettingsMap saved[3];
    std::string savedNames[3];
    SearchLimits savedLimits{};
    uint32_t savedPonder = 0;
    std::vector<std::string> files;
};

std::optional<std::string> valueOf(const Settings& s, const std::string& key) {
    std::string v;
    // findSetting does not add an absent key, so valueOf tells an absent key (nullopt) from an
    // empty value.
    if (!findSetting(s, key, v)) return std::nullopt;
    return v;
}

TEST_F(SettingsTest, EachObjectStartsWithItsDefaults) {
    replaceValues(wbSettings, constructedValues());
    replaceValues(guiSettings, constructedValues());
    setWbDefaults();
    setGuiDefaults();
    struct Row {
        const char* key;
        const char* wb;  // null: the object has no such key
        const char* gui;
    };
    const Row rows[] = {
        {"Resign", "1", "1"},
        {"DrawOffers", "1", "1"},
        {"LogGames", "1", "1"},
        {"BookEnabled", "1", "1"},
        {"BookLearn", "1", "1"},
        {"BookPath", "TestBook.obk", "TestBook.obk"},
        {"HashMB", "64", "64"},
        {"EvalWhitePOV", "0", "1"},
        {"Threads", "1", "1"},
        {"SyzygyPath", "", ""},
        {"DebugLog", "0", nullptr},
        {"ContemptMid", "0", "12"},
        {"ContemptEnd", "0", "4"},
        {"Ponder", nullptr, "0"},
        {"MaxDepth", nullptr, "100"},
        {"Name", nullptr, "Human"},
        {"Minutes", nullptr, "5"},
        {"Seconds", nullptr, "5"},
        {"DisplayInfo", nullptr, "1"},
        {"DisplayArrows", nullptr, "1"},
        {"ShowLastMove", nullptr, "1"},
        {"AlwaysWait", nullptr, "0"},
        {"AutoFlip", nullptr, "1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(valueOf(wbSettings, r.key), r.wb ? std::optional<std::string>(r.wb) : std::nullopt);
        EXPECT_EQ(valueOf(guiSettings, r.key), r.gui ? std::optional<std::string>(r.gui) : std::nullopt);
    }
    // Each count equals the non-null entries in its column (13 for wb, 22 for gui). So each object
    // holds exactly the keys of the table, and no others.
    EXPECT_EQ(settingsSnapshot(wbSettings).size(), 13u);
    EXPECT_EQ(settingsSnapshot(guiSettings).size(), 22u);
    // A plain construction sets neither the player name nor the flag fields; the defaults
    // functions above do.
    Settings fresh;
    EXPECT_EQ(getPlayerName(fresh), "");
    EXPECT_EQ(fresh.DisplayInfo, 0);
}

TEST(SettingValues, BooleansAndIntegersFollowTheFileConventions) {
    const struct {
        const char* text;
        bool asBool;
        int32_t asInt;
    } cases[] = {
        {"1", true, 1},          {"true", true, 0},    {"TRUE", false, 0},
        {"yes", false, 0},       {"0", false, 0},      {"", false, 0},
        {" 1", false, 1},        {"  42", false, 42},
        {"-7", false, -7},       {"+8", false, 8},     {"12abc", false, 12},
        {"abc", false, 0},       {"- 3", false, 0},    {"99999999999", false, INT32_MAX},
        {"-99999999999", false, INT32_MIN},            {"2147483647", false, INT32_MAX},
        {"-2147483648", false, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(settingToBool(c.text), c.asBool);
        EXPECT_EQ(settingToInt(c.text), c.asInt);
    }
}

TEST(SettingAccessors, ReadingAnAbsentKeyAddsItEmpty) {
    Settings s;
    EXPECT_FALSE(valueOf(s, "Unheard").has_value());
    // getIntSetting and getBoolSetting add an absent key with an empty value, which the valueOf
    // calls on the next lines then find.
    EXPECT_EQ(getIntSetting(s, "Unheard"), 0);
    EXPECT_EQ(valueOf(s, "Unheard"), std::optional<std::string>(""));
    EXPECT_FALSE(getBoolSetting(s, "AlsoUnheard"));
    EXPECT_TRUE(valueOf(s, "AlsoUnheard").has_value());

    // The returned bool is the value just set, and it is stored as "1" or "0".
    EXPECT_TRUE(setBoolSetting(s, "Flag", true));
    EXPECT_EQ(getSetting(s, "Flag"), "1");
    EXPECT_FALSE(setBoolSetting(s, "Flag", false));
    EXPECT_EQ(getSetting(s, "Flag"), "0");
    setIntSetting(s, "Count", -123);
    EXPECT_EQ(getSetting(s, "Count"), "-123");
    EXPECT_EQ(getIntSetting(s, "Count"), -123);
    // Values may hold blanks and '=' and are stored as given.
    setSetting(s, "Path", "a b=c");
    EXPECT_EQ(getSetting(s, "Path"), "a b=c");
}

TEST_F(SettingsTest, SaveWritesKeysInByteOrderAndLoadReadsThemBack) {
    Settings s;
    // s is freshly constructed, so it already holds keys such as BookEnabled=1. The saved file
    // holds those keys next to the ones set here.
    setSetting(s, "AutoFlip", "1");
    setSetting(s, "AlwaysWait", "0");
    setSetting(s, "aLowerCase", "x");
    setSetting(s, "BookPath", "C:/books/a=b.obk");
    setSetting(s, "Empty", "");
    setSetting(s, "UnknownToTheProgram", "kept");
    std::string path = programFile("settings_roundtrip_test.dft");
    ASSERT_TRUE(saveSettings(s, "settings_roundtrip_test.dft"));

    std::string text = readFile(path);
    // Byte order: upper case before lower case, "AlwaysWait" before "AutoFlip".
    EXPECT_EQ(text.rfind("AlwaysWait=0\nAutoFlip=1\nBookEnabled=1\n", 0), 0u) << text;
    EXPECT_NE(text.find("Empty=\n"), std::string::npos);
    EXPECT_NE(text.find("BookPath=C:/books/a=b.obk\n"), std::string::npos);
    // 13 is the length of "aLowerCase=x\n". The key is last because 'a' sorts after every
    // upper-case letter.
    EXPECT_EQ(text.substr(text.size() - 13), "aLowerCase=x\n");

    Settings back;
    replaceValues(back, {});
    loadSettings(back, path);
    // back was emptied first, so equality shows that the file alone rebuilds the whole map,
    // including the '=' inside the BookPath value.
    EXPECT_EQ(settingsSnapshot(back), settingsSnapshot(s));
}

#ifndef _WIN32
// A save that cannot be written (here a file size limit fills the disk) fails
// and keeps the old file whole; the next save that can write replaces it.
TEST_F(SettingsTest, FailedSaveKeepsTheOldFile) {
    const std::string name = "settings_full_disk_test.dft";
    std::string path = writeFile(name, "HashMB=128\nName=Old\n");
    Settings s;
    // About 10000 bytes, well over the 1000-byte limit set below.
    setSetting(s, "Name", "New " + std::string(10000, 'x'));
    {
        // The limit is lifted when this block ends, before the second save.
        FileSizeLimit fullDisk(1000);
        EXPECT_FALSE(saveSettings(s, name));
    }
    EXPECT_EQ(readFile(path), "HashMB=128\nName=Old\n");
    EXPECT_FALSE(std::filesystem::exists(platform::temporaryFileName(path))) << "the temporary file is removed";

    setSetting(s, "Name", "New");
    ASSERT_TRUE(saveSettings(s, name));
    Settings back;
    replaceValues(back, {});
    loadSettings(back, path);
    EXPECT_EQ(valueOf(back, "Name"), "New");
}
#endif

TEST_F(SettingsTest, FileLinesSplitAtTheFirstEquals) {
    const struct {
        const char* line;
        const char* key;  // null: the line holds no entry
        const char* value;
    } cases[] = {
        {"BookPath=C:/books/a=b.obk\n", "BookPath", "C:/books/a=b.obk"},
        {"Name=\n", "Name", ""},
        {"==Lead=x\n", "Lead", "x"},
        {"Key==x\n", "Key", "=x"},
        {"NoEquals\n", "NoEquals\n", ""},
        {"====\n", nullptr, nullptr},
        {"\n", nullptr, nullptr},
        {"=\r\n", nullptr, nullptr},
        {"Spaces = kept \n", "Spaces ", " kept "},
        {"Last=no line end", "Last", "no line end"},
        {"Windows=crlf\r\n", "Windows", "crlf"},
        // A byte-order mark before the first key is no part of it.
        {"\xEF\xBB\xBFMarked=1\n", "Marked", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string path = writeFile("settings_line_test.dft", c.line);
        Settings s;
        // Emptied so the snapshot holds only what the single line gives.
        replaceValues(s, {});
        loadSettings(s, path);
        SettingsMap expected;
        if (c.key) expected[c.key] = c.value;
        EXPECT_EQ(settingsSnapshot(s), expected);
    }
}

TEST_F(SettingsTest, WindowsLineEndsReadLikeUnixOnes) {
    std::string unix = "Resign=0\nBookPath=books/main.obk\nName=\nThreads=4\nOdd\n";
    // The "Odd" line has no '='. Both files must give it the same key, so the CR of "Odd\r\n" is
    // dropped before the key is taken.
    std::string windows = "Resign=0\r\nBookPath=books/main.obk\r\nName=\r\nThreads=4\r\nOdd\r\n";
    // Neither object is emptied, so both also hold the construction defaults. They start alike,
    // which keeps the comparison fair.
    Settings a, b;
    loadSettings(a, writeFile("settings_unix_test.dft", unix));
    loadSettings(b, writeFile("settings_windows_test.dft", windows));
    EXPECT_EQ(settingsSnapshot(a), settingsSnapshot(b));
    EXPECT_EQ(getSetting(b, "BookPath"), "books/main.obk");
    EXPECT_EQ(getIntSetting(b, "Threads"), 4);
    EXPECT_FALSE(getBoolSetting(b, "Resign"));
}

// A lone CR ends a line as LF and CR LF do: every key of the file is read.
TEST_F(SettingsTest, EveryKindOfLineEndReadsTheSame) {
    const std::string keys[] = {"Resign=0", "BookPath=books/main.obk", "Name=", "Threads=4"};
    auto fileWith = [&](const std::string& prefix, const std::string& end) {
        std::string text = prefix;
        for (const std::string& key : keys) text += key + end;
        return text;
    };
    Settings unix;
    replaceValues(unix, {});
    loadSettings(unix, writeFile("settings_lf_test.dft", fileWith("", "\n")));
    // Checks that the LF baseline read all four keys before the other line ends are compared with
    // it.
    ASSERT_EQ(settingsSnapshot(unix).size(), 4u);
    const std::pair<const char*, std::string> files[] = {
        {"CR LF", fileWith("", "\r\n")},
        {"lone CR", fileWith("", "\r")},
        {"mark and lone CR", fileWith("\xEF\xBB\xBF", "\r")},
    };
    for (const auto& [what, text] : files) {
        Settings s;
        replaceValues(s, {});
        loadSettings(s, writeFile("settings_ends_test.dft", text));
        EXPECT_EQ(settingsSnapshot(s), settingsSnapshot(unix)) << what;
    }
}

TEST_F(SettingsTest, FileOverridesOnlyTheKeysItHoldsAndKeepsUnknownOnes) {
    Settings s;
    loadSettings(s, writeFile("settings_partial_test.dft", "HashMB=256\nMyOwnKey=value\n"));
    EXPECT_EQ(getSetting(s, "HashMB"), "256");
    // This key is not in the file, so it keeps its construction default.
    EXPECT_EQ(getSetting(s, "BookPath"), "TestBook.obk");
    EXPECT_EQ(getSetting(s, "MyOwnKey"), "value");
    std::string out = programFile("settings_partial_out_test.dft");
    ASSERT_TRUE(saveSettings(s, "settings_partial_out_test.dft"));
    // The unknown key survives both the load and the save.
    EXPECT_NE(readFile(out).find("MyOwnKey=value\n"), std::string::npos);
}

TEST_F(SettingsTest, AMissingFileLeavesTheObjectAsItWas) {
    Settings s;
    setSetting(s, "Resign", "0");
    SettingsMap before = settingsSnapshot(s);
    // loadSettings takes a full path, while saveSettings takes a name that it places in the
    // program directory, as programFile does.
    loadSettings(s, programDirectory() + "/no_such_settings_file.dft");
    EXPECT_EQ(settingsSnapshot(s), before);
}

TEST_F(SettingsTest, ResourceSizesAreClampedAsTheyAreRead) {
    const struct {
        const char* line;
        const char* key;
        const char* stored;
    } cases[] = {
        {"Threads=0", "Threads", "1"},
        {"Threads=-3", "Threads", "1"},
        {"Threads=1000", "Threads", "256"},
        {"Threads=8", "Threads", "8"},
        {"Threads=abc", "Threads", "1"},
        {"HashMB=-5", "HashMB", "0"},
        {"HashMB=99999999999", "HashMB", "262144"},
        {"HashMB=512", "HashMB", "512"},
        {"HashMB=abc", "HashMB", "abc"},  // reads as 0: the table's smallest size
        // Past the Preferences' -64 to 64, contempt would carry scores toward the mate range.
        {"ContemptMid=100000", "ContemptMid", "64"},
        {"ContemptEnd=-100000", "ContemptEnd", "-64"},
        {"ContemptMid=65", "ContemptMid", "64"},
        {"ContemptEnd=-64", "ContemptEnd", "-64"},
        {"ContemptMid= 12", "ContemptMid", " 12"},
        {"MaxDepth=100000", "MaxDepth", "100000"},  // not a resource size: as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Settings s;
        loadSettings(s, writeFile("settings_clamp_test.dft", std::string(c.line) + "\n"));
        EXPECT_EQ(getSetting(s, c.key), c.stored);
    }
}

TEST_F(SettingsTest, OverlongLinesAreReadInPieces) {
    std::string value(3000, 'x');
    Settings s;
    replaceValues(s, {});
    loadSettings(s, writeFile("settings_long_test.dft", "Long=" + value + "\nNext=1\n"));
    SettingsMap read = settingsSnapshot(s);
    ASSERT_EQ(read.size(), 3u);
    // Lines are read in pieces of 2047 characters. The first piece is "Long=" (5) plus 2042 x's.
    EXPECT_EQ(read["Long"], std::string(2047 - 5, 'x'));
    // The remaining 958 x's and the newline form a line with no '=', so they become a key with an
    // empty value.
    EXPECT_EQ(read[std::string(3000 - 2042, 'x') + "\n"], "");
    EXPECT_EQ(read["Next"], "1");
}

TEST_F(SettingsTest, ActivationCopiesMapNameAndFlags) {
    setSetting(wbSettings, "BookEnabled", "0");
    setPlayerName(wbSettings, "Opponent");
    wbSettings.EvalWhitePOV = 1;
    wbSettings.AutoFlip = 0;
    activateSettings(wbSettings);
    // Activation copies the map, the player name and the flag fields into activeSettings as a
    // separate copy.
    EXPECT_EQ(settingsSnapshot(activeSettings), settingsSnapshot(wbSettings));
    EXPECT_EQ(getPlayerName(activeSettings), "Opponent");
    EXPECT_EQ(activeSettings.EvalWhitePOV, 1);
    EXPECT_EQ(activeSettings.AutoFlip, 0);

    // Later changes of the source do not reach the copy, and the copy's own
    // changes (the UCI "OwnBook" option) do not reach the source.
    setSetting(wbSettings, "BookEnabled", "1");
    setSetting(activeSettings, "Resign", "0");
    EXPECT_FALSE(getBoolSetting(activeSettings, "BookEnabled"));
    EXPECT_TRUE(getBoolSetting(wbSettings, "Resign"));

    SettingsMap before = settingsSnapshot(activeSettings);
    // Activating the set in force onto itself leaves it unchanged.
    activateSettings(activeSettings);
    EXPECT_EQ(settingsSnapshot(activeSettings), before);
}

TEST_F(SettingsTest, ApplyingTheGuiSettingsSetsTheGovernedValues) {
    setSetting(guiSettings, "Name", std::string(100, 'n'));
    setSetting(guiSettings, "MaxDepth", "30");
    setSetting(guiSettings, "Ponder", "true");
    setSetting(guiSettings, "DisplayInfo", "0");
    setSetting(guiSettings, "DisplayArrows", "1");
    setSetting(guiSettings, "AlwaysWait", "1");
    setSetting(guiSettings, "AutoFlip", "0");
    setSetting(guiSettings, "EvalWhitePOV", "1");
    setSetting(wbSettings, "EvalWhitePOV", "0");
    applyGuiSettings();
    EXPECT_EQ(getSetting(guiSettings, "Name"), std::string(100, 'n'));
    // The map keeps all 100 characters, but the player name is cut to 63.
    EXPECT_EQ(getPlayerName(guiSettings), std::string(63, 'n'));
    EXPECT_EQ(searchLimits.maxDepth, 30);
    // "true" reads as true, so pondering is switched on.
    EXPECT_EQ(engine.ponderEnabled, 1u);
    EXPECT_EQ(guiSettings.DisplayInfo, 0);
    EXPECT_EQ(guiSettings.DisplayArrows, 1);
    EXPECT_EQ(guiSettings.AlwaysWait, 1);
    EXPECT_EQ(guiSettings.AutoFlip, 0);
    EXPECT_EQ(guiSettings.EvalWhitePOV, 1);
    // Only the gui object's fields are set from its map. wbSettings keeps its own EvalWhitePOV.
    EXPECT_EQ(wbSettings.EvalWhitePOV, 0);

    // Depths from the file stay within what the search runs.
    setSetting(guiSettings, "MaxDepth", "5000");
    applyGuiSettings();
    EXPECT_EQ(searchLimits.maxDepth, MaxSearchDepth);
}

TEST_F(SettingsTest, HooksReadTheSetInForceWithoutAddingKeys) {
    replaceValues(activeSettings, {{"Name", "Anna"}, {"Minutes", "5"}, {"Seconds", "2.5"}, {"Clock", "nan"}});
    EXPECT_EQ(textSetting("Name"), "Anna");
    EXPECT_EQ(intSetting("Minutes"), 5);
    EXPECT_DOUBLE_EQ(floatSetting("Seconds"), 2.5);
    // "2.5" reads as 2.5, while "nan" reads as 0.
    EXPECT_DOUBLE_EQ(floatSetting("Clock"), 0.0);
    EXPECT_EQ(textSetting("Missing"), "");
    EXPECT_EQ(intSetting("Missing"), 0);
    // Unlike getIntSetting, the hooks leave a missing key out of the map.
    EXPECT_FALSE(valueOf(activeSettings, "Missing").has_value());
}

TEST_F(SettingsTest, ConcurrentReadersAndWritersSeeWholeValues) {
    setSetting(activeSettings, "BookPath", "a.obk");
    std::thread writer([] {
        for (int i = 0; i < 20000; i++) {
            // The writer switches between two values of different lengths and adds up to 50
            // "Extra" keys, so the map grows while the reader runs. Any value that is neither of
            // the two whole strings counts as bad. TearDown removes the extra keys afterwards.
            setSetting(activeSettings, "BookPath", i % 2 ? "a.obk" : "a-much-longer-book-file-name.obk");
            setIntSetting(activeSettings, "Extra" + std::to_string(i % 50), i);
        }
    });
    int bad = 0;
    for (int i = 0; i < 20000; i++) {
        std::string v = getSetting(activeSettings, "BookPath");
        if (v != "a.obk" && v != "a-much-longer-book-file-name.obk") bad++;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace
