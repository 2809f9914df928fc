// The Syzygy file format: the layout of a mapped table file is read once into
// decoding data (every offset and length checked against the file's size), and
// single values are then read from it by position: index encoding, block
// search and pair-code decompression.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tablebase/material_key.h"
#include "tablebase/probe_position.h"

enum TableKind : int { Wdl = 0, Dtm = 1, Dtz = 2 };

inline constexpr uint32_t TableMagic[3] = {0x5d23e871u, 0x88ac504bu, 0xa50c66d7u};
inline constexpr const char* TableSuffix[3] = {".rtbw", ".rtbm", ".rtbz"};

// One sub-table's compressed value stream.
struct PairsData {
    bool singleValue = false;
    uint8_t value = 0;  // the single value
    uint8_t blockSizeLog2 = 0, indexBits = 0, minLength = 0, maxLength = 0;
    uint32_t realBlocks = 0, blockCount = 0, symbolCount = 0;
    // The leading blocks that have 8 bytes of the file after their end, so
    // that they can be read in whole words.
    uint32_t overreadBlocks = 0;
    uint64_t indexCount = 0;
    const uint8_t* indexTable = nullptr;  // 6 bytes per entry: block, value offset
    const uint8_t* sizeTable = nullptr;   // values per block minus one
    const uint8_t* blocks = nullptr;
    const uint8_t* symbols = nullptr;  // 3 bytes per symbol
    uint32_t firstLength = 0;          // this sub-table's part of the table's symbol lengths
    uint16_t offset[33] = {};          // by code length
    uint64_t base[33] = {};            // first code of each length, left-aligned in 64 bits
    // By the top byte of the bit window: the shortest code length it can start,
    // so that the search for a code's length mostly starts at its end.
    uint8_t shortestLength[256] = {};
    // By the top byte of the bit window: the codes that lie wholly inside it,
    // their bits (low 4 bits) and the values they stand for (the rest), so that
    // a read passes them together.
    uint16_t topByteRun[256] = {};
};

// How one sub-table numbers its positions.
struct SubTableEncoding {
    uint8_t pieces[7] = {};  // piece codes (type | table colour << 3) in index order
    uint8_t norm[7] = {};    // size of the group starting at each place, 0 elsewhere
    uint64_t factor[7] = {};
    uint64_t size = 0;
    PairsData pairs;
};

struct TableDecoding {
    TableKind kind = Wdl;
    bool hasPawns = false, symmetric = false, split = false;
    int men = 0, groups = 1, sides = 1;
    int leadSize = 0;          // pawnless: 3, or 2 when only the kings are unique
    int leadPawns = 0, otherPawns = 0;
    uint8_t leadCode = 0;      // pawn tables: code of the leading pawns
    // Beside the fields every read needs, so that a read touches few cache lines.
    std::vector<uint8_t> symbolLengths;  // values per symbol minus one, all sub-tables
    SubTableEncoding sub[4][2];
    uint8_t dtzFlags[4] = {};
    const uint8_t* map[4][4] = {};
    uint16_t mapCount[4][4] = {};
};

// Reads the layout of a whole mapped file; null when any part of it does not
// fit the material or lies outside the file.
std::unique_ptr<TableDecoding> setupTableDecoding(const uint8_t* file, uint64_t fileSize, TableKind kind,
                                                  const MaterialCounts& material, bool symmetric);

enum class TableRead { Value, OtherSide, Failed };
// The stored value of the position: WDL 0 to 4; DTZ through the value map and
// doubled as the flags say for the given WDL class. flip: the position's Black
// holds the file's first-written men (or, symmetric, Black is to move); bside:
// the side to move plays the second-written men.
TableRead readTableValue(const TableDecoding& table, const ProbePosition& pos, bool flip, bool bside, int wdl,
                         int& value);

// The index tables of the format, exposed for their tests.
struct FormatIndexTables {
    uint64_t binomial[8][64];  // [k][n]
    int8_t triangle[64];
    int8_t diagonal[64];
    int8_t lower[64];
    int16_t kingPairs[10][64];
    int8_t flap[64];
    int8_t twist[64];
    uint64_t pawnIndex[6][24];
    uint64_t pawnFactor[6][4];
};
const FormatIndexTables& formatIndexTables();
