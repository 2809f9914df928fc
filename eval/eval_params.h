// The hand-crafted evaluation's parameters: one array of named groups with
// their defaults, and the tables derived from them that the terms read.
// Filled once at start-up (and rebuilt when a tuner changes a value).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chess/types.h"
#include "eval/packed_score.h"

// Entries below PackedRegionStart are plain integers, the rest PackedScores.
constexpr int EvalParamCount = 4096;
constexpr int PackedRegionStart = 2048;
extern int32_t evalParams[EvalParamCount];

struct EvalParamGroup {
    std::string name;
    int intStart;     // first plain entry
    int packedStart;  // first packed entry, counted from PackedRegionStart
    int intCount;
    int packedCount;
};
extern std::vector<EvalParamGroup> evalParamGroups;
// The next free entry of each region.
extern int nextIntParam;
extern int nextPackedParam;

// Each group's first entry; bound when the group is registered.
extern PackedScore* PawnSquare;
extern PackedScore* KnightSquare;
extern PackedScore* BishopSquare;
extern PackedScore* RookSquare;
extern PackedScore* QueenSquare;
extern PackedScore* KingSquare;
extern int32_t* PawnCoverSquare;
extern int32_t* PawnStormSquare;
extern PackedScore* MaterialV;
extern PackedScore* KnightV;
extern PackedScore* BishopV;
extern PackedScore* RookV;
extern PackedScore* QueenV;
extern PackedScore* TacticalV;
extern int32_t* KingV;
extern PackedScore* PawnV;
extern PackedScore* PassedV;

// Derived tables, [colour][square] unless noted. Black's halves mirror White's.
extern int coverTable[2][64];
extern int stormTable[2][64];
extern PackedScore connectedTable[2][64];
extern PackedScore passedBase[2][64];
extern PackedScore candidateTable[2][64];
extern PackedScore weakCandidateTable[2][64];
extern PackedScore leverPassedTable[2][64];
// [rows to go, +8 for the lone-rook variant][own king distance][enemy king term]
extern PackedScore passedKingTable[16][9][18];

void initEvalParams();

// Registration: a group starts at the two counters; appended entries belong to the last group.
void addParamGroup(const std::string& name);
void appendIntParam(int32_t value);
void appendPackedParam(PackedScore value);
void addSquareTableGroup(PieceType type, const PackedScore values[32]);
void setParamDefaults();

void buildPieceSquareTable();
void buildShelterTable(int table[2][64], const int32_t* group);
void buildScaledPawnTable(PackedScore table[2][64], const PackedScore* filePart, const PackedScore* rankPart,
                          int mgPercent, int egPercent);
void buildPassedKingTable();

// The folded file: a/h 0, b/g 1, c/f 2, d/e 3.
constexpr int foldedFile(int square) {
    int f = fileOf(square);
    return f < 4 ? f : 7 - f;
}
