// The searches of the book check: a shallow search of each book position on a
// record of its own, sharing only the engine's transposition table.
#include "book/book_check_search.h"

#include <memory>

#include "engine/engine_state.h"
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
    return search(copy, -10000, 10000, 3, bookCheckThread(), OrdinaryChild, PvNode, NullMove);
}

void endBookCheckSearches() { engine.searching.store(0); }
