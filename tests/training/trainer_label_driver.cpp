// Test driver of the trainer check: labels FEN lines of standard input with
// their tablebase result, from White's side, as scored EPD lines.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "chess/board_tables.h"
#include "chess/fen.h"
#include "chess/zobrist.h"
#include "tablebase/tablebase_gates.h"
#include "tablebase/tablebase_registry.h"
#include "tools/fen_lines.h"

namespace {

const char* resultText(WdlResult wdl, bool whiteToMove) {
    int value = int(wdl);
    if (value == 2) return whiteToMove ? "1-0" : "0-1";
    if (value == -2) return whiteToMove ? "0-1" : "1-0";
    return "1/2-1/2";
}

int labelCommand(const char* tables) {
    initTablebases(tables);
    bool read = forEachFenLine(stdin, [](Position& pos, const std::string& line) {
        Move move;
        WdlResult wdl;
        uint32_t dtz = 0;
        probeTablebaseRoot(move, pos, wdl, dtz);
        if (wdl == WdlResult::NoResult) return;  // not in the tables: no label
        std::printf("%s c9 \"%s\";\n", line.c_str(), resultText(wdl, pos.sideToMove == White));
    });
    return read ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    initZobristKeys();
    initBoardTables();
    if (argc == 3 && std::strcmp(argv[1], "label") == 0) return labelCommand(argv[2]);
    std::fprintf(stderr, "usage: trainer-label-driver label SYZYGY-DIR\n");
    return 2;
}
