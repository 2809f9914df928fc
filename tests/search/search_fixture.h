// Shared set-up of the search tests: tables and evaluation initialised once,
// and a searcher (its record on the heap) with a table of its own.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chess/test_setup.h"
#include "search/engine_state.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "search/iterative_deepening.h"
#include "search/reduction_tables.h"
#include "search/search_switches.h"
#include "search/search_thread.h"

inline void initSearchOnce() {
    static bool done = [] {
        initChessOnce();
        initEvalParams();
        buildNeuralNets();  // no weights file here: the hand-crafted evaluation scores
        initReductionTables();
        return true;
    }();
    (void)done;
}

// The piece-square sums come from the evaluation parameters, so positions are
// read after they exist.
inline Position searchPosition(const std::string& fen) {
    initSearchOnce();
    return positionFromFen(fen);
}

// One search thread with its own table.
class Searcher {
public:
    explicit Searcher(uint64_t tableMegabytes = 8) : thread_(std::make_unique<SearchThread>()) {
        initSearchOnce();
        resizeTT(table_, tableMegabytes << 20);
    }
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    SearchThread& thread() { return *thread_; }
    TranspositionTable& table() { return table_; }

    // Ready for a search of the root, with the given earlier positions.
    void prepare(const Position& root, const RepetitionTable* history = nullptr) {
        RepetitionTable empty;
        clearRepetitions(empty);
        prepareSearch(*thread_, root, table_, history ? *history : empty, 0);
    }

    // A fixed-depth search on one thread: no clock, no helpers.
    Move searchToDepth(const Position& root, int depth, const RepetitionTable* history = nullptr) {
        prepare(root, history);
        thread_->isMainThread = 1;
        thread_->timedSearch = 0;
        Move best = NullMove;
        iterativeDeepening(best, depth, *thread_);
        return best;
    }

    const PvLine& line(int index = 0) const { return thread_->pvLines[index]; }

private:
    TranspositionTable table_;
    std::unique_ptr<SearchThread> thread_;
};

// The switches restored when the test ends.
class SavedSwitches {
public:
    SavedSwitches() : saved_(searchSwitches) {}
    ~SavedSwitches() { searchSwitches = saved_; }

private:
    SearchSwitches saved_;
};

// "mate N" as the protocols count it: moves to mate, negative when mated.
inline int mateInMoves(int score) {
    int moves = (MateScore + 1 - (score < 0 ? -score : score)) / 2;
    return score > 0 ? moves : -moves;
}
inline bool isMateScore(int score) { return score > MateRangeScore || score < -MateRangeScore; }

// Several search threads on one table, run the way the engine runs a search:
// the main thread (slot 0) and helpers in slots 1 and up, registered in the
// engine's thread slots while the search runs. The engine's fields and the
// search limits are put back afterwards.
class SearchTeam {
public:
    SearchTeam(int threads, uint64_t tableMegabytes) {
        initSearchOnce();
        resizeTT(table_, tableMegabytes << 20);
        for (int i = 0; i < threads; i++) records_.push_back(std::make_unique<SearchThread>());
    }
    SearchTeam(const SearchTeam&) = delete;
    SearchTeam& operator=(const SearchTeam&) = delete;

    TranspositionTable& table() { return table_; }
    SearchThread& record(int i) { return *records_[size_t(i)]; }
    int size() const { return int(records_.size()); }

    // One search to the depth on every thread; returns the main thread's move.
    Move search(const Position& root, int depth);

private:
    TranspositionTable table_;
    std::vector<std::unique_ptr<SearchThread>> records_;
};

inline Move SearchTeam::search(const Position& root, int depth) {
    const int n = size();
    const SearchLimits savedLimits = searchLimits;
    const int32_t savedCount = engine.threadCount;
    const SearchMode savedMode = engine.current.mode;
    RepetitionTable empty;
    clearRepetitions(empty);
    engine.ttGeneration++;
    for (int i = 0; i < n; i++) {
        SearchThread& t = record(i);
        prepareSearch(t, root, table_, empty, 0);
        t.isMainThread = i == 0;
        t.timedSearch = 1;
        t.standardThread = i != 6;
        engine.threads[i].searchThread = &t;
    }
    engine.threadCount = n;
    engine.current.mode = SearchMode::Think;
    engine.stop = StopNone;
    searchLimits.maxNodes = 0;
    searchLimits.searchMoveCount = 0;
    searchLimits.targetTime = 1e6f;  // the depth ends the search, not the clock
    searchLimits.extraTime = 0;
    engine.searching = 1;

    std::vector<std::thread> helpers;
    std::vector<Move> helperBest(size_t(n), NullMove);
    for (int i = 1; i < n; i++)
        helpers.emplace_back([this, i, depth, &helperBest] { iterativeDeepening(helperBest[size_t(i)], depth, record(i)); });
    Move best = NullMove;
    iterativeDeepening(best, depth, record(0));
    engine.searching = 0;
    for (std::thread& h : helpers) h.join();

    for (int i = 0; i < n; i++) engine.threads[i].searchThread = nullptr;
    engine.threadCount = savedCount;
    engine.current.mode = savedMode;
    searchLimits = savedLimits;
    return best;
}
