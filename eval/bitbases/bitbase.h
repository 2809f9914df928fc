// The nine endgame bitbases: block-deduplicated bit arrays decoded from the
// container at engine start-up and read without locks by every search thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eval/nets/bit_buffer.h"

// Record order in the decoded data; record 0 is kept but never probed.
enum BitbaseRecordIndex : int {
    UnusedBitbase = 0,
    BitbaseKPK = 1,
    BitbaseKPKP = 2,
    BitbaseKPPK = 3,
    BitbaseKPPKP = 4,
    BitbaseKQKP = 5,
    BitbaseKRKP = 6,
    BitbaseKNPK = 7,
    BitbaseKBPK = 8,
};
constexpr int BitbaseCount = 9;
constexpr size_t BitbaseDecodeBufferSize = 4000000;

// Bit i lies in byte i >> 3 of the bit array; that byte lives in the stored block
// blockIndex[(i >> 3) / blockSize]. A bitbase without blocks is empty.
struct Bitbase {
    uint32_t totalBytes = 0;
    int32_t blockSize = 0;
    uint32_t uniqueBlocks = 0;
    std::vector<uint16_t> blockIndex;
    std::vector<uint8_t> blocks;

    bool empty() const { return blocks.empty(); }
};

extern Bitbase endgameBitbases[BitbaseCount];

// Loads directory + "/EndgameBitbases.egb"; answers how many bitbases were read
// (9, or 0 when the file is missing or damaged). problem (when given) receives
// a sentence naming the file and the fault when the file is there but could not
// be read whole, and is empty otherwise.
int loadEndgameBitbases(const std::string& directory, std::string* problem = nullptr);
// Reads one record at the cursor; a damaged record leaves the bitbase empty.
bool readBitbase(Bitbase& bitbase, BitBuffer& cursor);
// The bit at index, or -1 when the bitbase is empty or the index lies outside it.
int bitbaseBit(const Bitbase& bitbase, uint64_t index);
// Outside the bit array the score is left alone (and the answer is false);
// otherwise a bit equal to setMeansBonus adds bonus, any other sets score to value.
bool testBitbaseBit(const Bitbase& bitbase, uint64_t index, int& score, int bonus, int value, bool setMeansBonus);
