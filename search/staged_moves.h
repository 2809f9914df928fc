// Staged move generation of the main search below the root. Out of check the
// stages are: the table move, captures and promotions, killers and the counter
// move, quiet moves (castling included), then the captures that lose material
// and the under-promotions that were set aside. In check there is one stage of
// evasions. Later stages are generated only when the earlier ones did not end
// the node, and every legal move comes out exactly once.
#pragma once

#include "chess/movegen.h"

struct SearchThread;

enum MoveStage : int {
    StageTableMove = 0,
    StageCaptures = 1,
    StageKillers = 2,
    StageQuiets = 3,
    StageSetAside = 4,
    StageEvasions = 5,
    StageDone = 6,
};

constexpr int MaxSetAside = 32;

struct StagedMoves {
    int stage;      // the stage being worked through
    int moveStage;  // the stage of the move produced last
    MoveList list;
    int next;
    Move setAside[MaxSetAside];
    int setAsideCount;
    Move ttMove;  // the table move, once it has been produced in stage 0
    Move candidateTtMove;
    Move killers[2];
    Move counter;
    Move produced[3];  // killers and counter move produced in stage 2
    int producedCount;
    int context1, context2, context4;
};

// Sets up the node's stages. In check the evasions are generated and ordered
// at once, and the ply's evasionCount is set; out of check it is cleared.
void startStagedMoves(StagedMoves& s, const Position& pos, SearchThread& thread, int ply, Move ttMove, int context1,
                      int context2, int context4);
// The next legal move and the stage it came from; the null move when all are done.
Move nextStagedMove(StagedMoves& s, const Position& pos, const SearchThread& thread, int& stageOut);
// Scores quiet moves by quiet history and the continuation history of the
// moves one, two and four plies earlier, and sorts them.
void orderQuietMoves(MoveList& list, const Position& pos, const SearchThread& thread, int context1, int context2,
                     int context4);
// The history sum that scores a quiet move (16-bit wrap-around).
int16_t quietHistoryScore(const SearchThread& thread, PieceCode moved, Move move, int context1, int context2,
                          int context4);
