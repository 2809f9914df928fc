// The bit-packed weights file: packed layers, net blobs, records and the whole file.
#include "eval/nets/weights_file.h"

#include <cerrno>

#include "eval/nets/neural_net_base.h"
#include "platform/data_file_check.h"
#include "platform/file_write.h"

namespace {

struct PackedLayerHeader {
    uint32_t weightCount;
    uint32_t bits;
    uint32_t valueOffset;
};

PackedLayerHeader readHeader(BitBuffer& buffer) {
    PackedLayerHeader h;
    h.weightCount = readU32(buffer);
    h.bits = readU32(buffer);
    h.valueOffset = readU32(buffer);
    return h;
}

// The header fits the layer and all its values lie inside the buffer.
bool headerFits(const NetLayer& layer, const PackedLayerHeader& h, const BitBuffer& buffer) {
    return h.weightCount == layer.blockSize() && h.bits >= 1 && h.bits <= 16 &&
           uint64_t(h.weightCount) * h.bits <= bitsRemaining(buffer);
}

// Walks a packed layer without storing it; the cursor ends behind its values.
bool skipPackedLayer(const NetLayer& layer, BitBuffer& buffer) {
    PackedLayerHeader h = readHeader(buffer);
    if (!headerFits(layer, h, buffer)) return false;
    uint64_t bit = uint64_t(buffer.byteIndex) * 8 + buffer.bitPos + uint64_t(h.weightCount) * h.bits;
    buffer.byteIndex = uint32_t(bit / 8);
    buffer.bitPos = uint32_t(bit % 8);
    return true;
}

uint32_t maxAbsoluteValue(const NetLayer& layer) {
    const int16_t* block = layer.weights + layer.weightOffset;
    uint32_t maxAbs = 0;
    for (uint32_t i = 0; i < layer.blockSize(); i++) {
        int v = block[i];
        uint32_t a = uint32_t(v < 0 ? -v : v);
        if (a > maxAbs) maxAbs = a;
    }
    return maxAbs;
}

// The first record that did not load tells what is wrong with the file.
struct FirstFailedRecord {
    int index = -1;
    bool atEnd = false;  // it ran into the end of the file
    int readError = 0;   // the system's error code when reading failed
};

FirstFailedRecord firstFailedRecord(std::FILE* file, int index) {
    FirstFailedRecord failed;
    failed.index = index;
    failed.readError = std::ferror(file) ? errno : 0;
    failed.atEnd = std::feof(file) != 0;
    return failed;
}

// Empty when every record loaded.
std::string describeFailedRecord(const std::string& path, const std::vector<NeuralNetBase*>& nets,
                                 const FirstFailedRecord& failed, int loaded, const std::string& fileFault) {
    if (failed.index < 0) return {};
    // An empty file says so rather than "cut short".
    if (!fileFault.empty()) return fileFault;
    if (failed.readError) return platform::unreadableFileText(path, failed.readError);
    const std::string total = std::to_string(nets.size());
    if (failed.atEnd)
        return platform::damagedFileText(path, "cut short after " + std::to_string(failed.index) + " of " + total + " nets");
    const std::string& name = nets[size_t(failed.index)]->name;
    return platform::damagedFileText(path, "record " + std::to_string(failed.index + 1) + " of " + total +
                                               (name.empty() ? "" : " (" + name + ")") + " does not fit its net; " +
                                               std::to_string(loaded) + " of " + total + " nets read");
}

bool writeAll(std::FILE* file, const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

}  // namespace

uint32_t packedLayerBits(const NetLayer& layer) {
    uint32_t maxAbs = maxAbsoluteValue(layer);
    for (uint32_t b = 1; b <= 16; b++)
        if ((1u << (b - 1)) > maxAbs) return b;
    return 16;
}

bool writePackedLayer(const NetLayer& layer, BitBuffer& buffer) {
    const uint32_t count = layer.blockSize();
    const uint32_t bits = packedLayerBits(layer);
    const uint32_t offset = 1u << (bits - 1);
    if (!writeU32(buffer, count) || !writeU32(buffer, bits) || !writeU32(buffer, offset)) return false;
    const int16_t* block = layer.weights + layer.weightOffset;
    for (uint32_t i = 0; i < count; i++)
        if (!writeBits(buffer, (uint32_t(uint16_t(block[i])) + offset) & 0xFFFFu, bits)) return false;
    return true;
}

bool readPackedLayer(NetLayer& layer, BitBuffer& buffer) {
    PackedLayerHeader h = readHeader(buffer);
    if (!headerFits(layer, h, buffer)) return false;
    int16_t* block = layer.weights + layer.weightOffset;
    for (uint32_t i = 0; i < h.weightCount; i++)
        block[i] = int16_t(uint16_t(readBits(buffer, h.bits) - h.valueOffset));
    updateLayerBiases(layer);
    return true;
}

bool writeWeightsBlob(const LayerStack& stack, BitBuffer& buffer) {
    if (!writeU32(buffer, stack.layerCount) || !writeU32(buffer, stack.inputCount)) return false;
    for (uint32_t k = 0; k < stack.layerCount; k++)
        if (!writePackedLayer(stack.layers[k], buffer)) return false;
    return true;
}

// The whole blob is checked before any layer changes, so a damaged blob leaves
// every layer as it was rather than a net with some layers replaced.
bool readWeightsBlob(LayerStack& stack, BitBuffer& buffer) {
    if (readU32(buffer) != stack.layerCount || readU32(buffer) != stack.inputCount) return false;
    BitBuffer probe = buffer;
    for (uint32_t k = 0; k < stack.layerCount; k++)
        if (!skipPackedLayer(stack.layers[k], probe)) return false;
    for (uint32_t k = 0; k < stack.layerCount; k++)
        if (!readPackedLayer(stack.layers[k], buffer)) return false;
    return true;
}

bool writeWeightsRecord(const LayerStack& stack, std::FILE* file) {
    std::vector<uint8_t> bytes(MaxRecordBytes, 0);
    BitBuffer buffer = makeBitBuffer(bytes.data(), MaxRecordBytes);
    if (!writeWeightsBlob(stack, buffer)) return false;
    uint32_t count = bytesUsed(buffer);
    uint8_t countBytes[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    return writeAll(file, countBytes, 4) && writeAll(file, bytes.data(), count);
}

bool readWeightsRecord(LayerStack& stack, std::FILE* file) {
    uint8_t countBytes[4] = {0, 0, 0, 0};
    size_t got = std::fread(countBytes, 1, 4, file);
    uint32_t count = uint32_t(countBytes[0]) | uint32_t(countBytes[1]) << 8 | uint32_t(countBytes[2]) << 16 |
                     uint32_t(countBytes[3]) << 24;
    if (got != 4 || count > MaxRecordBytes) return false;
    std::vector<uint8_t> bytes(count);
    // A record cut short by the end of the file is refused rather than read as zeros.
    if (count && std::fread(bytes.data(), 1, count, file) != count) return false;
    BitBuffer buffer = makeBitBuffer(bytes.data(), count);
    return readWeightsBlob(stack, buffer);
}

int readWeightsFile(const std::string& path, const std::vector<NeuralNetBase*>& nets, std::vector<bool>* results,
                    std::string* problem) {
    platform::DataFileCheck check;
    std::FILE* file = platform::openDataFile(path, check);
    if (problem) *problem = check.problem;
    if (results) results->assign(nets.size(), false);
    // Something other than a file in the weights' place reads no net.
    if (!file) return check.state == platform::DataFileState::NotRegular ? 0 : -1;
    int count = 0;
    FirstFailedRecord failed;
    for (size_t i = 0; i < nets.size(); i++) {
        bool ok = nets[i]->serializeRecord(file, SerializeRead);
        count += ok;
        if (results) (*results)[i] = ok;
        if (!ok && failed.index < 0) failed = firstFailedRecord(file, int(i));
    }
    std::fclose(file);
    if (problem) *problem = describeFailedRecord(path, nets, failed, count, check.problem);
    return count;
}

bool saveWeightsFile(const std::string& path, const std::vector<NeuralNetBase*>& nets) {
    platform::FileWrite file(path, platform::WriteKind::Replace, platform::WriteContent::Binary);
    if (!file.isOpen()) return false;
    for (NeuralNetBase* net : nets)
        if (!net->serializeRecord(file.stream(), SerializeWrite)) return false;
    return file.commit();
}
