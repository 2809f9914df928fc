// Training data export: rows of 0/1 bytes per sample, one float label per row.
#include "training/training_export.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "eval/nets/net_registry.h"
#include "platform/file_write.h"
#include "training/file_tools.h"
#include "training/stop_request.h"
#include "training/training_positions.h"
#include "training/training_log.h"

namespace {

uint32_t ownInputs(const ChessBaseNet& net) { return net.layers.inputCount * (net.twoSided ? 2 : 1); }

// One sample's row in the fixed buffers; the values are 0 or 1, so their low
// bytes are the row.
struct RowBuffer {
    std::vector<int16_t> values;
    std::vector<uint8_t> bytes;
};

void fillRow(const ChessBaseNet& net, const ChessBaseNet* pawnNet, const Position& pos, RowBuffer& row) {
    std::fill(row.values.begin(), row.values.end(), int16_t(0));
    net.fillFeatureVector(pos, row.values.data());
    if (pawnNet) pawnNet->fillFeatureVector(pos, row.values.data() + ownInputs(net));
    for (size_t i = 0; i < row.values.size(); i++) row.bytes[i] = uint8_t(row.values[i] & 0xFF);
}

// A net's three files are written whole or not at all, and take their names
// together: the trainer refuses an export whose data and labels differ.
using platform::FileWrite;
using platform::WriteContent;
using platform::WriteKind;

void writeStructFile(const ChessBaseNet& net, FileWrite& file) {
    file.print("%u\n", exportRowLength(net));
    file.print("%u\n", net.layers.layerCount);
    for (uint32_t k = 0; k < net.layers.layerCount; k++) file.print("%u\n", net.layers.layers[k].outputs);
}

bool accepts(const ChessBaseNet& net, const PositionRecord& record) { return net.isApplicable(record.position); }

void writeDataFile(const ChessBaseNet& net, const PositionList& positions, FileWrite& file,
                   const std::atomic<bool>* stop) {
    const ChessBaseNet* pawnNet = pawnNetOf(net);
    RowBuffer row{std::vector<int16_t>(exportRowLength(net)), std::vector<uint8_t>(exportRowLength(net))};
    for (int32_t i = 0; i < positions.count && file.isOpen() && !stopRaised(stop); i++) {
        const PositionRecord& record = positions.records[size_t(i)];
        if (!accepts(net, record)) continue;
        fillRow(net, pawnNet, record.position, row);
        if (!file.write(row.bytes.data(), row.bytes.size())) return;
        if (!net.exportMirrored) continue;
        fillRow(net, pawnNet, colorFlippedPosition(record.position), row);
        if (!file.write(row.bytes.data(), row.bytes.size())) return;
    }
}

// Labels are raw little-endian floats; every target of the program is little-endian.
int32_t writeLabelsFile(const ChessBaseNet& net, const PositionList& positions, FileWrite& file) {
    int32_t count = 0;
    for (int32_t i = 0; i < positions.count && file.isOpen(); i++) {
        const PositionRecord& record = positions.records[size_t(i)];
        if (!accepts(net, record)) continue;
        float label = record.result;
        file.write(&label, sizeof label);
        if (net.exportMirrored) {
            float flipped = 1.0f - label;
            file.write(&flipped, sizeof flipped);
        }
        count++;
    }
    return count;
}

void logExportFailure(const ChessBaseNet& net, const std::string& error) {
    logAppend("The training set of \"" + net.name + "\" is not written: " + error +
              "; its earlier files are kept.\r\n");
}

std::string firstWriteError(const std::vector<FileWrite*>& files) {
    for (const FileWrite* file : files)
        if (!file->error().empty()) return file->error();
    return {};
}

}  // namespace

const ChessBaseNet* pawnNetOf(const ChessBaseNet& net) {
    if (net.pawnNetIndex < 1 || size_t(net.pawnNetIndex) > pawnStructureNets.size()) return nullptr;
    return pawnStructureNets[size_t(net.pawnNetIndex - 1)];
}

uint32_t exportRowLength(const ChessBaseNet& net) {
    const ChessBaseNet* pawnNet = pawnNetOf(net);
    return ownInputs(net) + (pawnNet ? 2 * pawnNet->layers.inputCount : 0);
}

Position colorFlippedPosition(const Position& pos) {
    Position flipped = pos;
    for (int sq = 0; sq < 64; sq++) {
        PieceCode code = pos.board[sq];
        flipped.board[sq ^ 56] =
            code == EmptySquare ? EmptySquare : makePieceCode(~colorOf(code), pieceTypeOf(code));
    }
    flipped.sideToMove = uint8_t(~pos.us());
    uint8_t rights = pos.castlingRights;
    flipped.castlingRights = uint8_t(((rights & 3) << 2) | ((rights >> 2) & 3));
    flipped.enPassant = NoSquare;
    recomputeState(flipped);
    return flipped;
}

int32_t acceptedPositionCount(const ChessBaseNet& net, const PositionList& positions) {
    int32_t count = 0;
    for (int32_t i = 0; i < positions.count; i++) count += accepts(net, positions.records[size_t(i)]);
    return count;
}

int32_t exportNetTrainingSet(const ChessBaseNet& net, const PositionList& positions, const std::string& root,
                             std::string* error, const std::atomic<bool>* stop) {
    // Empty files in place of the earlier export would have the trainer learn
    // from nothing.
    if (acceptedPositionCount(net, positions) == 0) {
        if (error) *error = "no training position is for the net";
        return 0;
    }
    FileWrite structFile(root + net.structPath, WriteKind::Replace, WriteContent::Text);
    FileWrite dataFile(root + net.dataPath, WriteKind::Replace, WriteContent::Binary);
    FileWrite labelsFile(root + net.labelsPath, WriteKind::Replace, WriteContent::Binary);
    writeStructFile(net, structFile);
    writeDataFile(net, positions, dataFile, stop);
    // A stopped export commits none of its files: the earlier three stay.
    if (stopRaised(stop)) return 0;
    int32_t count = writeLabelsFile(net, positions, labelsFile);
    std::vector<FileWrite*> files{&structFile, &dataFile, &labelsFile};
    // The file that failed while it was written is named before one that
    // fails only at its close: on a full disk that is the data file, which
    // filled it, not the small struct file flushed after it.
    std::string failedWhileWriting = firstWriteError(files);
    if (platform::commitTogether(files, stop)) return count;
    if (!error) return 0;
    *error = failedWhileWriting.empty() ? firstWriteError(files) : failedWhileWriting;
    if (error->empty()) *error = "cannot write \"" + root + net.dataPath + "\"";
    return 0;
}

std::vector<std::string> exportTrainingSets(const std::vector<ChessBaseNet*>& nets, const PositionList& positions,
                                            const std::string& root, const std::atomic<bool>* stop,
                                            std::vector<const ChessBaseNet*>* notExported) {
    std::vector<std::string> failures;
    for (const ChessBaseNet* net : nets) {
        if (stopRaised(stop)) return failures;
        logShow("Exporting Training Set \"" + net->name + "\"...\r\n");
        std::string error;
        int32_t count = exportNetTrainingSet(*net, positions, root, &error, stop);
        if (stopRaised(stop)) {
            logAppend("Export stopped; the training set \"" + net->dataPath + "\" is not written\r\n");
            logShow();
            return failures;
        }
        // A set that was not written is never called saved.
        if (!error.empty()) {
            logExportFailure(*net, error);
            failures.push_back(net->name + ": " + error);
            if (notExported) notExported->push_back(net);
        } else {
            logAppend("Saved training set \"" + net->dataPath + "\" with ");
            logAppend(int64_t(count));
            logAppend(" positions.\r\n");
        }
        logShow();
    }
    return failures;
}
