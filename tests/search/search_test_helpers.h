// Small helpers shared by the search tests: squares and moves from their names.
#pragma once

#include "chess/test_setup.h"
#include "chess/types.h"

namespace searchtest {

constexpr int sq(const char* name) { return makeSquare(name[0] - 'a', '8' - name[1]); }
constexpr Move mv(const char* from, const char* to, int promotion = PromoteQueen) {
    return encodeMove(sq(from), sq(to), promotion);
}

}  // namespace searchtest
