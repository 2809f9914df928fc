// Reports of the engine thread: the WinBoard thinking line and the report of a
// finished search in the manner of the run mode.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "chess/attacks.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "search/engine_state.h"
#include "engine/engine_threads.h"
#include "engine/game_end.h"
#include "engine/protocol_output.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "engine/winboard/winboard.h"
#include "search/search_clock.h"
#include "search/search_thread.h"

namespace {

constexpr uint32_t FailHigh = 1;
constexpr uint32_t FailLow = 2;

// The position in which the pondered move is expected, kept by the engine
// thread when it starts pondering: the thinking lines name that move while the
// protocol thread may already be changing currentPosition.
Position ponderBase{};

std::string thinkingMoves(const SearchThread& thread, uint32_t bound) {
    const PvLine& line = thread.pvLines[0];
    int length = int(line.pv.length > uint32_t(MaxPvMoves) ? MaxPvMoves : line.pv.length);
    Position pos = thread.rootPosition;
    std::string text;
    for (int i = 0; i < length; i++) {
        Move move = line.pv.moves[i];
        if (move == NullMove) break;
        char san[MoveTextSize];
        if (!moveToText(san, move, pos, San)) break;
        text += san;
        if (!isRealMove(move)) break;
        if (bound == FailLow && i == 1) {
            text += "[--] ";
            break;
        }
        if (bound == FailHigh && i == 0) {
            text += "[++] ";
            break;
        }
        text += ' ';
        makeMove(pos, move);
    }
    return text;
}

bool isLegalIn(const Position& pos, Move move) { return isRealMove(move) && isMoveLegal(pos, move, true, KindAny); }

void reportWinBoardMove(Move best, Move ponder, SearchThread& main) {
    // A move that is not sent is not played: a resignation leaves the game
    // (and the game file) as the interface has it.
    const Position& root = main.rootPosition;
    if (gameResult == Running && checkResignOrDraw(root, main.pvLines[0].score, uint8_t(root.sideToMove))) return;
    // Under the engine mutex: "time", "otim" and "evaluate" go on meanwhile.
    Position afterMove;
    {
        std::lock_guard<std::mutex> lock(engine.mutex);
        appendMoveToRecord(currentGame, best, currentPosition);
        makeMove(currentPosition, best);
        // Once the move is out, the interface may answer at once and the protocol
        // thread then changes currentPosition: pondering starts from this copy.
        afterMove = currentPosition;
    }
    char text[MoveTextSize];
    moveToCoordinateText(text, best, root, chess960 != 0);
    debugLog(std::string("wbSendMove ") + text + "\n");
    writeProtocolText(std::string("move ") + text + "\n");
    if (engineSide != EngineNone) {
        ponderBase = afterMove;
        startPonderFrom(afterMove, ponder);
    }
}

}  // namespace

std::string formatThinking(const SearchThread& thread, uint64_t nodes, uint32_t bound, uint64_t elapsedMs,
                           Move ponderMove, const Position& ponderPosition, bool whitePointOfView) {
    int score = thread.pvLines[0].score;
    if (whitePointOfView && thread.rootPosition.sideToMove == Black) score = -score;
    uint32_t hundredths = uint32_t(std::trunc(0.1f * float(elapsedMs)));
    std::string text;
    if (ponderMove != NullMove) {
        char san[MoveTextSize];
        moveToText(san, ponderMove, ponderPosition, San);
        text += std::string("{ ") + san + "} ";
    }
    text += thinkingMoves(thread, bound);
    char head[128];
    std::snprintf(head, sizeof head, "%d %d %u %" PRIu64 " ", thread.depth, score, hundredths, nodes);
    return head + text + "\n";
}

void wbSendThinking(SearchThread* reporter, uint64_t nodes, uint32_t bound) {
    if (!postThinking || !reporter) return;
    const SearchThread& thread = *reporter;
    // Read on the engine thread (or its reporting search thread) while the
    // request does not change.
    Move ponderMove = engine.ponderState.load() == Pondering ? engine.current.ponderMove : NullMove;
    writeProtocolText(formatThinking(thread, nodes, bound, nowMs() - thread.searchStartMs, ponderMove, ponderBase,
                                     wbSettings.EvalWhitePOV.load() != 0));
}

std::string uciBookMoveText(Move move, const Position& root, bool chess960Flag) {
    if (!isLegalIn(root, move)) return "";
    char text[MoveTextSize];
    moveToCoordinateText(text, move, root, chess960Flag);
    return std::string("info pv ") + text + "\ninfo string book move\n";
}

void reportBookChoice(SearchThread& main, int candidates) {
    if (runMode != Uci) {
        wbSendThinking(&main, uint64_t(candidates), 0);
        return;
    }
    const PvLine& line = main.pvLines[0];
    if (line.pv.length == 0) return;
    std::string text = uciBookMoveText(line.pv.moves[0], main.rootPosition, chess960 != 0);
    debugLog(text);
    writeProtocolText(text);
}

std::string uciBestMoveText(Move best, Move ponder, const Position& root, bool chess960Flag) {
    char bestText[MoveTextSize] = "0000";
    std::string ponderPart;
    if (isRealMove(best)) {
        moveToCoordinateText(bestText, best, root, chess960Flag);
        Position after = root;
        makeMove(after, best);
        if (isLegalIn(after, ponder)) {
            char ponderText[MoveTextSize];
            moveToCoordinateText(ponderText, ponder, after, chess960Flag);
            ponderPart = std::string("ponder ") + ponderText;
        }
    }
    return std::string("bestmove ") + bestText + " " + ponderPart + "\n";
}

void wbSendMove(Move best, Move ponder, SearchThread& main) {
    if (!isRealMove(best)) return;
    switch (runMode) {
    case Uci: {
        std::string line = uciBestMoveText(best, ponder, main.rootPosition, chess960 != 0);
        debugLog(line);
        writeProtocolText(line);
        break;
    }
    case WinBoard:
        reportWinBoardMove(best, ponder, main);
        break;
    case Gui:
        queueEngineResult(best, ponder, main.rootPosition.hash);
        break;
    }
}
