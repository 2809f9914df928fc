// Registers the parameter groups with their defaults and builds the derived
// tables. The passed-pawn king table is computed in single precision; eval/ is
// compiled without floating-point contraction so it comes out the same in
// every build.
#include "eval/eval_params.h"

#include <algorithm>
#include <cmath>

#include "chess/position.h"
#include "eval/eval_param_defaults.h"

int32_t evalParams[EvalParamCount];
std::vector<EvalParamGroup> evalParamGroups;
int nextIntParam = 0;
int nextPackedParam = 0;

PackedScore* PawnSquare = nullptr;
PackedScore* KnightSquare = nullptr;
PackedScore* BishopSquare = nullptr;
PackedScore* RookSquare = nullptr;
PackedScore* QueenSquare = nullptr;
PackedScore* KingSquare = nullptr;
int32_t* PawnCoverSquare = nullptr;
int32_t* PawnStormSquare = nullptr;
PackedScore* MaterialV = nullptr;
PackedScore* KnightV = nullptr;
PackedScore* BishopV = nullptr;
PackedScore* RookV = nullptr;
PackedScore* QueenV = nullptr;
PackedScore* TacticalV = nullptr;
int32_t* KingV = nullptr;
PackedScore* PawnV = nullptr;
PackedScore* PassedV = nullptr;

int coverTable[2][64];
int stormTable[2][64];
PackedScore connectedTable[2][64];
PackedScore passedBase[2][64];
PackedScore candidateTable[2][64];
PackedScore weakCandidateTable[2][64];
PackedScore leverPassedTable[2][64];
// buildPassedKingTable fills only rows-to-go 1–7 and 9–15, with own distance 0–7, so rows 0 and 8
// and own distance 8 stay zero.
PackedScore passedKingTable[16][9][18];

namespace {

using eval_defaults::ScorePair;

// Pointers into the single parameter array; packed indexes are counted from PackedRegionStart, so
// packedEntry(0) is evalParams[2048].
int32_t* intEntry(int index) { return &evalParams[index]; }
PackedScore* packedEntry(int index) { return &evalParams[PackedRegionStart + index]; }

// Starts a new group and takes the pointer to its first entry before appending, so the pointer
// covers the N defaults in their given order.
template <int N>
PackedScore* addPackedGroup(const char* name, const ScorePair (&values)[N]) {
    addParamGroup(name);
    PackedScore* first = packedEntry(nextPackedParam);
    for (const ScorePair& v : values) appendPackedParam(makeScore(v.mg, v.eg));
    return first;
}

template <int N>
int32_t* addIntGroup(const char* name, const int32_t (&values)[N]) {
    addParamGroup(name);
    int32_t* first = intEntry(nextIntParam);
    for (int32_t v : values) appendIntParam(v);
    return first;
}

// Returns a reference to the global pointer, so assigning through it binds that piece's square
// group; indexed by piece type in the same Pawn-to-King order as buildPieceSquareTable uses.
PackedScore*& squareGroupOf(PieceType type) {
    static PackedScore** const groups[6] = {&PawnSquare, &KnightSquare, &BishopSquare,
                                            &RookSquare, &QueenSquare, &KingSquare};
    return *groups[type];
}

// The 32 entries are 8 rows by 4 folded files; each mg/eg pair is packed before it is registered.
void registerSquareGroup(PieceType type, const ScorePair (&values)[32]) {
    PackedScore packed[32];
    for (int i = 0; i < 32; i++) packed[i] = makeScore(values[i].mg, values[i].eg);
    addSquareTableGroup(type, packed);
}

// Resets the groups and both counters, so registration always writes from the first entry; the
// call order fixes every group's position, and reordering shifts the index of each later entry.
void registerAllGroups() {
    evalParamGroups.clear();
    nextIntParam = nextPackedParam = 0;
    registerSquareGroup(Pawn, eval_defaults::PawnSquare);
    registerSquareGroup(Knight, eval_defaults::KnightSquare);
    registerSquareGroup(Bishop, eval_defaults::BishopSquare);
    registerSquareGroup(Rook, eval_defaults::RookSquare);
    registerSquareGroup(Queen, eval_defaults::QueenSquare);
    registerSquareGroup(King, eval_defaults::KingSquare);
    PawnCoverSquare = addIntGroup("PawnCoverSquare", eval_defaults::PawnCoverSquare);
    PawnStormSquare = addIntGroup("PawnStormSquare", eval_defaults::PawnStormSquare);
    setParamDefaults();
}

// The first entry of each value group is the piece's material, added to each of its squares; the
// king gets none.
int baseValueOf(PieceType type) {
    switch (type) {
    case Pawn: return PawnV[0];
    case Knight: return KnightV[0];
    case Bishop: return BishopV[0];
    case Rook: return RookV[0];
    case Queen: return QueenV[0];
    default: return 0;
    }
}

// Truncation toward zero of a percentage of one half.
int percentOf(int value, int percent) { return value * percent / 100; }

}  // namespace

// Counts start at zero; appendIntParam and appendPackedParam grow only the last group, so a
// group's entries must be appended before the next group is added.
void addParamGroup(const std::string& name) {
    evalParamGroups.push_back({name, nextIntParam, nextPackedParam, 0, 0});
}

void appendIntParam(int32_t value) {
    evalParams[nextIntParam++] = value;
    evalParamGroups.back().intCount++;
}

void appendPackedParam(PackedScore value) {
    evalParams[PackedRegionStart + nextPackedParam++] = value;
    evalParamGroups.back().packedCount++;
}

// The group is named from PieceNames plus "Square", and the piece's pointer is bound to the first
// appended entry.
void addSquareTableGroup(PieceType type, const PackedScore values[32]) {
    addParamGroup(std::string(PieceNames[type]) + "Square");
    PackedScore* first = packedEntry(nextPackedParam);
    for (int i = 0; i < 32; i++) appendPackedParam(values[i]);
    squareGroupOf(type) = first;
}

// Continues from the counters left by the square and shelter groups, so it must run after them.
void setParamDefaults() {
    MaterialV = addPackedGroup("MaterialV", eval_defaults::MaterialV);
    KnightV = addPackedGroup("KnightV", eval_defaults::KnightV);
    BishopV = addPackedGroup("BishopV", eval_defaults::BishopV);
    RookV = addPackedGroup("RookV", eval_defaults::RookV);
    QueenV = addPackedGroup("QueenV", eval_defaults::QueenV);
    TacticalV = addPackedGroup("TacticalV", eval_defaults::TacticalV);
    KingV = addIntGroup("KingV", eval_defaults::KingV);
    PawnV = addPackedGroup("PawnV", eval_defaults::PawnV);
    PassedV = addPackedGroup("PassedV", eval_defaults::PassedV);
}

// White's entry is the folded-table value plus material; Black's is its negation at the vertically
// mirrored square (s ^ 56), so summing all men gives a score from White's view. Example: s = 54 is
// row 6, file 6, folded file 1, group index 25; Black's entry goes to square 14.
void buildPieceSquareTable() {
    const PackedScore* groups[6] = {PawnSquare, KnightSquare, BishopSquare, RookSquare, QueenSquare, KingSquare};
    for (int code = 0; code < 16; code++)
        for (int s = 0; s < 64; s++) pieceSquareTable[code][s] = 0;
    for (int t = Pawn; t <= King; t++) {
        PieceType type = PieceType(t);
        for (int s = 0; s < 64; s++) {
            PackedScore white = groups[t][rowOf(s) * 4 + foldedFile(s)] + baseValueOf(type);
            pieceSquareTable[makePieceCode(White, type)][s] = white;
            pieceSquareTable[makePieceCode(Black, type)][s ^ 56] = -white;
        }
    }
}

// Unlike the piece tables, Black's half is mirrored but not negated, so both colours read the same
// value for the same relative square.
void buildShelterTable(int table[2][64], const int32_t* group) {
    for (int s = 0; s < 64; s++) {
        table[White][s] = group[rowOf(s) * 4 + foldedFile(s)];
        table[Black][s ^ 56] = table[White][s];
    }
}

// The rank part is indexed by 6 - row, so row 6 reads rankPart[0] and row 1 reads rankPart[5];
// each half is scaled by its own percentage, truncated toward zero, and Black stores the same
// entry at the mirrored square.
void buildScaledPawnTable(PackedScore table[2][64], const PackedScore* filePart, const PackedScore* rankPart,
                          int mgPercent, int egPercent) {
    for (int s = 0; s < 64; s++) {
        int row = rowOf(s);
        PackedScore entry = 0;
        // Pawns never stand on ranks 1 and 8 in play; their entries stay 0.
        if (row >= 1 && row <= 6) {
            PackedScore v = filePart[foldedFile(s)] + rankPart[6 - row];
            entry = makeScore(percentOf(mgOf(v), mgPercent), percentOf(egOf(v), egPercent));
        }
        table[White][s] = entry;
        table[Black][s ^ 56] = entry;
    }
}

// The enemy-king term e counts half steps: it adds the entries at e/2 and (e+1)/2, so e = 5 sums
// PassedV[20] and PassedV[21], and the factor 0.005 makes that their average at weight 0.01. Own
// distance reads PassedV[10 + d], and rows to go 6 and 7 share the last scale entry PassedV[31].
void buildPassedKingTable() {
    for (auto& plane : passedKingTable)
        for (auto& row : plane)
            for (PackedScore& entry : row) entry = 0;
    const float ownKingFactor = 0.01f;
    const float enemyKingFactor = 0.005f;
    const float percent = 0.01f;
    // The endgame half of PassedV[54] is a percentage applied to the endgame result of the
    // lone-rook rows t + 8.
    const int rookOnlyEg = egOf(PassedV[54]);
    for (int t = 1; t <= 7; t++)
        for (int d = 0; d <= 7; d++)
            for (int e = 0; e <= 17; e++) {
                float x[2];
                for (int h = 0; h < 2; h++) {
                    auto half = [h](PackedScore v) { return h == 0 ? mgOf(v) : egOf(v); };
                    int enemy = half(PassedV[18 + std::min(e / 2, 7)]) + half(PassedV[18 + std::min((e + 1) / 2, 7)]);
                    int own = half(PassedV[10 + d]);
                    int scale = half(PassedV[26 + std::min(t - 1, 5)]);
                    x[h] = (float(enemy) * enemyKingFactor + float(own) * ownKingFactor) * float(scale);
                }
                // Truncation toward zero; the lone-rook variant keeps this same middlegame half.
                int mg = int(std::trunc(x[0]));
                passedKingTable[t][d][e] = makeScore(mg, int(std::trunc(x[1])));
                float rookOnly = float(rookOnlyEg) * x[1] * percent;
                passedKingTable[t + 8][d][e] = makeScore(mg, int(std::trunc(rookOnly)));
            }
}

// Registration happens only once; later calls keep the current, possibly tuned, values and rebuild
// every derived table from them. The piece-square build needs the value groups that
// setParamDefaults registers.
void initEvalParams() {
    if (evalParamGroups.empty()) registerAllGroups();
    buildPieceSquareTable();
    buildShelterTable(coverTable, PawnCoverSquare);
    buildShelterTable(stormTable, PawnStormSquare);
    // PawnV holds the connected rank part at 18–23 and the file part at 24–27; PassedV holds its
    // rank part at 0–5 and file part at 6–9. The candidate tables take their mg and eg percentages
    // from the two halves of PassedV[55] and PassedV[56].
    buildScaledPawnTable(connectedTable, PawnV + 24, PawnV + 18, 100, 100);
    buildScaledPawnTable(passedBase, PassedV + 6, PassedV + 0, 100, 100);
    buildScaledPawnTable(candidateTable, PassedV + 6, PassedV + 0, mgOf(PassedV[55]), egOf(PassedV[55]));
    buildScaledPawnTable(weakCandidateTable, PassedV + 6, PassedV + 0, mgOf(PassedV[56]), egOf(PassedV[56]));
    buildScaledPawnTable(leverPassedTable, PassedV + 6, PassedV + 0, 90, 100);
    buildPassedKingTable();
}
