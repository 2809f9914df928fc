// The UCI command loop: reading lines, recognising each command by its first
// word, setting up positions and limits, and posting searches.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/movegen.h"
#include "engine/command_words.h"
#include "search/engine_state.h"
#include "engine/engine_threads.h"
#include "engine/new_game.h"
#include "engine/position_eval.h"
#include "engine/protocol_output.h"
#include "engine/time_allocation.h"
#include "engine/uci/uci.h"
#include "engine/winboard/winboard.h"

namespace {

constexpr const char* StartPositionFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Without any clock the depth and node limits decide, as in bench.
constexpr float UnlimitedSeconds = 10000.0f;
constexpr float MoveTimeShare = 0.00098f;  // 98 % of "movetime", in seconds
constexpr double DefaultRemainingMs = 1.0;

// Set while the interface's last position was refused: the engine's own
// position is then not the interface's, and searching it would answer a move
// of another game.
bool positionRefused = false;

void refusePosition(const std::string& why) {
    positionRefused = true;
    writeProtocolText("info string " + why + "\n");
}

void answerGoWithoutPosition() {
    std::string bestMove = uciBestMoveText(NullMove, NullMove, currentPosition, false);
    debugLog(bestMove);
    writeProtocolText("info string No search: the last position was refused\n" + bestMove);
}

bool isGoKeyword(std::string_view word) {
    static constexpr std::string_view keywords[] = {"searchmoves", "ponder", "wtime",    "btime", "winc", "binc",
                                                    "movestogo",   "depth",  "nodes",    "mate",  "movetime",
                                                    "infinite"};
    for (std::string_view k : keywords)
        if (word == k) return true;
    return false;
}

// The legal move of the position that the word names: its coordinate text as
// reports write it, or the king-takes-rook form of a castling; none otherwise.
Move legalMoveNamed(const Position& position, const MoveList& legal, std::string_view word) {
    Move plain = parseCoordinateMove(std::string(word).c_str());
    for (int i = 0; i < legal.count; i++) {
        char text[MoveTextSize];
        moveToCoordinateText(text, legal.moves[i], position, chess960 != 0);
        if (word == text || legal.moves[i] == plain) return legal.moves[i];
    }
    return NullMove;
}

// The root moves of "searchmoves", as the generator writes them, so that the
// root finds them; words that name no legal move are left out.
void readSearchMoves(const Words& words) {
    searchLimits.searchMoveCount = 0;
    int i = findWord(words, "searchmoves");
    if (i < 0) return;
    MoveList legal;
    generateLegalMoves(currentPosition, legal);
    for (i++; i < int(words.size()) && !isGoKeyword(words[i]); i++) {
        Move move = legalMoveNamed(currentPosition, legal, words[i]);
        if (isRealMove(move) && searchLimits.searchMoveCount < MaxSearchMoves)
            searchLimits.searchMoves[searchLimits.searchMoveCount++] = move;
    }
}

// "mate N": the search ends once it has found a mate in N moves or fewer.
void readMateLimit(const Words& words) {
    int32_t moves = 0;
    searchLimits.mateMoves = readIntAfter(words, "mate", moves) && moves > 0 ? std::min(moves, MaxSearchDepth) : 0;
}

void goInfinite(const Words& words) {
    readSearchMoves(words);
    readMateLimit(words);
    engineSide = EngineNone;
    startSearch(engine, currentPosition, SearchMode::Analyze);
}

// A clock that is no number, or none in single precision ("nan", "inf",
// "1e300"), counts as not given: the 1 ms default, so the engine answers at
// once instead of searching until "stop".
double readClockMs(const Words& words, std::string_view keyword) {
    double ms = DefaultRemainingMs;
    if (!readDoubleAfter(words, keyword, ms) || !isUsableClockValue(ms)) ms = DefaultRemainingMs;
    return ms;
}

void setTimeLimits(const Words& words) {
    bool whiteToMove = currentPosition.sideToMove == White;
    double whiteMs = readClockMs(words, "wtime");
    double blackMs = readClockMs(words, "btime");
    float remaining = float(whiteToMove ? whiteMs : blackMs) * 0.001f;

    float increment = 0.0f;
    int32_t incrementMs = 0;
    if (readIntAfter(words, whiteToMove ? "winc" : "binc", incrementMs)) increment = float(incrementMs) * 0.001f;

    if (hasWord(words, "movestogo")) {
        int32_t movesToGo = 0;
        if (readIntAfter(words, "movestogo", movesToGo)) allocateTimeForMoves(movesToGo, remaining, increment);
    } else {
        allocateTime(engine, remaining, 0, increment);
    }
    if (!hasWord(words, "wtime") && !hasWord(words, "btime") && !hasWord(words, "movetime")) {
        searchLimits.targetTime = UnlimitedSeconds;
        searchLimits.extraTime = 0.0f;
    }
    if (hasWord(words, "movetime")) {
        searchLimits.extraTime = 0.0f;
        int32_t moveTimeMs = 0;
        if (readIntAfter(words, "movetime", moveTimeMs)) searchLimits.targetTime = float(moveTimeMs) * MoveTimeShare;
    }
}

void goTimed(const Words& words) {
    readSearchMoves(words);
    int32_t depth = MaxSearchDepth;
    searchLimits.maxDepth = readIntAfter(words, "depth", depth) ? clampSearchDepth(depth) : MaxSearchDepth;
    readMateLimit(words);
    // Without a depth of its own a mate search goes no deeper than finding such
    // a mate takes, so that a position without one is answered too.
    if (searchLimits.mateMoves > 0 && !hasWord(words, "depth"))
        searchLimits.maxDepth = mateSearchDepth(searchLimits.mateMoves);
    int64_t nodes = 0;
    searchLimits.maxNodes = readInt64After(words, "nodes", nodes) && nodes > 0 ? uint64_t(nodes) : 0;
    setTimeLimits(words);
    engineSide = EngineSide(currentPosition.sideToMove);
    if (hasWord(words, "ponder")) {
        startSearch(engine, currentPosition, SearchMode::Ponder);
        debugLog("Start Ponder...\n");
    } else {
        startSearch(engine, currentPosition, SearchMode::Think);
        debugLog("Start Thinking...\n");
    }
}

void uciGo(std::string_view line) {
    stopSearch(engine, StopAbort);
    if (positionRefused) {
        answerGoWithoutPosition();
        return;
    }
    Words words = splitWords(line);
    if (hasWord(words, "infinite"))
        goInfinite(words);
    else
        goTimed(words);
}

void uciIsReady() {
    waitUntilRequestTaken(engine);
    debugLog("readyok\n");
    writeProtocolText("readyok\n");
}

// The engine thread marks a Ponder request as pondering when it takes it, so
// the hit must come after that; a hit while nothing is pondered means nothing.
void uciPonderHit() {
    waitUntilRequestTaken(engine);
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (engine.current.pending && engine.current.mode == SearchMode::Ponder) engine.ponderState.exchange(PonderHit);
}

void uciEval() {
    char text[64];
    std::snprintf(text, sizeof text, "info string %d eval\n", evaluatePositionForDisplay(currentPosition));
    writeProtocolText(text);
}

void startGameRecordAt(const Position& start) {
    currentGame.startPosition = start;
    currentGame.plyCount = 0;
}

}  // namespace

bool applyUciMoveToken(std::string_view token, Position& position) {
    std::string text(token);
    return applyTextMove(text.c_str(), position, true, currentGame);
}

void uciPosition(std::string_view line) {
    // The search threads read the position's castling record and the reports
    // read the game: a search still running (or just posted) ends first.
    stopSearch(engine, StopAndReport);
    Words words = splitWords(line);
    int movesIndex = findWord(words, "moves");
    std::string_view base = words.size() >= 2 ? words[1] : std::string_view();
    if (base == "startpos") {
        parseFen(currentPosition, StartPositionFen, currentCastling);
        startGameRecordAt(currentPosition);
        positionRefused = false;
    } else if (base == "fen") {
        std::string fen = joinWords(words, 2, movesIndex < 0 ? int(words.size()) : movesIndex);
        // A text that does not read leaves the game as it was: its moves would
        // belong to another position.
        std::string reason;
        if (!parseFen(currentPosition, fen, currentCastling, &reason)) {
            refusePosition("Refused position fen \"" + fen + "\": " + reason);
            return;
        }
        startGameRecordAt(currentPosition);
        positionRefused = false;
    } else if (base != "moves") {
        refusePosition("Refused position: startpos or fen expected");
        return;
    } else if (positionRefused) {
        refusePosition("Refused position: no position for the moves, the last one was refused");
        return;
    }
    if (movesIndex < 0) return;
    for (int i = movesIndex + 1; i < int(words.size()); i++) {
        if (applyUciMoveToken(words[i], currentPosition)) continue;
        refusePosition("Refused position: illegal move " + std::string(words[i]) + " (move " +
                       std::to_string(i - movesIndex) + ")");
        return;
    }
}

// A line cut short is not read; a position line among them still tells that
// the interface's position is one the engine does not have.
void uciLineTooLong(std::string_view start) {
    std::string why = "longer than " + std::to_string(MaxProtocolLineLength) + " characters";
    if (firstWord(start) != "position") {
        writeProtocolText("info string Line " + why + " ignored\n");
        return;
    }
    stopSearch(engine, StopAndReport);
    refusePosition("Refused position: the line is " + why);
}

bool uciCommand(std::string_view rawLine) {
    std::string_view line = withoutLineEnd(rawLine);
    if (!line.empty()) debugLog("Received : " + std::string(line) + "\n");
    std::string_view command = firstWord(line);
    if (command == "isready") uciIsReady();
    else if (command == "go") uciGo(line);
    else if (command == "ponderhit") uciPonderHit();
    else if (command == "stop") stopSearch(engine, StopAndReport);
    else if (command == "eval") uciEval();
    else if (command == "quit") return false;
    else if (command == "ucinewgame") newGame(0, nullptr);
    else if (command == "position") uciPosition(line);
    else if (command == "setoption") uciSetOption(line);
    return true;
}

void uciLoop() {
    // Like every UCI engine: a "go" before any "position" searches the start.
    uciPosition("position startpos");
    std::string line;
    for (LineRead read = readProtocolLine(stdin, line); read != LineRead::End; read = readProtocolLine(stdin, line)) {
        if (read == LineRead::TooLong) {
            uciLineTooLong(line);
            continue;
        }
        if (!uciCommand(line)) break;
    }
    stopThreads(engine, 0);
    std::fflush(stdout);
    std::exit(0);
}
