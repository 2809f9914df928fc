#include "engine/startup.h"

#include <cstdio>
#include <cstring>

#include "chess/board_tables.h"
#include "chess/program_directory.h"
#include "chess/zobrist.h"
#include "engine/run_mode.h"
#include "platform/platform.h"

char engineName[4092];

namespace {

bool readLine(char* buffer, int size) {
    if (!std::fgets(buffer, size, stdin)) return false;
    return true;
}

void sendUciHandshake() {
    std::printf("id name %s\n", engineName);
    std::fflush(stdout);
    std::printf("id author Quarrinel\n");
    std::fflush(stdout);
    std::printf("uciok\n");
    std::fflush(stdout);
}

bool startsWithWord(const char* line, const char* word) {
    size_t n = std::strlen(word);
    return std::strncmp(line, word, n) == 0 && (line[n] == 0 || line[n] == ' ' || line[n] == '\n' || line[n] == '\r');
}

// Stands in for the protocol loops until the engine exists: it answers the
// handshake questions and ends on "quit" or at the end of input.
void runProtocolLoop() {
    char line[2048];
    while (readLine(line, sizeof line)) {
        if (startsWithWord(line, "quit")) break;
        if (runMode == Uci && startsWithWord(line, "isready")) {
            std::printf("readyok\n");
            std::fflush(stdout);
        }
        if (runMode == Uci && startsWithWord(line, "uci")) sendUciHandshake();
    }
}

}  // namespace

bool uciStartup(const char*) {
    std::snprintf(engineName, sizeof engineName, "VelkinChess Sable 2.9 %s", VELKIN_BANNER_SUFFIX);
    std::string dir = programDirectory();
    if (!dir.empty()) platform::changeDirectory(dir);
    initZobristKeys();
    initBoardTables();

    runMode = Gui;
    char line[2048];
    if (!readLine(line, sizeof line)) return true;
    if (std::strncmp(line, "uci", 3) == 0) {
        runMode = Uci;
        if (std::strncmp(line, "ucinew", 6) != 0) sendUciHandshake();
    } else {
        runMode = WinBoard;
        std::printf("feature done=0\n");
        std::fflush(stdout);
    }
    runProtocolLoop();
    std::exit(0);
}
