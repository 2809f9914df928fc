// Every position of the sample games (standard and Chess960), loaded once per
// test binary.
#pragma once

#include <string>

#include "chess/test_setup.h"
#include "tools/game_positions.h"

inline const GamePositions& sampleGamePositions() {
    static GamePositions all = [] {
        initChessOnce();
        GamePositions g;
        appendPositionsOfFile(g, std::string(VELKIN_TESTDATA) + "/games/sf-eth.pgn");
        appendPositionsOfFile(g, std::string(VELKIN_TESTDATA) + "/games/sf-eth-frc.pgn");
        return g;
    }();
    return all;
}
