// Program start-up: the run mode is chosen once, from the first line that
// arrives on standard input, before any other thread exists.
#include "engine/startup.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "chess/program_directory.h"
#include "engine/command_words.h"
#include "search/engine_state.h"
#include "engine/engine_threads.h"
#include "engine/hash_size.h"
#include "engine/protocol_output.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "engine/uci/uci.h"
#include "engine/winboard/winboard.h"
#include "platform/platform.h"
#include "search/search_switches.h"
#include "tablebase/tablebase_registry.h"

char engineName[4092];
char startDirectory[4196];

namespace {

// A -TT value outside these bounds is ignored rather than clamped, and the hash keeps its size.
constexpr int MinHashSwitchMB = 4;
constexpr int MaxHashSwitchMB = 16384;

// xboard interrupts the engine with SIGINT while it thinks; the protocol
// modes must live through it.
void ignoreInterrupts() {
#ifndef _WIN32
    std::signal(SIGINT, SIG_IGN);
#endif
}

// No first line means graphical mode. A line starting "uci" means UCI: "uci" gets the handshake at
// once, while "ucinewgame" gets none. Any other line, such as "xboard", means WinBoard.
void chooseRunMode(bool haveLine, const std::string& line) {
    runMode = Gui;
    if (!haveLine) return;
    if (line.compare(0, 3, "uci") == 0) {
        runMode = Uci;
        if (line.compare(0, 6, "ucinew") != 0) sendUciHandshake();
        return;
    }
    runMode = WinBoard;
    // The interface waits for the features while the engine loads.
    writeProtocolText("feature done=0\n");
}

// Defaults go in before each file so the file's values win. The globals are set only after both
// files are read.
void loadSettingsFiles() {
    setWbDefaults();
    loadSettings(wbSettings, WbSettingsFile);
    setGuiDefaults();
    loadSettings(guiSettings, GuiSettingsFile);
    applyGuiSettings();
}

// "-TT512" sizes the hash at 512 MB. In graphical mode the value also becomes the HashMB setting.
void applyHashSwitch(const std::string& commandLine) {
    int megabytes = 0;
    if (!readCommandLineSwitch(commandLine, "-TT", megabytes)) return;
    if (megabytes < MinHashSwitchMB || megabytes > MaxHashSwitchMB) return;
    setHashSize(engine, megabytes);
    if (runMode == Gui) setIntSetting(guiSettings, "HashMB", megabytes);
}

// Contempt and tablebases from the settings in force; UCI mode leaves both to its options.
void applyEngineSettings() {
    activateSettings(runMode == WinBoard ? wbSettings : guiSettings);
    // Clamped again because values stored through setSetting after loading are never clamped.
    engine.contemptMid = clampContempt(getIntSetting(activeSettings, "ContemptMid"));
    engine.contemptEnd = clampContempt(getIntSetting(activeSettings, "ContemptEnd"));
    std::string path = getSetting(activeSettings, "SyzygyPath");
    // An empty path leaves the tablebases as they were.
    if (!path.empty()) {
        engine.syzygyPath = path;
        initTablebases(path);
    }
}

// The settings' Threads value, which a -Threads switch overrides, is clamped, so "-Threads 999"
// gives 256.
int protocolThreadCount(const std::string& commandLine) {
    if (runMode != WinBoard) return 1;
    int threads = getIntSetting(activeSettings, "Threads");
    readCommandLineSwitch(commandLine, "-Threads", threads);
    return clampThreadCount(threads);
}

void rememberStartDirectory() {
    std::string dir = platform::currentDirectory();
    std::snprintf(startDirectory, sizeof startDirectory, "%s", dir.c_str());
}

}  // namespace

// Takes the first place the name appears anywhere in the line. A failed read leaves value
// untouched.
bool readCommandLineSwitch(const std::string& commandLine, const char* name, int& value) {
    size_t at = commandLine.find(name);
    if (at == std::string::npos) return false;
    int32_t read = 0;
    if (!readInt(std::string_view(commandLine).substr(at + std::strlen(name)), read)) return false;
    value = read;
    return true;
}

bool uciStartup(const char* commandLine) {
    std::string switches = commandLine ? commandLine : "";
    std::snprintf(engineName, sizeof engineName, "VelkinChess Sable 2.9 %s", VELKIN_BANNER_SUFFIX);
    std::string dir = programDirectory();
    // Settings files are read relative to the current directory, so they are found beside the
    // program.
    if (!dir.empty()) platform::changeDirectory(dir);

    std::string firstLine;
    // Read before any thread exists. WinBoard mode hands it on to wbLoop as its first command.
    bool haveLine = readWholeLine(stdin, firstLine);
    chooseRunMode(haveLine, firstLine);
    if (runMode != Gui) ignoreInterrupts();

    searchSwitches.useHashTable = 1;
    rememberStartDirectory();
    loadSettingsFiles();
    applyHashSwitch(switches);
    if (runMode != Uci) applyEngineSettings();
    if (runMode == Gui) return true;

    // Both protocol modes size the hash from wbSettings, and UCI mode starts with a single thread.
    activateSettings(wbSettings);
    int threads = protocolThreadCount(switches);
    initEngine(engine, getIntSetting(activeSettings, "HashMB"), threads);
    // uciLoop never returns, so only WinBoard mode reaches wbLoop.
    if (runMode == Uci) uciLoop();
    wbLoop(firstLine);
}
