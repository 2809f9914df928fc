// The quiescence search, Syzygy probe and perft displays, and the position
// list browser.
#include "gui/developer_displays.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "chess/attacks.h"
#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/perft.h"
#include "engine/engine_threads.h"
#include "engine/new_game.h"
#include "engine/position_eval.h"
#include "gui/board_view.h"
#include "gui/engine_results.h"
#include "gui/main_window.h"
#include "gui/move_list.h"
#include "gui/score_text.h"
#include "gui/side_panel.h"
#include "search/quiescence.h"
#include "search/search_thread.h"
#include "tablebase/tablebase_gates.h"

namespace {

// Each move of the variation goes in with its trailing space only while the text stays within 1023
// characters; the first move that would pass the limit ends the line.
constexpr size_t VariationTextLimit = 1023;
// Depths 1 to 5 each run; sum adds every depth's count, and the leaf-node rate below is worked
// from it.
constexpr int PerftDepths = 5;

// The game's positions since the last irreversible move, before this one.
void fillGameRepetitions(RepetitionTable& table, const Position& pos) {
    clearRepetitions(table);
    // The repetitions start at the last irreversible move: with ply 30 and halfMoveClock 8 the
    // keys from index 22 go in, and a clock longer than the ply clamps to 0. The loop also stops
    // at the game's recorded keys, so a position stepped back to reads none past itself.
    int first = std::max(0, int(pos.ply) - int(pos.halfMoveClock));
    for (int i = first; i < recordedKeyCount(pos.ply) && i < recordedKeyCount(currentGame.plyCount); i++)
        addRepetition(table, currentGame.keyHistory[i]);
}

std::string variationText(const SearchThread& thread) {
    // The moves are played on a copy, so each move's SAN is written from the position it is played
    // in, and the root stays as it was.
    Position copy = thread.rootPosition;
    const PvMoves& pv = thread.pvTable[0];
    std::string text;
    for (uint32_t i = 0; i < pv.length && i < uint32_t(MaxPvMoves); i++) {
        Move move = pv.moves[i];
        if (move == NullMove) break;
        char word[MoveTextSize + 4] = "";
        if (!moveToText(word, move, copy, San)) break;
        std::string piece = std::string(word) + " ";
        if (text.size() + piece.size() > VariationTextLimit) break;
        text += piece;
        // A move with this bit set is written but not played on the copy, so the line ends with
        // it.
        if (move & 0x8000) break;
        makeMove(copy, move);
    }
    // Drops the last space; an empty line stays empty.
    if (!text.empty()) text.pop_back();
    return text;
}

void showDisplayText(const std::string& text) { showStatus(text); }

}  // namespace

// The window thread's own search data: a display never touches what the
// engine's threads use, also while they search. Made at the first display.
std::unique_ptr<SearchThread> guiSearchThread;

// Made on the first call only; its evaluation caches are cleared then and not on later displays.
SearchThread& displaySearchThread() {
    if (!guiSearchThread) {
        guiSearchThread = std::make_unique<SearchThread>();
        clearEvalCaches(*guiSearchThread);
    }
    return *guiSearchThread;
}

std::string quiescenceText(const Position& position) {
    RepetitionTable repetitions{};
    fillGameRepetitions(repetitions, position);
    SearchThread& thread = displaySearchThread();
    prepareSearch(thread, position, engine.tt, repetitions, 0);
    beginIteration(thread, 0, 0);
    Position pos = position;
    // The search runs on a copy, so the position passed in is not changed; thread.nodes is read
    // afterwards for the node count.
    int score = qsearch(pos, -10000, 10000, 0, thread, 0, false);
    char scoreText[64];
    formatScore(scoreText, sizeof scoreText, score, position, ScoreForm::Long);
    char text[2048];
    std::snprintf(text, sizeof text, "QSearch \n  Eval : %s\n  Nodes : %" PRIu64 "\n  %s\n", scoreText, thread.nodes,
                  variationText(thread).c_str());
    return text;
}

void showQuiescence(const Position& position) { showDisplayText(quiescenceText(position)); }

std::string tablebaseProbeText(const Position& position) {
    // A checkmate is answered before any probe.
    if (isCheckmate(position)) return "TB : MATE";
    Move move = NullMove;
    WdlResult wdl = WdlResult::NoResult;
    uint32_t dtz = 0;
    probeTablebaseRoot(move, position, wdl, dtz);
    char text[128];
    bool whiteToMove = position.sideToMove == White;
    switch (wdl) {
    case WdlResult::NoResult:
        // An unfound position shows the count of its pieces from the occupied squares.
        std::snprintf(text, sizeof text, "%s%d", "TB : Position not found.\nPieces : ", popCount(position.occupied));
        break;
    case WdlResult::Win:
    case WdlResult::Loss: {
        // The result is from the side to move's view: a Loss with Black to move gives false ==
        // false, which is WHITE WIN.
        bool whiteWins = (wdl == WdlResult::Win) == whiteToMove;
        std::snprintf(text, sizeof text, "%s%u", whiteWins ? "TB : WHITE WIN " : "TB : BLACK WIN ", dtz);
        break;
    }
    case WdlResult::CursedWin:
    case WdlResult::BlessedLoss: std::snprintf(text, sizeof text, "TB : DRAW (BLESSED/CURSED)"); break;
    case WdlResult::Draw: std::snprintf(text, sizeof text, "TB : DRAW"); break;
    }
    return text;
}

void showTablebaseProbe(const Position& position) { showDisplayText(tablebaseProbeText(position)); }

void showPerft() {
    showDisplayText("Calculating Perft....");
    std::clock_t start = std::clock();
    std::string text;
    uint64_t sum = 0;
    char line[96];
    for (int depth = 1; depth <= PerftDepths; depth++) {
        uint64_t count = perft(currentPosition, depth);
        sum += count;
        std::snprintf(line, sizeof line, "Perft(%d) = %" PRIu64 "\n", depth, count);
        text += line;
    }
    // Processor time of all five depths. The rate is shown only when it is above zero: 5,000,000
    // leaves in 2 seconds give 2.50.
    double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    std::snprintf(line, sizeof line, "\n%.2f seconds\n", seconds);
    text += line;
    if (seconds > 0) {
        std::snprintf(line, sizeof line, "%.2f mil leaf nodes/sec", double(sum) * 1e-6 / seconds);
        text += line;
    }
    showDisplayText(text);
}

void browsePositionList(int step) {
    PositionList& list = guiPositionList;
    if (list.count <= 0 || !list.records) return;
    // The cursor stays in range: with 10 records and the cursor on 9, a step of +1 keeps 9.
    list.cursor = std::clamp(list.cursor + step, 0, list.count - 1);
    const PositionRecord& record = list.records[size_t(list.cursor)];
    Position position{};
    CastlingInfo castling{};
    // The length is bounded by the record's buffer. A record that does not parse leaves the game
    // as it was, but its caption is still shown.
    if (parseFen(position, record.text, strnlen(record.text, PositionTextSize), castling)) {
        // The castling data is copied to the global before the position points at it, because the
        // local copy ends with this call.
        currentCastling = castling;
        position.castling = &currentCastling;
        newGame(0, &position);
        updateMoveInfo(currentPosition, false);
        fillMoveList(currentGame);
        showStatus("Position Pasted.");
        syncMoveList(false);
    }
    char text[PositionCaptionSize + 64];
    // The caption is printed to at most PositionCaptionSize characters, which the buffer holds
    // with the header.
    std::snprintf(text, sizeof text, "Position %d of %d\n\n%.*s", list.cursor + 1, list.count, PositionCaptionSize,
                  record.caption);
    showDisplayText(text);
    redrawBoard();
}
