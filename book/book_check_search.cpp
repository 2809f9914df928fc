// The searches of the book check. The search thread record, the engine object
// and the search itself are not part of the program yet, so these do nothing
// and every position reads as not searched.
#include "book/book_check_search.h"

#include "chess/types.h"

// To come: prepareSearch(bookCheckThread, root, the engine's table, an empty
// repetition table, zero contempt), then the engine's searching flag set.
void beginBookCheckSearches(const Position&) {}

// To come: search(copy of pos, -10000, 10000, depth 3, bookCheckThread, as a
// principal-variation node) and its score.
int bookCheckSearchScore(const Position&) { return NoScore; }

// To come: the engine's searching flag cleared.
void endBookCheckSearches() {}
