// The main window's creation after the engine start, its paint and its timer,
// and the settings files it writes as it closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "chess/program_directory.h"
#include "gui/resource_ids.h"
#include "tests/gui/gui_fixture.h"
#include "tests/program_file_lock.h"

using GuiMainWindow = GuiTest;

// A 230 by 570 panel gives a 787-wide window, four wider than the 783 that a 226-wide panel gives
// in the layout test. The status is read only after one onTimer call. The clock is read from its
// button face, because its panel text stays empty.
TEST_F(GuiMainWindow, CreationStartsTheTimerBuildsTheRunTimeMenusAndStartsAGame) {
    setSetting(guiSettings, "Ponder", "1");
    guiSettings.AutoFlip = 0;
    engineSide = EngineBlack;
    play({"e2e4"});
    onMainWindowCreated(230, 570);
    EXPECT_EQ(host.timers[GUI_TIMER_ID], GUI_TIMER_MS);
    ASSERT_EQ(host.resizes.size(), 1u);
    EXPECT_EQ(host.resizes[0], std::make_pair(787, 610));
    EXPECT_EQ(host.menus[MENU_POS_DEVELOP].size(), 13u);
    ASSERT_EQ(host.menus[MENU_POS_SEARCH].size(), 3u);
    EXPECT_EQ(host.menus[MENU_POS_SEARCH][1].text, "Max Depth = 100 ply");
    EXPECT_TRUE(host.checked(IDM_PONDER));
    EXPECT_TRUE(host.checked(IDM_ENGINE_BLACK));
    EXPECT_TRUE(host.checked(IDM_DISPLAY_ARROWS));
    EXPECT_FALSE(host.checked(IDM_AUTO_FLIP));
    EXPECT_EQ(currentGame.plyCount, 0) << "a new game";
    EXPECT_GT(host.focusCount, 0);
    onTimer();
    EXPECT_EQ(host.panelText(IDC_STATUS_TEXT).rfind("The Game Begins...", 0), 0u);
    EXPECT_EQ(host.panelText(IDC_WHITE_CLOCK), "") << "clock texts are drawn by the buttons";
    EXPECT_EQ(std::string(clockButtonFace(IDC_WHITE_CLOCK).text), "5:00");
}

// With 64-pixel squares at left 20 and top 14, the board covers x 20 to 532 and y 14 to 526. The
// first four fills are the bands outside it, the side bands first. The 32 bitmaps match the pieces
// of the start position, and openDraws back at 0 means every draw that was opened was closed.
TEST_F(GuiMainWindow, PaintFillsTheBandsAroundTheBoardAndDrawsIt) {
    mainWindowState.panelExists = true;
    onWindowSize(776, 590);
    host.draws.clear();
    onPaint();
    auto fills = host.drawsOf(DrawCall::Fill);
    ASSERT_GE(fills.size(), 4u);
    EXPECT_EQ(fills[0].rect, (GuiRect{0, 14, 20, 526})) << "left band";
    EXPECT_EQ(fills[1].rect, (GuiRect{532, 14, 776, 526})) << "right band";
    EXPECT_EQ(fills[2].rect, (GuiRect{0, 0, 776, 14})) << "top band";
    EXPECT_EQ(fills[3].rect, (GuiRect{0, 526, 776, 590})) << "bottom band";
    for (int i = 0; i < 4; i++) EXPECT_EQ(fills[size_t(i)].color, BandColor);
    EXPECT_EQ(host.drawsOf(DrawCall::Bitmap).size(), 32u);
    EXPECT_EQ(host.openDraws, 0);
}

// The engine side starts as EngineNone, and creation itself gives Black to the engine. The move is
// entered as a press and release on e2's centre, then on e4's. This comes after the resize, so the
// board has a geometry for the clicks.
TEST_F(GuiMainWindow, TheEnginePlaysBlackFromTheStartAndAnswersTheFirstMove) {
    engineSide = EngineNone;  // as the program starts
    guiSettings.AutoFlip = 1;
    onMainWindowCreated(226, 564);
    EXPECT_EQ(engineSide, EngineBlack);
    EXPECT_TRUE(host.checked(IDM_ENGINE_BLACK));
    for (int id : {IDM_ENGINE_WHITE, IDM_TWO_PLAYER, IDM_ENGINE_SELFPLAY}) EXPECT_FALSE(host.checked(id)) << id;
    EXPECT_EQ(host.panelText(IDC_WHITE_NAME), "Human");
    EXPECT_EQ(host.panelText(IDC_BLACK_NAME), "Velkin Chess");
    EXPECT_FALSE(boardView.flipped) << "White, the user's side, at the bottom";

    onWindowSize(776, 590);
    for (const char* square : {"e2", "e4"}) {
        GuiPoint p = centreOf(sq(square));
        onLeftButtonDown(p.x, p.y);
        onLeftButtonUp(p.x, p.y);
    }
    ASSERT_EQ(currentGame.plyCount, 1);
    EXPECT_TRUE(engine.pending.pending) << "the engine is asked for Black's reply";
    EXPECT_EQ(engine.pending.mode, SearchMode::Think);
    EXPECT_EQ(engine.pending.position.hash, currentPosition.hash);
}

namespace {

// Reads the whole file as bytes. A file that cannot be opened yields an empty string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A settings file of the program directory, put back as it was after the test.
class KeptProgramFile {
public:
    // symlink_status does not follow links, so only a plain file's text is kept. For a link or a
    // missing name nothing is kept, and the destructor then leaves that name absent.
    explicit KeptProgramFile(const char* name) : path_(std::filesystem::path(programDirectory()) / name) {
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path_))) text_ = fileText(path_);
    }
    // remove deletes a link itself, not its target, and a missing name is not an error. Any saved
    // text is then written back as a plain file.
    ~KeptProgramFile() {
        std::filesystem::remove(path_);
        if (text_) std::ofstream(path_, std::ios::binary) << *text_;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<std::string> text_;
};

}  // namespace

// The settings files that are links stay links and the files they lead to get
// the settings; what stands at the name a fixed temporary file had
// ("engineWB.dft.tmp") is no part of the write and stays as it was.
TEST_F(GuiMainWindow, ClosingWritesTheSettingsFilesThroughTheirLinks) {
    namespace fs = std::filesystem;
    // The named lock is held for the whole test while the settings files in the program directory
    // are replaced.
    ProgramFileLock settingsFiles("settings-files");
    SavedSettings wb(wbSettings);
    KeptProgramFile wbFile(WbSettingsFile), guiFile(GuiSettingsFile);
    // The process id in the name gives each test process its own directory. remove_all clears
    // whatever an earlier run left there.
    fs::path elsewhere = fs::path(programDirectory()) / ("settings-links-" + std::to_string(::getpid()));
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    const fs::path victim = elsewhere / "victim.txt";
    std::ofstream(victim) << "not settings\n";
    setSetting(wbSettings, "ContemptMid", "17");
    setSetting(guiSettings, "Minutes", "7");
    const struct {
        const KeptProgramFile& file;
        const char* linked;
        const char* line;
    } files[] = {{wbFile, "wb.txt", "\nContemptMid=17\n"}, {guiFile, "gui.txt", "\nMinutes=7\n"}};
    // Each settings file becomes a link to a file that holds "old". Its name plus ".tmp" becomes a
    // link to victim, so any write through that temporary name would show up in victim.
    for (const auto& f : files) {
        std::ofstream(elsewhere / f.linked) << "old\n";
        fs::remove(f.file.path());
        fs::create_symlink(elsewhere / f.linked, f.file.path());
        fs::remove(f.file.path().string() + ".tmp");
        fs::create_symlink(victim, f.file.path().string() + ".tmp");
    }

    // Destroying the main window writes both settings files.
    onMainWindowDestroyed();

    // Afterwards each settings name must still be a link and its target must hold the new line.
    // The ".tmp" link must still stand; it is then removed here. victim must still hold only its
    // one line.
    for (const auto& f : files) {
        EXPECT_TRUE(fs::is_symlink(f.file.path())) << f.file.path();
        EXPECT_NE(fileText(elsewhere / f.linked).find(f.line), std::string::npos) << fileText(elsewhere / f.linked);
        fs::path planted = f.file.path().string() + ".tmp";
        EXPECT_TRUE(fs::is_symlink(planted)) << planted;
        fs::remove(planted);
    }
    EXPECT_EQ(fileText(victim), "not settings\n");
    fs::remove_all(elsewhere);
}
