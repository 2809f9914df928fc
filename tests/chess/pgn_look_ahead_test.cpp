// The game reader's look-ahead: pieces come back in the order they were held,
// and whether a comment open before the first held piece closes within them
// agrees with counting the braces of the held pieces one by one, as pieces
// are held and taken back in any order.
#include "chess/pgn_look_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>

namespace {

bool closesByCounting(const std::deque<std::string>& pieces, int depth) {
    for (const std::string& piece : pieces)
        for (char c : piece) {
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            if (depth <= 0) return true;
        }
    return depth <= 0;
}

TEST(PgnLookAhead, HeldPiecesComeBackInOrderAndTellWhereACommentCloses) {
    PgnLookAhead ahead;
    std::deque<std::string> model;
    const char alphabet[] = {'{', '}', 'a', '\n'};
    uint32_t seed = 7;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int step = 0; step < 20000; step++) {
        if (next() % 5 < 3) {
            std::string piece;
            for (size_t n = next() % 6; n > 0; n--) piece += alphabet[next() % sizeof alphabet];
            holdPiece(ahead, piece);
            model.push_back(piece);
        } else {
            std::string piece;
            ASSERT_EQ(takeHeldPiece(ahead, piece), !model.empty()) << step;
            if (model.empty()) continue;
            ASSERT_EQ(piece, model.front()) << step;
            model.pop_front();
        }
        size_t bytes = 0;
        for (const std::string& piece : model) bytes += piece.size();
        ASSERT_EQ(ahead.bytes, bytes) << step;
        for (int depth = 1; depth <= 4; depth++)
            ASSERT_EQ(commentClosesInHeld(ahead, depth), closesByCounting(model, depth)) << step << " " << depth;
    }
}

}  // namespace
