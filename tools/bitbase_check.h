// Checking the loaded bitbases against the Syzygy tables: positions of a
// record's index, turned to either colour and either wing, are probed through
// the evaluation's bitbase probe and compared with the tables' win/draw/loss.
#pragma once

#include <cstdint>
#include <string>

#include "tools/bitbase_generator.h"

struct BitbaseAgreement {
    uint64_t positions = 0;
    uint64_t agree = 0;
    // The tables give a win to the side a draw record cannot name as winner
    // (a set bit is a draw, a clear one a win for the one side it names).
    uint64_t unrepresentable = 0;
    uint64_t disagree = 0;
    uint64_t noAnswer = 0;  // the probe or the tables gave nothing
    std::string firstDisagreement;
    std::string firstUnrepresentable;
};

// Every legal index when samples is 0, else that many random indices. The
// bitbases and the Syzygy tables must be loaded.
BitbaseAgreement checkBitbaseAgainstTables(const BitbaseEnding& ending, uint64_t samples, uint64_t seed);

struct SolverConsistency {
    uint64_t positions = 0;
    uint64_t inconsistent = 0;
    std::string firstInconsistent;
};

// Every legal index of the ending: the solved value equals the best of its
// successors' solved values (checked forwards, as the retrograde never does).
SolverConsistency checkSolverConsistency(const BitbaseEnding& ending, const EndgameSolver& solver);
