// Bitbase records: parsing the decoded container data into the nine bitbases
// and reading single bits. Every size and block number taken from the data is
// checked before it is used, so a damaged record only leaves its bitbase empty.
#include "eval/bitbases/bitbase.h"

#include <cstring>
#include <memory>
#include <new>

#include "eval/bitbases/bitbase_archive.h"
#include "platform/data_file_check.h"

Bitbase endgameBitbases[BitbaseCount];

namespace {

uint64_t bytesLeft(const BitBuffer& cursor) {
    return cursor.byteIndex < cursor.size ? cursor.size - cursor.byteIndex : 0;
}

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The lookup masks the byte offset with blockSize - 1 and needs a whole block
// number for every byte, so anything but a power of two dividing totalBytes is damage.
bool layoutIsSound(uint32_t totalBytes, int32_t blockSize) {
    return isPowerOfTwo(blockSize) && totalBytes % uint32_t(blockSize) == 0;
}

uint16_t readLittleEndian16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool readBitbase(Bitbase& bitbase, BitBuffer& cursor) {
    bitbase = Bitbase{};
    uint32_t totalBytes = readU32(cursor);
    uint32_t uniqueBlocks = readU32(cursor);
    int32_t blockSize = int32_t(readU32(cursor));
    if (!layoutIsSound(totalBytes, blockSize)) return false;

    uint64_t indexCount = totalBytes / uint32_t(blockSize);
    uint64_t blockBytes = uint64_t(uniqueBlocks) * uint64_t(blockSize);
    if (indexCount * 2 + blockBytes > bytesLeft(cursor)) return false;

    const uint8_t* indexData = cursor.data + cursor.byteIndex;
    std::vector<uint16_t> blockIndex(indexCount);
    for (uint64_t i = 0; i < indexCount; i++) {
        blockIndex[i] = readLittleEndian16(indexData + 2 * i);
        if (blockIndex[i] >= uniqueBlocks) return false;
    }
    const uint8_t* blockData = indexData + 2 * indexCount;
    bitbase.blocks.assign(blockData, blockData + blockBytes);
    bitbase.blockIndex = std::move(blockIndex);
    bitbase.totalBytes = totalBytes;
    bitbase.blockSize = blockSize;
    bitbase.uniqueBlocks = uniqueBlocks;
    cursor.byteIndex += uint32_t(indexCount * 2 + blockBytes);
    return true;
}

int bitbaseBit(const Bitbase& bitbase, uint64_t index) {
    if (bitbase.empty() || index >= uint64_t(bitbase.totalBytes) * 8) return -1;
    uint64_t byte = index >> 3;
    uint64_t block = bitbase.blockIndex[byte / uint64_t(bitbase.blockSize)];
    uint64_t offset = block * uint64_t(bitbase.blockSize) + (byte & uint64_t(bitbase.blockSize - 1));
    return (bitbase.blocks[offset] >> (index & 7)) & 1;
}

bool testBitbaseBit(const Bitbase& bitbase, uint64_t index, int& score, int bonus, int value, bool setMeansBonus) {
    int bit = bitbaseBit(bitbase, index);
    if (bit < 0) return false;
    if ((bit == 1) == setMeansBonus)
        score += bonus;
    else
        score = value;
    return true;
}

int loadEndgameBitbases(const std::string& directory, std::string* problem) {
    std::string ignored;
    std::string& fault = problem ? *problem : ignored;
    fault.clear();
    for (Bitbase& bitbase : endgameBitbases) bitbase = Bitbase{};
    const std::string path = directory + "/" + BitbaseFileName;
    std::unique_ptr<uint8_t[]> decoded(new (std::nothrow) uint8_t[BitbaseDecodeBufferSize]);
    if (!decoded) {
        if (platform::checkDataFile(path).state != platform::DataFileState::Missing)
            fault = path + " cannot be decoded: not enough memory";
        return 0;
    }
    int64_t length = loadBitbaseArchive(path, decoded.get(), BitbaseDecodeBufferSize, &fault);
    if (length == 0) fault = platform::damagedFileText(path, "it holds no bitbase entry");
    if (length < 1) return 0;

    BitBuffer cursor = makeBitBuffer(decoded.get(), uint32_t(length));
    int count = 0;
    // Records lie back to back: once one is damaged the ones after it cannot be found.
    for (Bitbase& bitbase : endgameBitbases) {
        if (!readBitbase(bitbase, cursor)) break;
        count++;
    }
    if (count < BitbaseCount)
        fault = platform::damagedFileText(path, "bitbase " + std::to_string(count + 1) + " of " +
                                                    std::to_string(BitbaseCount) + " is cut short or damaged; " +
                                                    std::to_string(count) + " of " + std::to_string(BitbaseCount) +
                                                    " bitbases read");
    return count;
}
