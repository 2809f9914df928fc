// The settings dialogs through the fake host: what each shows from the
// settings, what it writes back (clamped, cut to its buffers without cutting
// stored values left alone), and that the values take effect.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "chess/program_directory.h"
#include "gui/dialog_fields.h"
#include "gui/menu_commands.h"
#include "gui/resource_ids.h"
#include "gui/settings_dialogs.h"
#include "tablebase/tablebase_registry.h"
#include "tests/gui/gui_fixture.h"
#include "tests/program_file_lock.h"

namespace {

using UserPart = std::function<void(FakeDialog&, DialogLogic&)>;

// Fixture that saves the engine, clock and settings values the dialogs can change before each test
// and puts them back after it, so one dialog test does not pass its changes to the next.
class SettingsDialogs : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // Holds a SavedSettings built from the WinBoard settings for the length of the test; it is
        // released in TearDown before the base fixture's TearDown runs.
        wb = std::make_unique<SavedSettings>(wbSettings);
        savedSyzygy = engine.syzygyPath;
        savedContempt[0] = engine.contemptMid;
        savedContempt[1] = engine.contemptEnd;
        savedAlwaysWait = guiSettings.AlwaysWait.load();
        savedWbPov = wbSettings.EvalWhitePOV.load();
    }
    void TearDown() override {
        engine.syzygyPath = savedSyzygy;
        // Reloads the tablebases from the restored path, because a test that changes the path also
        // changes which tablebases are loaded.
        initTablebases(savedSyzygy);
        engine.contemptMid = savedContempt[0];
        engine.contemptEnd = savedContempt[1];
        guiSettings.AlwaysWait = savedAlwaysWait;
        wbSettings.EvalWhitePOV = savedWbPov;
        // Points the settings dialogs back at the graphical-mode settings, since the WinBoard
        // dialog leaves editedSettings on wbSettings.
        editedSettings = &guiSettings;
        wb.reset();
        GuiTest::TearDown();
    }

    // Opens the dialog by its menu command; the user's part runs while it is open.
    FakeDialog& run(int menuId, const UserPart& user) {
        host.onDialog = user;
        onMenuCommand(menuId);
        EXPECT_FALSE(host.dialogs.empty());
        return host.dialogs.back();
    }
    // Builds a user part that types the given texts into their fields and then presses one button;
    // texts and button are captured by value, so the closure outlives this call.
    static UserPart fillAndPress(std::map<int, std::string> texts, int button) {
        return [texts, button](FakeDialog& d, DialogLogic& logic) {
            for (const auto& [id, text] : texts) d.texts[id] = text;
            d.press(logic, button);
        };
    }

private:
    std::unique_ptr<SavedSettings> wb;
    std::string savedSyzygy;
    int32_t savedContempt[2] = {};
    uint8_t savedAlwaysWait = 0, savedWbPov = 0;
};

}  // namespace

// Leading spaces are skipped and trailing letters end the number; text that does not read, or lies
// outside the type's range, gives 0, so -5 is 0 as unsigned and 4294967296 is 0, while INT32_MIN
// still reads as signed.
TEST(DialogFields, NumbersReadAsWindowsReadsThem) {
    struct Case {
        const char* text;
        uint32_t asUnsigned;
        int32_t asSigned;
    };
    const Case cases[] = {
        {"42", 42, 42},
        {"  42", 42, 42},
        {"42abc", 42, 42},
        {"-5", 0, -5},
        {"", 0, 0},
        {"abc", 0, 0},
        {"4294967295", 4294967295u, 0},
        {"4294967296", 0, 0},
        {"2147483647", 2147483647u, 2147483647},
        {"-2147483648", 0, INT32_MIN},
        {"-2147483649", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseUnsignedField(c.text), c.asUnsigned) << c.text;
        EXPECT_EQ(parseSignedField(c.text), c.asSigned) << c.text;
    }
}

TEST_F(SettingsDialogs, TimeSetShowsTheClockAndSetsANewTimeControl) {
    // Fractional starting values make the change visible: OK replaces them with the whole numbers
    // typed.
    guiClock.gameMinutes = 7.9f;
    guiClock.incrementSeconds = 3.5f;
    FakeDialog& d = run(IDM_SET_TIME_CONTROL, fillAndPress({{IDC_TIME_MINUTES, "12"}, {IDC_TIME_SECONDS, "4"}}, DialogIdOk));
    EXPECT_EQ(host.dialogNames.back(), RES_DIALOG_TIMESET);
    // A result of 1 marks the dialog as ended by OK.
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(guiClock.gameMinutes, 12.0f);
    EXPECT_EQ(guiClock.incrementSeconds, 4.0f);
    EXPECT_EQ(getSetting(guiSettings, "Minutes"), "12");
    EXPECT_EQ(getSetting(guiSettings, "Seconds"), "4");
    EXPECT_STREQ(clockButtonFace(IDC_WHITE_CLOCK).text, "12:00") << "the clocks show the new time at once";
    EXPECT_STREQ(clockButtonFace(IDC_BLACK_CLOCK).text, "12:00");

    // Reopening the dialog shows the values just set.
    run(IDM_SET_TIME_CONTROL, [](FakeDialog& d, DialogLogic&) {
        EXPECT_EQ(d.texts[IDC_TIME_MINUTES], "12");
        EXPECT_EQ(d.texts[IDC_TIME_SECONDS], "4");
    });
}

TEST_F(SettingsDialogs, TimeSetCancelStillWritesTheUnchangedTime) {
    guiClock.gameMinutes = 5.0f;
    guiClock.incrementSeconds = 2.0f;
    // Stored values that differ from the clock show that the settings are written from the clock:
    // even after Cancel they hold 5 and 2, not 99 and not the typed 30.
    setSetting(guiSettings, "Minutes", "99");
    setSetting(guiSettings, "Seconds", "99");
    run(IDM_SET_TIME_CONTROL, fillAndPress({{IDC_TIME_MINUTES, "30"}}, DialogIdCancel));
    EXPECT_EQ(guiClock.gameMinutes, 5.0f);
    EXPECT_EQ(getSetting(guiSettings, "Minutes"), "5");
    EXPECT_EQ(getSetting(guiSettings, "Seconds"), "2");
    // What does not read as an unsigned number is 0.
    run(IDM_SET_TIME_CONTROL, fillAndPress({{IDC_TIME_MINUTES, "-3"}, {IDC_TIME_SECONDS, "x"}}, DialogIdOk));
    EXPECT_EQ(guiClock.gameMinutes, 0.0f);
    EXPECT_EQ(guiClock.incrementSeconds, 0.0f);
}

// A time control longer than the clock holds is held to its limit: a new
// game on it starts with its time on both clocks, not ended on time.
TEST_F(SettingsDialogs, TimeSetHoldsTheTimeControlToWhatTheClockHolds) {
    // Both typed values read as unsigned numbers far beyond the limits, and the stored settings
    // show them cut down to MaxClockMinutes and MaxClockIncrementSeconds.
    run(IDM_SET_TIME_CONTROL,
        fillAndPress({{IDC_TIME_MINUTES, "4294967295"}, {IDC_TIME_SECONDS, "4000000000"}}, DialogIdOk));
    EXPECT_EQ(getSetting(guiSettings, "Minutes"), std::to_string(MaxClockMinutes));
    EXPECT_EQ(getSetting(guiSettings, "Seconds"), std::to_string(MaxClockIncrementSeconds));
    engineSide = EngineBlack;
    guiClock.running = 1;
    // Restarting and updating the clock with the limits in force must leave the game running, with
    // the engine on Black and the clock started.
    restartGameClock();
    updateClocks(true);
    EXPECT_EQ(gameResult, Running);
    // The largest increment is a little more than the largest base time, and
    // the first move has at least its increment.
    EXPECT_STREQ(clockButtonFace(IDC_WHITE_CLOCK).text, "35791:23");
}

TEST_F(SettingsDialogs, SearchSetCorrectsOutOfRangeValuesAndTheNextSearchUsesThem) {
    // The dialog shows nodes in thousands, so 250000 appears as 250.
    searchLimits.maxDepth = 12;
    searchLimits.maxSecondsPerMove = 0;
    searchLimits.maxNodes = 250000;
    guiSettings.AlwaysWait = 1;
    run(IDM_USER_LEVEL, [](FakeDialog& d, DialogLogic&) {
        EXPECT_EQ(d.texts[IDC_SEARCH_MAX_PLY], "12");
        EXPECT_EQ(d.texts[IDC_SEARCH_MAX_SECONDS], "0");
        EXPECT_EQ(d.texts[IDC_SEARCH_MAX_KILONODES], "250");
        EXPECT_TRUE(d.checks[IDC_SEARCH_ALWAYS_WAIT]);
    });
    EXPECT_EQ(host.dialogNames.back(), RES_DIALOG_SEARCHSET);

    struct Case {
        const char *ply, *seconds, *kiloNodes;
        bool wait;
        int32_t depth, secondsPerMove;
        uint64_t nodes;
        std::vector<std::string> boxes;
    };
    // A ply of 0 or of unreadable text becomes 1 with a box, seconds above the signed range become
    // 0 with a box, and kilonodes are multiplied by 1000 into a 64-bit count, so 5000000 gives
    // 5000000000; the third case shows the seconds box comes before the ply box.
    const Case cases[] = {
        {"0", "7", "0", false, 1, 7, 0, {"Out of Range|Max ply set to 1"}},
        {"40", "4294967295", "3", true, 40, 0, 3000, {"Out of Range|Seconds set to 0"}},
        {"x", "2147483648", "5000000", false, 1, 0, 5000000000ull,
         {"Out of Range|Seconds set to 0", "Out of Range|Max ply set to 1"}},
    };
    for (const Case& c : cases) {
        // Cleared each round so that boxes holds only the messages of the current case.
        host.boxes.clear();
        run(IDM_USER_LEVEL, [&](FakeDialog& d, DialogLogic& logic) {
            d.texts[IDC_SEARCH_MAX_PLY] = c.ply;
            d.texts[IDC_SEARCH_MAX_SECONDS] = c.seconds;
            d.texts[IDC_SEARCH_MAX_KILONODES] = c.kiloNodes;
            d.checks[IDC_SEARCH_ALWAYS_WAIT] = c.wait;
            d.press(logic, DialogIdOk);
        });
        EXPECT_EQ(searchLimits.maxDepth, c.depth) << c.ply;
        EXPECT_EQ(searchLimits.maxSecondsPerMove, c.secondsPerMove) << c.seconds;
        EXPECT_EQ(searchLimits.maxNodes, c.nodes) << c.kiloNodes;
        EXPECT_EQ(host.boxes, c.boxes) << c.ply;
        EXPECT_EQ(guiSettings.AlwaysWait.load(), c.wait ? 1 : 0);
        EXPECT_EQ(getSetting(guiSettings, "AlwaysWait"), c.wait ? "1" : "0");
    }
    // Only the seconds are typed, so the other fields keep what the dialog showed; the engine
    // clock set for White then targets 9 seconds.
    run(IDM_USER_LEVEL, fillAndPress({{IDC_SEARCH_MAX_SECONDS, "9"}}, DialogIdOk));
    setEngineClock(White);
    EXPECT_EQ(searchLimits.targetTime, 9.0f) << "seconds per move replace the time control";
    // Cancel leaves both the seconds and the depth as they were, although 3 was typed.
    run(IDM_USER_LEVEL, fillAndPress({{IDC_SEARCH_MAX_PLY, "3"}}, DialogIdCancel));
    EXPECT_EQ(searchLimits.maxSecondsPerMove, 9) << "Cancel changes nothing";
    EXPECT_NE(searchLimits.maxDepth, 3);
}

TEST_F(SettingsDialogs, GuiPreferencesWriteBackClampedAndCutValues) {
    // Paths longer than the dialog's fields show that a path appears cut in the dialog but keeps
    // its whole stored value when the user does not edit it.
    const std::string longBook = std::string(5000, 'b') + ".obk";
    const std::string longTables = std::string(5000, 't');
    const std::string name50(50, 'n');
    for (auto [key, value] : std::initializer_list<std::pair<const char*, std::string>>{
             {"DrawOffers", "1"}, {"Resign", "0"}, {"EvalWhitePOV", "0"}, {"LogGames", "1"}, {"BookEnabled", "1"},
             {"BookPath", longBook}, {"SyzygyPath", longTables}, {"ContemptMid", "10"}, {"ContemptEnd", "-5"}})
        setSetting(guiSettings, key, value);
    // The settings in force get a book path of their own, so the test can check that OK leaves it
    // alone while it copies the other values across.
    setSetting(activeSettings, "BookPath", "Loaded.obk");
    FakeDialog& ended = run(IDM_DEFAULT_SETTINGS, [&](FakeDialog& d, DialogLogic& logic) {
        EXPECT_TRUE(d.checks[IDC_PREF_DRAW_OFFERS]);
        EXPECT_FALSE(d.checks[IDC_PREF_RESIGN]);
        EXPECT_TRUE(d.checks[IDC_PREF_USE_BOOK]);
        EXPECT_EQ(d.texts[IDC_PREF_BOOK].size(), DialogPathChars) << "long paths are cut in the dialog";
        EXPECT_EQ(d.texts[IDC_PREF_SYZYGY_PATH].size(), DialogPathChars);
        EXPECT_EQ(d.texts[IDC_PREF_CONTEMPT_MID], "10");
        EXPECT_EQ(d.texts[IDC_PREF_CONTEMPT_END], "-5");
        EXPECT_EQ(d.texts[IDC_PREF_PLAYER_NAME], "Human");
        // Erasing the check makes the box absent from the dialog, and its value must then be
        // written as 0.
        d.checks.erase(IDC_PREF_LOG_GAMES);  // GUIGAME has no such box
        d.checks[IDC_PREF_WHITE_POV] = true;
        // Contempt out of range and a name longer than the field test the clamps: 100 and -100
        // become 64 and -64, and the 50-letter name keeps its first 38 letters.
        d.texts[IDC_PREF_CONTEMPT_MID] = "100";
        d.texts[IDC_PREF_CONTEMPT_END] = "-100";
        d.texts[IDC_PREF_PLAYER_NAME] = name50;
        d.press(logic, DialogIdOk);
    });
    EXPECT_EQ(host.dialogNames.back(), RES_DIALOG_GUIGAME);
    EXPECT_EQ(ended.result, 1);
    EXPECT_EQ(getSetting(guiSettings, "ContemptMid"), "64");
    EXPECT_EQ(getSetting(guiSettings, "ContemptEnd"), "-64");
    EXPECT_EQ(engine.contemptMid, 64);
    EXPECT_EQ(engine.contemptEnd, -64);
    EXPECT_EQ(getSetting(guiSettings, "Name"), name50.substr(0, 38));
    EXPECT_EQ(getPlayerName(guiSettings), name50.substr(0, 38));
    EXPECT_EQ(getSetting(guiSettings, "LogGames"), "0") << "a box the dialog lacks reads as unchecked";
    EXPECT_EQ(getSetting(guiSettings, "EvalWhitePOV"), "1");
    EXPECT_EQ(guiSettings.EvalWhitePOV.load(), 1);
    // The menu's check mark follows the new EvalWhitePOV value.
    EXPECT_TRUE(host.checked(IDM_EVAL_WHITE_POV));
    // Paths the user left alone keep their whole stored value.
    EXPECT_EQ(getSetting(guiSettings, "BookPath"), longBook);
    EXPECT_EQ(getSetting(guiSettings, "SyzygyPath"), longTables);
    EXPECT_EQ(engine.syzygyPath, longTables);
    // The settings in force follow, except the path of the book in memory.
    EXPECT_EQ(getSetting(activeSettings, "ContemptMid"), "64");
    EXPECT_EQ(getSetting(activeSettings, "BookPath"), "Loaded.obk");

    // An edited path is cut to DialogTablebaseChars, and the name stored by the previous OK keeps
    // its 38 letters.
    run(IDM_DEFAULT_SETTINGS, fillAndPress({{IDC_PREF_SYZYGY_PATH, std::string(5000, 'x')}}, DialogIdOk));
    EXPECT_EQ(getSetting(guiSettings, "SyzygyPath"), std::string(DialogTablebaseChars, 'x')) << "an edited path is cut";
    EXPECT_EQ(getPlayerName(guiSettings), name50.substr(0, 38));

    // A stored name longer than the field keeps its length when left alone.
    setSetting(guiSettings, "Name", name50);
    // Both the stored setting and the player name hold 50 letters, more than the field holds, and
    // an OK with nothing edited must not shorten either.
    setPlayerName(guiSettings, name50);
    run(IDM_DEFAULT_SETTINGS, [](FakeDialog& d, DialogLogic& logic) { d.press(logic, DialogIdOk); });
    EXPECT_EQ(getSetting(guiSettings, "Name"), name50);
    EXPECT_EQ(getPlayerName(guiSettings), name50);
}

// A name typed in any script is kept whole; one longer than the field keeps
// its first 38 characters, as many bytes as they take, and one longer than
// the name the settings hold its first 63; a cut never falls inside the bytes
// of a character.
TEST_F(SettingsDialogs, NamesInAnyScriptAreCutBetweenCharacters) {
    // Joins the same character, given as its bytes, the given number of times.
    auto repeated = [](const std::string& letter, int times) {
        std::string s;
        for (int i = 0; i < times; i++) s += letter;
        return s;
    };
    const std::string ivanLi = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xE6\x9D\x8E";  // Иван 李
    // "Иван Петров-Водкин Ёжикович": 27 characters, 51 bytes.
    const std::string ivanLong = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2-"
                                 "\xD0\x92\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xB8\xD0\xBD \xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA"
                                 "\xD0\xBE\xD0\xB2\xD0\xB8\xD1\x87";
    const std::string clef = "\xF0\x9D\x84\x9E";  // 𝄞, four bytes
    struct Case {
        std::string typed, kept;
    };
    // Short names in mixed scripts stay whole; longer ones keep 38 characters whether each
    // character takes one, two, three or four bytes.
    const Case cases[] = {
        {ivanLi, ivanLi},
        {ivanLong, ivanLong},
        {repeated("\xD0\x96", 300), repeated("\xD0\x96", 38)},                     // 76 bytes kept
        {"n" + repeated("\xE6\x9D\x8E", 40), "n" + repeated("\xE6\x9D\x8E", 37)},  // 112 bytes kept
        {repeated(clef, 50), repeated(clef, 38)},                                   // 152 bytes kept
        {repeated("n", 50), repeated("n", 38)},
    };
    for (const Case& c : cases) {
        run(IDM_DEFAULT_SETTINGS, fillAndPress({{IDC_PREF_PLAYER_NAME, c.typed}}, DialogIdOk));
        EXPECT_EQ(getSetting(guiSettings, "Name"), c.kept);
        EXPECT_EQ(getPlayerName(guiSettings), c.kept);
    }
    // The name the settings hold keeps 63 characters of any size.
    for (const std::string& letter : {std::string("\xD0\x96"), clef}) {
        setPlayerName(guiSettings, repeated(letter, 70));
        EXPECT_EQ(getPlayerName(guiSettings), repeated(letter, 63));
    }
}

TEST_F(SettingsDialogs, TheDefaultButtonChoosesTheBookAndACancelledChoiceRestoresIt) {
    setSetting(guiSettings, "BookPath", "Old.obk");
    // The fake file chooser has one answer; the press in the second run gets none, and the path
    // chosen before must stay.
    host.chosenFiles = {"/books/New.obk"};
    run(IDM_DEFAULT_SETTINGS, [](FakeDialog& d, DialogLogic& logic) {
        // The button of the book field opens a file chooser for *.obk and puts the chosen path in
        // the field without ending the dialog.
        d.press(logic, IDC_PREF_BOOK);
        EXPECT_EQ(d.texts[IDC_PREF_BOOK], "/books/New.obk");
        EXPECT_FALSE(d.ended) << "the dialog stays open";
        d.press(logic, DialogIdOk);
    });
    EXPECT_EQ(host.fileDialogPatterns.back(), "*.obk");
    EXPECT_EQ(getSetting(guiSettings, "BookPath"), "/books/New.obk");
    run(IDM_DEFAULT_SETTINGS, [](FakeDialog& d, DialogLogic& logic) {
        d.press(logic, IDC_PREF_BOOK);  // no file chosen
        d.press(logic, DialogIdOk);
    });
    EXPECT_EQ(getSetting(guiSettings, "BookPath"), "/books/New.obk");
    // Cancel writes nothing back, so the typed contempt never reaches the settings.
    run(IDM_DEFAULT_SETTINGS, fillAndPress({{IDC_PREF_CONTEMPT_MID, "33"}}, DialogIdCancel));
    EXPECT_NE(getSetting(guiSettings, "ContemptMid"), "33");
}

TEST_F(SettingsDialogs, TablebasePathTakesEffectAtOnce) {
    // Loading the tables from the test data must raise the largest piece count to at least 3, and
    // an empty path must bring it back to 0.
    const std::string tables = std::string(VELKIN_TESTDATA) + "/syzygy";
    run(IDM_DEFAULT_SETTINGS, fillAndPress({{IDC_PREF_SYZYGY_PATH, tables}}, DialogIdOk));
    EXPECT_EQ(engine.syzygyPath, tables);
    EXPECT_GE(tablebaseMaxPieces, 3);
    run(IDM_DEFAULT_SETTINGS, fillAndPress({{IDC_PREF_SYZYGY_PATH, ""}}, DialogIdOk));
    EXPECT_EQ(tablebaseMaxPieces, 0);
}

TEST_F(SettingsDialogs, WinboardPreferencesClampTheHashAndReachTheSettingsFile) {
    // Starting values for the WinBoard settings, hash 64 and logging off, so the changes made
    // below show.
    setSetting(wbSettings, "LogGames", "0");
    setSetting(wbSettings, "HashMB", "64");
    const std::string guiName = getPlayerName(guiSettings);
    const int32_t contempt = engine.contemptMid;
    struct Case {
        const char* typed;
        const char* stored;
    };
    // The stored hash stays between 4 and 16384: 2 and -1 end at the lower limit, 20000 at the
    // upper, and 512 is kept as typed.
    for (const Case& c : {Case{"2", "4"}, Case{"20000", "16384"}, Case{"512", "512"}, Case{"-1", "4"}}) {
        run(IDM_WINBOARD_SETTINGS, [&](FakeDialog& d, DialogLogic& logic) {
            d.texts[IDC_PREF_HASH_MB] = c.typed;
            d.texts[IDC_PREF_PLAYER_NAME] = "Nobody";
            d.texts[IDC_PREF_CONTEMPT_MID] = "20";
            d.checks[IDC_PREF_LOG_GAMES] = true;
            d.press(logic, DialogIdOk);
        });
        EXPECT_EQ(host.dialogNames.back(), RES_DIALOG_WINBOARD);
        EXPECT_EQ(getSetting(wbSettings, "HashMB"), c.stored) << c.typed;
    }
    // The WinBoard dialog edits wbSettings and leaves editedSettings pointing at them; TearDown
    // points it back.
    EXPECT_EQ(editedSettings, &wbSettings);
    EXPECT_EQ(getSetting(wbSettings, "LogGames"), "1");
    EXPECT_EQ(getSetting(wbSettings, "ContemptMid"), "20");
    EXPECT_EQ(getPlayerName(guiSettings), guiName) << "the name belongs to the graphical mode";
    EXPECT_EQ(engine.contemptMid, contempt) << "the engine's contempt follows the graphical mode only";

    // The file the WinBoard mode starts from holds the new values.
    ProgramFileLock settingsFiles("settings-files");
    const std::string path = programDirectory() + "/" + WbSettingsFile;
    // The file's old bytes are kept first so the save can be undone: they are written back if the
    // file existed, and the file is removed if it did not.
    std::ifstream before(path, std::ios::binary);
    std::stringstream old;
    bool existed = bool(before);
    if (existed) old << before.rdbuf();
    before.close();
    ASSERT_TRUE(saveSettings(wbSettings, WbSettingsFile));
    std::ifstream in(path);
    std::stringstream written;
    written << in.rdbuf();
    in.close();
    if (existed)
        std::ofstream(path, std::ios::binary) << old.str();
    else
        std::remove(path.c_str());
    // Each line is matched with a newline on both sides, so a longer value such as HashMB=40
    // cannot match it.
    EXPECT_NE(written.str().find("\nHashMB=4\n"), std::string::npos);
    EXPECT_NE(written.str().find("\nLogGames=1\n"), std::string::npos);
}
