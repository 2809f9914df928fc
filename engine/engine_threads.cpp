// The engine thread, its helpers and the request slot between them and the
// protocol or window thread.
//
// Hand-off: a request is copied into engine.pending under engine.mutex and
// announced on requestCv; the engine thread takes it under the same lock
// (current.pending is then the busy flag) and announces that on requestCv too.
// When it has finished the request and its report, it clears busy and the
// report mark and notifies idleCv. Slot locks are never held together with
// engine.mutex.
#include "engine/engine_threads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "book/book_file.h"
#include "book/book_probe.h"
#include "book/opening_book.h"
#include "chess/board_tables.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/program_directory.h"
#include "chess/zobrist.h"
#include "engine/game_end.h"
#include "engine/hash_size.h"
#include "engine/position_eval.h"
#include "engine/protocol_output.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "engine/winboard/winboard.h"
#include "eval/bitbases/bitbase.h"
#include "eval/eval_params.h"
#include "eval/nets/net_registry.h"
#include "search/history.h"
#include "search/iterative_deepening.h"
#include "search/reduction_tables.h"
#include "search/search_reports.h"
#include "search/search_switches.h"
#include "search/search_thread.h"
#include "search/thread_counters.h"
#include "tablebase/tablebase_registry.h"

PositionList guiPositionList{};
int32_t guiMaxDepth = 0;

namespace {

constexpr int GuiPositionListCapacity = 200;
constexpr int BookPlyLimit = 70;
constexpr int AnalyzeDepthLimit = 100;
// The search thread whose learning tables start afresh for every search.
constexpr int FreshHistorySlot = 6;

// Set (under engine.mutex) while the engine thread reports a finished request
// after clearing busy: waiting for idle includes the report, so that a caller
// of stopSearch finds the move already written.
bool reportInProgress = false;
// Callers inside stopSearch (under engine.mutex). While one waits, the report
// of the stopped search posts no ponder request: the engine thread would take
// it before the waiter sees idle, and the waiter would wait for a ponder
// search that nothing ends.
int stopsWaiting = 0;

bool isSearchMode(SearchMode mode) {
    return mode == SearchMode::Think || mode == SearchMode::Analyze || mode == SearchMode::Ponder;
}

void clearRequest(SearchRequest& request) {
    request.pending = 0;
    request.ponderMove = NullMove;
    request.mode = SearchMode::None;
}

bool thinkRequestWaits(EngineState& e) {
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.pending.pending && e.pending.mode == SearchMode::Think;
}

void postRequest(EngineState& e, const SearchRequest& request, bool onlyWhenFree) {
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (onlyWhenFree && (e.pending.pending || stopsWaiting > 0)) return;
        e.pending = request;
        e.pending.pending = 1;
    }
    e.requestCv.notify_all();
}

// The repetition table of a request: the game's positions since the last
// irreversible move, before the root.
void fillRepetitions(RepetitionTable& table, const Position& pos) {
    clearRepetitions(table);
    int first = std::max(0, int(pos.ply) - int(pos.halfMoveClock));
    for (int i = first; i < recordedKeyCount(pos.ply); i++)
        addRepetition(table, currentGame.keyHistory[i]);
}

SearchThread* createSearchData(bool mainThread, int slot) {
    auto* thread = new SearchThread();
    clearEvalCaches(*thread);
    thread->isMainThread = mainThread;
    thread->standardThread = slot != FreshHistorySlot;
    return thread;
}

void wakeHelper(ThreadSlot& slot) {
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.startFlag = 1;
    slot.wakeCv.notify_one();
}

void wakeAllHelpers(EngineState& e) {
    for (int i = 1; i < MaxSearchThreads; i++)
        if (e.threads[i].searchThread) wakeHelper(e.threads[i]);
}

void waitForHelper(ThreadSlot& slot) {
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.doneCv.wait(lock, [&] { return slot.startFlag == 0; });
}

PackedScore requestContempt(const EngineState& e, SearchMode mode) {
    if (mode == SearchMode::Analyze) return 0;
    return PackedScore(uint32_t(e.contemptEnd) << 16) + e.contemptMid;
}

int searchDepthLimit() { return guiMaxDepth > 0 ? guiMaxDepth : searchLimits.maxDepth; }

void clearSearchInfoQueue() {
    std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
    searchInfoQueue.clear();
    searchInfoQueueStarts++;
}

// A move that "searchmoves" leaves to the search (every move when it names none).
bool isAllowedRootMove(Move move) {
    int count = std::min(int(searchLimits.searchMoveCount), MaxSearchMoves);
    return count <= 0 || std::find(searchLimits.searchMoves, searchLimits.searchMoves + count, move) !=
                             searchLimits.searchMoves + count;
}

// "hard" and "easy" may arrive while the engine thread reports its move.
bool ponderingAllowed() {
    std::lock_guard<std::mutex> lock(engine.mutex);
    return engine.ponderEnabled != 0;
}

void sleepOneMs() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// The main line as the book move: one move with the book's score.
void setBookLine(SearchThread& main, const BookMoveLine& line, Move move) {
    PvLine& pv = main.pvLines[0];
    pv.bestMove = line.bestMove;
    pv.score = line.score;
    pv.pv.moves[0] = move;
    pv.pv.length = isRealMove(move) ? 1 : 0;
}

Move bookMove(SearchThread& main) {
    int count = 0;
    BookMoveLine line;
    Move move = NullMove;
    chooseBookMove(move, main.rootPosition, line, &count);
    setBookLine(main, line, move);
    reportBookChoice(main, count);
    return isRealMove(move) ? move : NullMove;
}

void showFinalSearchInfo(SearchThread& main) {
    if (!guiSettings.DisplayInfo.load())
        postStatusMessage("");
    else
        showSearchInfo(main);
}

Move think(EngineState& e, SearchThread& main) {
    Move best = NullMove;
    // A "searchmoves" list restricts the root, which the book knows nothing of.
    bool rootRestricted = searchLimits.searchMoveCount > 0;
    if (main.rootPosition.ply < BookPlyLimit && !rootRestricted && getBoolSetting(activeSettings, "BookEnabled"))
        best = bookMove(main);
    if (!isRealMove(best)) {
        postStatusMessage("Thinking....");
        runSearch(e, &best, searchDepthLimit(), main);
        if (runMode == Gui) showFinalSearchInfo(main);
        // The protocol thread reads it under the mutex as it plans a move's time.
        std::lock_guard<std::mutex> lock(e.mutex);
        e.firstSearch = 0;
    }
    return best;
}

// UCI never answers "go infinite" or "go ponder" before "stop" or "ponderhit".
void waitForStop(EngineState& e) {
    while (e.stop.load() == StopNone) sleepOneMs();
}

void waitForPonderDecision(EngineState& e) {
    while (e.stop.load() == StopNone && e.ponderState.load() == Pondering) sleepOneMs();
}

struct TakenRequest {
    SearchMode mode = SearchMode::None;
    bool playable = false;
    bool quit = false;
};

TakenRequest takeRequest(EngineState& e, SearchThread& main) {
    TakenRequest taken;
    {
        std::unique_lock<std::mutex> lock(e.mutex);
        e.requestCv.wait(lock, [&] { return e.pending.pending != 0; });
        if (e.exitThreads.load()) {
            taken.quit = true;
        } else {
            e.current = e.pending;
            clearRequest(e.pending);
            e.stop.exchange(StopNone);
            taken.mode = e.current.mode;
            if (isSearchMode(taken.mode)) {
                uint8_t stalemate = 0;
                std::span<const uint64_t> recorded(currentGame.keyHistory,
                                                   size_t(recordedKeyCount(e.current.position.ply)));
                checkGameEnd(e.current.position, recorded, false, stalemate);
                taken.playable = gameResult == Running || (gameResult == Draw && !stalemate);
                prepareSearch(main, e.current.position, e.tt, e.current.repetitions,
                              requestContempt(e, taken.mode));
                if (taken.mode == SearchMode::Ponder) e.ponderState.exchange(Pondering);
            }
        }
    }
    e.requestCv.notify_all();
    return taken;
}

// Runs the request and answers the move to report (none when nothing is reported).
Move workOn(EngineState& e, SearchThread& main, const TakenRequest& taken, bool& reportNoMove) {
    Move best = NullMove;
    reportNoMove = false;
    switch (taken.mode) {
    case SearchMode::Think:
        if (taken.playable) {
            best = think(e, main);
            if (runMode != Uci && e.stop.load() == StopAbort) return NullMove;
        }
        break;
    case SearchMode::Analyze:
        runSearch(e, &best, AnalyzeDepthLimit, main);
        if (runMode != Uci) return NullMove;
        waitForStop(e);
        break;
    case SearchMode::Ponder:
        runSearch(e, &best, searchLimits.maxDepth, main);
        if (e.ponderState.load() == Pondering) waitForPonderDecision(e);
        if (runMode == Uci) {
            if (e.ponderState.load() == Pondering) waitForStop(e);
        } else if (!(e.ponderState.load() == PonderHit && e.stop.load() != StopAbort)) {
            return NullMove;
        }
        break;
    default:
        return NullMove;
    }
    if (!isSearchMode(taken.mode)) return NullMove;
    // A search stopped before it finished its first iteration still answers
    // with a legal move, and in UCI mode every "go" gets its "bestmove".
    if (!isRealMove(best)) best = fallbackMove(main.rootPosition, e.tt);
    if (!isRealMove(best) && runMode == Uci) reportNoMove = true;
    return best;
}

// An abort that arrives after the search ended but before this point still
// discards the result outside UCI mode (the interface has moved on: "force",
// a new position). One that arrives later waits for the report, and the stop
// code it leaves keeps the report from starting to ponder.
void finishRequest(EngineState& e, Move& best, bool& reportNoMove) {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (runMode != Uci && e.stop.load() == StopAbort) best = NullMove;
    bool reporting = isRealMove(best) || reportNoMove;
    e.current.pending = 0;
    e.current.ponderMove = NullMove;
    e.current.mode = SearchMode::None;
    e.stop.exchange(StopNone);
    e.ponderState.exchange(NotPondering);
    reportInProgress = reporting;
}

void signalIdle(EngineState& e) {
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        reportInProgress = false;
    }
    e.idleCv.notify_all();
}

// A request withdrawn before the engine thread took it still ends its "go"
// with one "bestmove" in UCI mode (a ponder miss answered at once, for example).
void answerWithdrawnRequest(EngineState& e, const Position& position) {
    Move move = fallbackMove(position, e.tt);
    std::string line = uciBestMoveText(move, NullMove, position, chess960 != 0);
    debugLog(line);
    writeProtocolText(line);
}

// A data file that is there but could not be read whole is named right after
// the count line it explains.
void writeProblemLine(const std::string& problem) {
    if (!problem.empty()) writeProtocolText("info string " + problem + "\n");
}

void freeSearchData(ThreadSlot& slot) {
    delete slot.searchThread;
    slot.searchThread = nullptr;
}

// The engine thread's record is made before it starts; a helper makes its own
// (see waitForHelperRecord), so that the helpers of a new thread count fill
// their memory side by side.
void startThread(EngineState& e, int index) {
    ThreadSlot& slot = e.threads[index];
    if (index == 0) slot.searchThread = createSearchData(true, 0);
    slot.startFlag = 0;
    slot.thread = index == 0 ? std::thread(engineThreadMain, 0) : std::thread(helperThreadMain, index);
}

// Once the helper has stored its record under the slot lock, the pointer is
// published to this thread and, through the engine mutex, to every search.
void waitForHelperRecord(ThreadSlot& slot) {
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.doneCv.wait(lock, [&] { return slot.searchThread != nullptr; });
}

void publishHelperRecord(ThreadSlot& slot, SearchThread* record) {
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.searchThread = record;
    }
    slot.doneCv.notify_all();
}

}  // namespace

SearchThread* mainSearchThread(EngineState& e) { return e.threads[0].searchThread; }

bool engineWorksOn(EngineState& e, SearchMode mode) {
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.current.pending && e.current.mode == mode;
}

void initEngine(EngineState& e, int32_t hashMB, int32_t threads) {
    initZobristKeys();
    e.bitbasesLoaded = loadEndgameBitbases(programDirectory(), &e.bitbasesFileProblem);
    e.netsLoaded = initNeuralNets(&e.devNetsLoaded, &e.netsFileProblem);
    initBoardTables();
    initEvalParams();
    initReductionTables();
    allocatePositionList(guiPositionList, GuiPositionListCapacity);
    char line[128];
    std::snprintf(line, sizeof line, "info string %d bitbases loaded.\n", e.bitbasesLoaded);
    writeProtocolText(line);
    writeProblemLine(e.bitbasesFileProblem);
    std::snprintf(line, sizeof line, "info string %d neural nets loaded.\n", e.netsLoaded);
    writeProtocolText(line);
    writeProblemLine(e.netsFileProblem);
    if (tablebaseMaxPieces > 0) {
        std::snprintf(line, sizeof line, "info string %d-man syzygy tablebases loaded.\n", tablebaseMaxPieces);
        writeProtocolText(line);
    }
    makeStartTable(e, hashMB);
    createOpeningBook();
    loadBook(getSetting(activeSettings, "BookPath"));
    guiMaxDepth = 0;
    for (int row = 1; row <= 9; row++) searchSwitch(row) = 1;
    searchSwitches.experiment = 0;
    e.threadCount = 0;
    int count = std::clamp(threads, 1, MaxSearchThreads);
    e.requestedThreads = count;
    setThreadCount(e, count);
}

void setThreadCount(EngineState& e, int32_t count) {
    count = std::clamp(count, 1, MaxSearchThreads);
    stopThreads(e, count);
    if (e.threadCount >= count) {
        e.threadCount = count;
        return;
    }
    int first = std::max(e.threadCount, 0);
    for (int i = first; i < count; i++)
        if (!e.threads[i].searchThread) startThread(e, i);
    for (int i = std::max(first, 1); i < count; i++) waitForHelperRecord(e.threads[i]);
    e.threadCount = count;
}

void changeThreadCount(EngineState& e, int32_t count) {
    count = std::clamp(count, 1, MaxSearchThreads);
    // A running search reads the count as it starts: it ends before the count changes.
    if (mainSearchThread(e)) stopSearch(e, StopAndReport);
    e.requestedThreads = count;
    if (!mainSearchThread(e)) return;
    setThreadCount(e, count);
}

void stopThreads(EngineState& e, int32_t first) {
    if (first < 0) first = 0;
    if (first >= MaxSearchThreads) return;
    bool any = false;
    for (int i = first; i < MaxSearchThreads; i++) any = any || e.threads[i].searchThread;
    if (!any) return;
    if (first == 0) {
        stopSearch(e, StopAbort);
        e.exitThreads.exchange(1);
        e.stop.exchange(StopAbort);
        SearchRequest quit{};
        quit.mode = SearchMode::Quit;
        postRequest(e, quit, true);
    } else {
        e.exitThreads.exchange(1);
    }
    // All are woken before the first join, so that they wind down side by side.
    for (int i = std::max(first, 1); i < MaxSearchThreads; i++)
        if (e.threads[i].searchThread) wakeHelper(e.threads[i]);
    for (int i = first; i < MaxSearchThreads; i++) {
        ThreadSlot& slot = e.threads[i];
        if (!slot.searchThread) continue;
        if (slot.thread.joinable()) slot.thread.join();
        freeSearchData(slot);
        slot.startFlag = 0;
    }
    e.exitThreads.exchange(0);
}

void startSearch(EngineState& e, const Position& position, SearchMode mode) {
    stopSearch(e, StopAbort);
    SearchRequest request{};
    request.position = position;
    request.mode = mode;
    request.ponderMove = NullMove;
    fillRepetitions(request.repetitions, position);
    postRequest(e, request, false);
}

void stopSearch(EngineState& e, uint32_t code) {
    // Outside UCI nothing answers a withdrawn request, and the interface still
    // waits for the move it asked for: the engine thread takes the request and
    // the stop makes it report at once.
    if (code == StopAndReport && runMode != Uci && thinkRequestWaits(e)) waitUntilRequestTaken(e);
    bool answer = false;
    Position withdrawn{};
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (runMode == Uci && e.pending.pending && isSearchMode(e.pending.mode)) {
            answer = true;
            withdrawn = e.pending.position;
        }
        clearRequest(e.pending);
        e.stop.exchange(code);
        stopsWaiting++;
    }
    e.requestCv.notify_all();
    if (answer) answerWithdrawnRequest(e, withdrawn);
    std::unique_lock<std::mutex> lock(e.mutex);
    e.idleCv.wait(lock, [&] { return !e.current.pending && !reportInProgress; });
    stopsWaiting--;
}

void waitUntilIdle(EngineState& e) {
    std::unique_lock<std::mutex> lock(e.mutex);
    e.idleCv.wait(lock, [&] { return !e.current.pending && !reportInProgress; });
}

void waitUntilReported(EngineState& e) {
    std::unique_lock<std::mutex> lock(e.mutex);
    e.idleCv.wait(lock, [] { return !reportInProgress; });
}

void waitUntilRequestTaken(EngineState& e) {
    std::unique_lock<std::mutex> lock(e.mutex);
    e.requestCv.wait(lock, [&] { return !e.pending.pending; });
}

void startPonderFrom(const Position& base, Move reply) {
    if (gameResult != Running || !isRealMove(reply) || !ponderingAllowed() || engine.stop.load() == StopAbort)
        return;
    if (!isMoveLegal(base, reply, true, KindAny)) return;
    SearchRequest request{};
    request.position = base;
    makeMove(request.position, reply);
    clearRepetitions(request.repetitions);
    request.mode = SearchMode::Ponder;
    request.ponderMove = reply;
    postRequest(engine, request, true);
}

void startPonder(Move reply) { startPonderFrom(currentPosition, reply); }

Move runSearch(EngineState& e, Move* best, int32_t depthLimit, SearchThread& main) {
    if (e.requestedThreads != e.threadCount) setThreadCount(e, e.requestedThreads);
    if (runMode == Gui) clearSearchInfoQueue();
    guiPositionList.cursor = guiPositionList.count = 0;
    main.depth = 1;
    e.ttGeneration += 1;
    e.hashFullCache = 0;
    e.searching.exchange(1);
    // A helper clears its counters only once it wakes, and the main thread may
    // report before that: the previous search's counts must not show then.
    for (int i = 1; i < e.threadCount; i++) {
        if (!e.threads[i].searchThread) continue;
        clearSearchCounters(*e.threads[i].searchThread);
        wakeHelper(e.threads[i]);
    }
    Move found = NullMove;
    iterativeDeepening(found, depthLimit, main);
    e.searching.exchange(0);
    for (int i = 1; i < e.threadCount; i++) {
        ThreadSlot& slot = e.threads[i];
        if (!slot.searchThread) continue;
        waitForHelper(slot);
        if (i == FreshHistorySlot) clearHistoryTables(*slot.searchThread);
    }
    // Helpers read the last score as they start; it changes once they are done.
    e.lastScore[main.rootPosition.sideToMove] = main.pvLines[0].score;
    if (best) *best = found;
    return found;
}

void engineThreadMain(int) {
    EngineState& e = engine;
    SearchThread& main = *e.threads[0].searchThread;
    if (e.exitThreads.load()) return;
    for (;;) {
        TakenRequest taken = takeRequest(e, main);
        if (taken.quit) {
            wakeAllHelpers(e);
            return;
        }
        bool reportNoMove = false;
        Move best = workOn(e, main, taken, reportNoMove);
        finishRequest(e, best, reportNoMove);
        if (isRealMove(best)) {
            wbSendMove(best, choosePonderMove(main, best), main);
        } else if (reportNoMove) {
            std::string line = uciBestMoveText(NullMove, NullMove, main.rootPosition, chess960 != 0);
            debugLog(line);
            writeProtocolText(line);
        }
        signalIdle(e);
        // The engine thread ends only through the Quit request: exitThreads is
        // also raised while helpers alone are stopped, which may happen right
        // after this thread went idle.
    }
}

void helperThreadMain(int index) {
    EngineState& e = engine;
    ThreadSlot& slot = e.threads[index];
    SearchThread* record = createSearchData(false, index);
    publishHelperRecord(slot, record);
    SearchThread& thread = *record;
    // exitThreads is read only once woken: the helpers that stay when others
    // are stopped never are, and may be anywhere else in this loop then.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(slot.mutex);
            slot.doneCv.notify_one();
            slot.wakeCv.wait(lock, [&] { return slot.startFlag == 1; });
        }
        if (e.exitThreads.load()) return;
        SearchMode mode = e.current.mode;
        prepareSearch(thread, e.current.position, e.tt, e.current.repetitions, requestContempt(e, mode));
        Move found = NullMove;
        iterativeDeepening(found, searchDepthLimit(), thread);
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            slot.startFlag = 0;
        }
    }
}

Move choosePonderMove(const SearchThread& main, Move best) {
    if (!isRealMove(best)) return NullMove;
    Position after = main.rootPosition;
    if (!isMoveLegal(after, best, true, KindAny)) return NullMove;
    makeMove(after, best);
    if (main.tt && main.tt->buckets) {
        if (const TTEntry* entry = probeTT(*main.tt, after.hash)) {
            Move move = Move(uint16_t(entry->move));
            if (isRealMove(move) && isMoveLegal(after, move, true, KindAny)) return move;
        }
    }
    const PvLine& line = main.pvLines[0];
    if (line.pv.length > 1) {
        Move second = line.pv.moves[1];
        if (isRealMove(second) && isMoveLegal(after, second, true, KindAny)) return second;
    }
    return NullMove;
}

Move fallbackMove(const Position& position, const TranspositionTable& table) {
    Position pos = position;
    if (table.buckets) {
        if (const TTEntry* entry = probeTT(table, pos.hash)) {
            Move move = Move(uint16_t(entry->move));
            if (isRealMove(move) && isMoveLegal(pos, move, true, KindAny) && isAllowedRootMove(move)) return move;
        }
    }
    MoveList list;
    generateLegalMoves(pos, list);
    for (int i = 0; i < list.count; i++)
        if (isAllowedRootMove(list.moves[i])) return list.moves[i];
    return NullMove;
}
