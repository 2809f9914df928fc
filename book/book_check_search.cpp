// The searches of the book check: a shallow search of each book position on a
// record of its own, sharing only the engine's transposition table.
#include "book/book_check_search.h"

#include <memory>

#include "search/engine_state.h"
#include "search/iterative_deepening.h"
#include "search/search.h"
#include "search/search_thread.h"

namespace {

// Built on first use and kept until the process ends.
SearchThread& bookCheckThread() {
    static std::unique_ptr<SearchThread> thread = std::make_unique<SearchThread>();
    return *thread;
}

}  // namespace

void beginBookCheckSearches(const Position& root) {
    RepetitionTable noRepetitions;
    clearRepetitions(noRepetitions);
    prepareSearch(bookCheckThread(), root, engine.tt, noRepetitions, 0);
    buildRootMoves(bookCheckThread());  // a search of the root itself walks these
    engine.searching.store(1);
}

int bookCheckSearchScore(const Position& pos) {
    Position copy = pos;
    SearchThread& thread = bookCheckThread();
    // Book lines run far from the check's start: the searched position counts as
    // one ply below a root, so the per-ply stack is never outrun.
    thread.rootPly = uint32_t(pos.ply > 0 ? pos.ply - 1 : 0);
    return search(copy, -10000, 10000, 3, thread, OrdinaryChild, PvNode, NullMove);
}

void endBookCheckSearches() { engine.searching.store(0); }
