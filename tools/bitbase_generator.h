// Building "EndgameBitbases.egb": the index layout of each bitbase record read
// backwards into positions, the bit each position gets from the solved
// endings, the block-deduplicated records and the packed container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bitbase_encoder.h"
#include "tools/endgame_solver.h"

// A position of a record's index, seen from the normalised side (White, moving
// up the board); nothing when the index has no legal position.
struct BitbasePosition {
    int squares[6];
    PieceCode codes[6];
    int count = 0;
    Color sideToMove = White;
};

struct BitbaseEnding {
    int record;
    const char* name;
    const char* material;  // for the solver, normalised side first
    uint64_t bits;
    bool setMeansWin;      // otherwise a set bit is a draw
};

// Records 1 to 8 in file order.
const std::vector<BitbaseEnding>& bitbaseEndings();
const BitbaseEnding* findBitbaseEnding(const std::string& name);

// False when the index has no legal position.
bool bitbasePositionAt(const BitbaseEnding& ending, uint64_t index, BitbasePosition& out);
bool bitbasePositionToBoard(const BitbasePosition& bp, Position& pos);

// How indices without a legal position are filled: each choice is tried and
// the smallest record kept.
enum class FillRule : int { Zero = 0, One = 1, Previous = 2 };
const char* fillRuleName(FillRule rule);

struct BuiltRecord {
    ByteVector bytes;   // the serialised record
    uint32_t blockSize = 0;
    FillRule fill = FillRule::Zero;
    uint64_t legal = 0;  // indices with a legal position
    uint64_t set = 0;    // of them, with the bit set
};

// The bit array of one ending (threads at most 4) with its impossible indices
// marked in `legal`; left unfinished when the solver's stop is raised.
void computeBitbaseBits(const BitbaseEnding& ending, const EndgameSolver& solver, std::vector<uint8_t>& bits,
                        std::vector<uint8_t>& legal, int threads);
// The record with the best fill and block size.
BuiltRecord buildBitbaseRecord(const BitbaseEnding& ending, const EndgameSolver& solver, int threads);
// The record that stands in front of the eight and is never probed.
ByteVector emptyBitbaseRecord();

// Splits decoded bitbase data into its nine serialised records (empty on damage).
std::vector<ByteVector> splitBitbaseRecords(const uint8_t* data, size_t size);
