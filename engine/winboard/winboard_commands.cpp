// The WinBoard command loop: each line is recognised by its first word (or as
// a move), keeps the game in currentPosition and currentGame, and posts searches.
#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <string>

#include "book/book_learning.h"
#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/move_text.h"
#include "chess/pgn.h"
#include "engine/command_words.h"
#include "search/engine_state.h"
#include "engine/engine_threads.h"
#include "engine/game_end.h"
#include "engine/new_game.h"
#include "engine/position_eval.h"
#include "engine/protocol_output.h"
#include "engine/active_setting_values.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/time_allocation.h"
#include "engine/winboard/winboard.h"
#include "search/draw_tests.h"

uint8_t wbQuit = 0;
int32_t wbAnalyzing = 0;
std::atomic<uint8_t> postThinking{0};
float wbTimeLeft = 0.0f;
float wbOpponentTimeLeft = 0.0f;
int32_t movesPerPeriod = 0;
int32_t pgnGameCounter = 0;
std::mutex resultQueueMutex;
WinBoardClock wbClock;

namespace {

constexpr float SecondsAsMinutes = 0.016666668f;
constexpr int LoggedGameMinPly = 2;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Set from a refused "setboard" until "new" or an accepted one: the engine's
// own position is then not the interface's, so it neither searches nor takes
// moves, which would answer with moves of another game.
bool positionRefused = false;

// Answers a search request that has no position with the protocol's error line.
bool refusedWithoutPosition(std::string_view command) {
    if (!positionRefused) return false;
    writeProtocolText("Error (no position, the last setboard was refused): " + std::string(command) + "\n");
    return true;
}

// xboard commands that this engine takes and leaves without effect: calling
// them unknown would tell the interface that something went wrong.
bool isIgnoredCommand(std::string_view command) {
    static constexpr std::string_view ignored[] = {"xboard", "rejected", "random", "computer", "rating",
                                                   "ics",    "white",    "black",  "hint",     "bk",  "."};
    return std::find(std::begin(ignored), std::end(ignored), command) != std::end(ignored);
}

bool enginePlaysColour() { return engineSide == EngineWhite || engineSide == EngineBlack; }

// The sides the engine has been asked to move for since "new" or an accepted
// "setboard". The game log names the engine on them: interfaces end a game
// with "force" and then "result", and by then the engine plays no side.
EngineSide sidesPlayed = EngineNone;

EngineSide withSide(EngineSide sides, EngineSide side) {
    if (sides == EngineNone || sides == side) return side;
    if (side == EngineNone) return sides;
    return EngineBoth;
}

// A search for the engine's own move: the side it is made for is one it played.
void thinkForEngineSide(const Position& position) {
    sidesPlayed = withSide(sidesPlayed, engineSide);
    startSearch(engine, position, SearchMode::Think);
}

void sendFeatures() {
    char line[4200];
    std::snprintf(line, sizeof line, "feature myname=\"%s\" name=1 setboard=1 ping=1 smp=1\n", engineName);
    writeProtocolText(line);
    writeProtocolText("feature variants=\"normal,fischerandom\"\n");
    writeProtocolText("feature done=1\n");
}

// The clock's used time of a side, from the time left that the interface sends.
// The engine thread charges the same clock as it reports its move, which may
// happen while these lines arrive (xboard sends them while the engine ponders).
void noteTimeLeft(float centiseconds, Color side) {
    double used = double(wbClock.gameMinutes) * 60000.0 - double(centiseconds) * 10.0;
    std::lock_guard<std::mutex> lock(engine.mutex);
    guiClock.elapsedMs[side] = int32_t(std::clamp(used, double(INT32_MIN), double(INT32_MAX)));
}

// A clock that is no number ("nan", "inf") is not taken, as one that does not read.
bool readClock(const Words& words, float& centiseconds) {
    double value = 0;
    if (words.size() < 2 || !readDouble(words[1], value) || !isUsableClockValue(value)) return false;
    centiseconds = float(value);
    return true;
}

void wbTime(const Words& words) {
    readClock(words, wbTimeLeft);
    if (enginePlaysColour()) noteTimeLeft(wbTimeLeft, Color(engineSide));
}

void wbOtim(const Words& words) {
    readClock(words, wbOpponentTimeLeft);
    if (enginePlaysColour()) noteTimeLeft(wbOpponentTimeLeft, ~Color(engineSide));
}

// Under the engine mutex: the engine thread ends a new game's first search and
// makes its moves under it while the interface's move lines arrive.
void allocateMoveTime() {
    std::lock_guard<std::mutex> lock(engine.mutex);
    allocateTime(engine, wbTimeLeft * 0.01f, movesPerPeriod, wbClock.incrementSeconds);
}

void wbForce() {
    stopSearch(engine, StopAbort);
    wbAnalyzing = 0;
    engineSide = EngineNone;
}

void wbGo() {
    if (refusedWithoutPosition("go")) return;
    stopSearch(engine, StopAbort);
    engineSide = EngineSide(currentPosition.sideToMove);
    wbAnalyzing = 0;
    allocateMoveTime();
    gameResult = Running;
    thinkForEngineSide(currentPosition);
    debugLog("Start Thinking...\n");
}

void refuseSetboard(const std::string& reason) {
    positionRefused = true;
    writeProtocolText("tellusererror Illegal position: " + reason + "\n");
}

void wbSetboard(std::string_view line) {
    // A search's report would play its move on the new board: it ends unreported.
    stopSearch(engine, StopAbort);
    std::string reason;
    positionRefused = !parseFen(currentPosition, textAfterFirstWord(line), currentCastling, &reason);
    if (positionRefused) {
        refuseSetboard(reason);
    } else {
        currentGame.startPosition = currentPosition;
        currentGame.plyCount = 0;
        sidesPlayed = EngineNone;
    }
    if (wbAnalyzing && !positionRefused) startSearch(engine, currentPosition, SearchMode::Analyze);
}

// A line cut short is not read; a "setboard" among them still tells that the
// interface's position is one the engine does not have.
void wbLineTooLong(std::string_view start) {
    std::string why = "line longer than " + std::to_string(MaxProtocolLineLength) + " characters";
    std::string_view command = firstWord(start);
    if (command != "setboard") {
        writeProtocolText("Error (" + why + "): " + std::string(command) + "\n");
        return;
    }
    stopSearch(engine, StopAbort);
    refuseSetboard(why);
}

void wbLevel(std::string_view line) {
    LevelSetting level = parseLevel(textAfterFirstWord(line));
    movesPerPeriod = level.movesPerPeriod;
    wbClock.gameMinutes = level.minutes;
    wbClock.incrementSeconds = level.incrementSeconds;
    wbClock.baseSeconds = level.baseSeconds;
}

void wbCores(const Words& words) {
    int32_t cores = 0;
    if (words.size() >= 2 && readInt(words[1], cores))
        changeThreadCount(engine, cores < 1 ? 1 : cores > MaxSearchThreads ? MaxSearchThreads : cores);
}

void wbNew() {
    // The report of a running search reads the variant and the engine's side.
    stopSearch(engine, StopAbort);
    chess960 = 0;
    wbAnalyzing = 0;
    wbNewGame();
}

// Past the record's limit the moves to replay are not kept: rebuilding would
// give an earlier position than the interface's, so the take-back is refused.
void takeBack(int plies, const char* command) {
    if (!recordReaches(currentGame, currentPosition.ply - plies)) {
        writeProtocolText(std::string("Error (game too long to take back): ") + command + "\n");
        return;
    }
    stopSearch(engine, StopAbort);
    replayRecordToPly(currentGame, currentPosition, currentPosition.ply - plies);
    if (wbAnalyzing && !positionRefused) startSearch(engine, currentPosition, SearchMode::Analyze);
}

// The engine thread may be making its move on the game's position meanwhile.
void wbEvaluate() {
    Position position;
    {
        std::lock_guard<std::mutex> lock(engine.mutex);
        position = currentPosition;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Evaluation: %d\n", evaluatePositionForDisplay(position));
    writeProtocolText(text);
}

bool engineLost() {
    return (gameResult == WhiteWins && engineSide == EngineBlack) ||
           (gameResult == BlackWins && engineSide == EngineWhite);
}

// The game log names the players as the engine played them and gives the time
// control that "level" set: WinBoard mode has no window whose settings would.
PgnGameTags loggedGameTags() {
    PgnGameTags tags = pgnTagsInForce(withSide(sidesPlayed, engineSide));
    tags.baseSeconds = wbClock.baseSeconds;
    tags.incrementSeconds = wbClock.incrementSeconds;
    return tags;
}

// The search is stopped before the game is written: the engine thread records
// its own moves in the same game.
void wbResult(std::string_view line) {
    std::string_view result = textAfterFirstWord(line);
    Words words = splitWords(result);
    std::string_view code = words.empty() ? std::string_view() : words[0];
    stopSearch(engine, StopAbort);
    gameResult = code == "1-0" ? WhiteWins : code == "0-1" ? BlackWins : Draw;
    if (currentPosition.ply > LoggedGameMinPly && getBoolSetting(activeSettings, "LogGames")) {
        pgnGameCounter++;
        appendGameToPgnFile(WinBoardGamesFile, pgnGameCounter, loggedGameTags());
    }
    if (engineLost()) learnBook();
}

void wbDraw() {
    if (acceptsDrawOffer(engine)) writeProtocolText("offer draw\n");
}

void wbAnalyze() {
    stopSearch(engine, StopAbort);
    engineSide = EngineNone;
    wbAnalyzing = 1;
    // The analysis starts with the next accepted "setboard".
    if (refusedWithoutPosition("analyze")) return;
    startSearch(engine, currentPosition, SearchMode::Analyze);
}

// Leaves the analysis that "analyze" started; the engine waits for the next command.
void wbExit() {
    if (!wbAnalyzing) return;
    wbAnalyzing = 0;
    stopSearch(engine, StopAbort);
}

// Every search thread reads the depth limit as it starts: a search in progress
// ends first, and one for the engine's own move still sends its move.
void wbDepth(const Words& words) {
    int32_t depth = 0;
    if (words.size() < 2 || !readInt(words[1], depth)) return;
    stopSearch(engine, StopAndReport);
    searchLimits.maxDepth = clampSearchDepth(depth);
}

// The engine thread decides under the engine mutex whether to ponder.
void setPondering(uint32_t on) {
    std::lock_guard<std::mutex> lock(engine.mutex);
    engine.ponderEnabled = on;
}

// A move asked for before the ping is sent before the pong: the request is
// first left to the engine thread, whose stopped search then reports. Pondering
// is not thinking on a move of the engine's own: it goes on, and the pong comes at once.
void wbPing(const Words& words) {
    waitUntilRequestTaken(engine);
    if (!(engineWorksOn(engine, SearchMode::Ponder) && engine.ponderState.load() == Pondering))
        stopSearch(engine, StopAndReport);
    int32_t n = 0;
    if (words.size() < 2 || !readInt(words[1], n)) n = 0;
    char text[32];
    std::snprintf(text, sizeof text, "pong %d\n", n);
    writeProtocolText(text);
}

bool isMated(const Position& pos) {
    if (!pos.checkers) return false;
    MoveList list;
    generateLegalMoves(pos, list);
    return list.count == 0;
}

void announceGameEnd(const Position& pos) {
    const char* result = nullptr;
    const char* comment = nullptr;
    if (isMated(pos)) {
        bool blackMated = pos.sideToMove == Black;
        result = blackMated ? "1-0" : "0-1";
        comment = blackMated ? "White Mates" : "Black Mates";
    } else if (pos.halfMoveClock >= 100) {
        result = "1/2-1/2";
        comment = "Draw by 50 Move Rule";
    } else if (repetitionCount(pos, currentGame.keyHistory, recordedKeyCount(pos.ply)) >= 2) {
        result = "1/2-1/2";
        comment = "Draw by Repetition";
    }
    if (!result) return;
    writeProtocolText(std::string(result) + " {" + comment + "}\n");
}

// Ponder hit or miss, decided on the board alone.
void resolvePonder(const Position& pos) {
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (!(engine.current.pending && engine.current.mode == SearchMode::Ponder)) return;
    bool same = std::equal(std::begin(pos.board), std::end(pos.board), std::begin(engine.current.position.board));
    engine.ponderState.exchange(same ? PonderHit : PonderMiss);
}

}  // namespace

LevelSetting parseLevel(std::string_view arguments) {
    LevelSetting level;
    Words words = splitWords(arguments);
    if (words.size() >= 1) readInt(words[0], level.movesPerPeriod);
    if (words.size() >= 2) {
        std::string_view time = words[1];
        size_t colon = time.find(':');
        int32_t minutes = 0, seconds = 0;
        if (colon != std::string_view::npos) {
            readInt(time.substr(0, colon), minutes);
            readInt(time.substr(colon + 1), seconds);
            level.minutes = float(minutes) + float(seconds) * SecondsAsMinutes;
        } else {
            readInt(time, minutes);
            level.minutes = float(minutes);
        }
        // Counted whole: the minutes in single precision can fall a hair short.
        int64_t base = int64_t(minutes) * 60 + seconds;
        level.baseSeconds = int32_t(std::clamp<int64_t>(base, INT32_MIN, INT32_MAX));
    }
    double increment = 0;
    if (words.size() >= 3 && readDouble(words[2], increment) && isUsableClockValue(increment))
        level.incrementSeconds = float(increment);
    return level;
}

bool looksLikeMove(std::string_view line) {
    if (line.size() >= 4 && isDigit(line[1]) && isDigit(line[3])) return true;
    return line.find("O-O") != std::string_view::npos;
}

void wbNewGame() {
    newGame(1, nullptr);
    searchLimits.maxDepth = MaxSearchDepth;
    searchLimits.maxNodes = 0;
    engineSide = EngineBlack;
    sidesPlayed = EngineNone;
    positionRefused = false;
}

void wbOpponentMove(std::string_view line, Position& position) {
    std::string text(firstWord(line));
    if (positionRefused) {
        writeProtocolText("Illegal move (no position, the last setboard was refused): " + text + "\n");
        return;
    }
    // The engine thread reads the game as it takes a request, and a search for
    // the engine's own move writes it when it reports: only pondering (which
    // reports nothing into the game and reads no time limit until the hit)
    // goes on under the move. An analysis ends and starts again on the new position.
    waitUntilRequestTaken(engine);
    if (!(engineWorksOn(engine, SearchMode::Ponder) && engine.ponderState.load() == Pondering))
        stopSearch(engine, StopAbort);
    allocateMoveTime();
    if (!applyTextMove(text.c_str(), position, true, currentGame)) {
        writeProtocolText("Illegal move: " + text + "\n");
        if (wbAnalyzing) startSearch(engine, position, SearchMode::Analyze);
        return;
    }
    gameResult = Running;
    announceGameEnd(position);
    debugLog(engineWorksOn(engine, SearchMode::Ponder) ? "SS=PONDER\n" : "SS=NOT PONDER\n");
    if (wbAnalyzing) {
        startSearch(engine, position, SearchMode::Analyze);
        return;
    }
    // After a hit the engine thread may report and move at any time.
    bool engineToMove = engineSide == EngineSide(position.sideToMove);
    resolvePonder(position);
    if (engineToMove && engine.ponderState.load() != PonderHit) thinkForEngineSide(position);
}

void wbCommand(std::string_view rawLine) {
    // A move that the engine thread is playing into the game comes first.
    waitUntilReported(engine);
    std::string_view line = withoutLineEnd(rawLine);
    if (!line.empty()) debugLog("Received : " + std::string(line) + "\n");
    Words words = splitWords(line);
    if (words.empty()) return;
    std::string_view command = words[0];
    if (command == "accepted") return;
    if (command == "name") {
        setPlayerName(activeSettings, std::string(textAfterFirstWord(line)));
        return;
    }
    if (command == "protover") sendFeatures();
    else if (command == "time") wbTime(words);
    else if (command == "otim") wbOtim(words);
    else if (command == "force") wbForce();
    else if (command == "go") wbGo();
    else if (command == "setboard") wbSetboard(line);
    else if (command == "level") wbLevel(line);
    else if (command == "post") postThinking = 1;
    else if (command == "nopost") postThinking = 0;
    else if (command == "hard") setPondering(1);
    else if (command == "easy") setPondering(0);
    else if (command == "cores") wbCores(words);
    else if (command == "new") wbNew();
    else if (command == "variant") {
        if (words.size() >= 2 && words[1] == "fischerandom") chess960 = 1;
    } else if (command == "quit") wbQuit = 1;
    else if (command == "undo") takeBack(1, "undo");
    else if (command == "evaluate") wbEvaluate();
    else if (command == "remove") takeBack(2, "remove");
    else if (command == "result") wbResult(line);
    else if (command == "draw") wbDraw();
    else if (command == "analyze") wbAnalyze();
    else if (command == "exit") wbExit();
    else if (command == "sd") wbDepth(words);
    else if (line == "?") engine.stop.exchange(StopAndReport);
    else if (command == "ping") wbPing(words);
    else if (looksLikeMove(line)) {
        wbOpponentMove(line, currentPosition);
    } else if (!isIgnoredCommand(command)) {
        writeProtocolText("Error (unknown command): " + std::string(command) + "\n");
    }
}

void wbLoop(const std::string& firstLine) {
    wbNewGame();
    engine.debugLog = getBoolSetting(wbSettings, "DebugLog");
    wbCommand(firstLine);
    std::string line;
    while (!wbQuit) {
        LineRead read = readProtocolLine(stdin, line);
        if (read == LineRead::End) break;
        if (read == LineRead::TooLong)
            wbLineTooLong(line);
        else
            wbCommand(line);
    }
    stopThreads(engine, 0);
    std::fflush(stdout);
    std::exit(0);
}
