// The tuner's net commands. Large working buffers are taken without
// throwing: a buffer that cannot be had ends the command with a log line.
#include "training/tuner_commands.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "chess/position_list.h"
#include "chess/program_directory.h"
#include "eval/nets/bit_buffer.h"
#include "eval/nets/net_registry.h"
#include "platform/file_write.h"
#include "training/file_tools.h"
#include "training/pgn_position_tools.h"
#include "training/position_sets.h"
#include "training/scoring_jobs.h"
#include "training/stop_request.h"
#include "training/trainer_runs.h"
#include "training/training_positions.h"
#include "training/training_log.h"

namespace {

const char* const DevelopmentEngineName = "VelkinDev";

void logMemoryShortage(const char* command, const char* what) {
    logAppend(command);
    logAppend(": not enough memory for ");
    logAppend(what);
    logAppend(".");
    logEndLine(2);
}

// Each line is shown as it is written: the games file is read twice (to size
// the list, then to scan it), which takes long on a large one.
void logSharpLine(const std::string& line) {
    logAppend(line);
    logEndLine(2);
}

void filterSharpEpdOfNet(const ChessBaseNet& net, const std::atomic<bool>* stop) {
    std::string input = "Training/pgn/" + net.name + "Auto_combined.pgn";
    std::string output = "openingBook/sharp" + net.name + ".epd";
    logClear();
    logSharpLine("Filter Sharp epd from " + input);
    // Without games there is nothing to filter: the earlier file stays.
    if (!fileExists(input)) {
        logSharpLine("Missing games file " + input + "; " + output + " is not written and its earlier file is kept");
        return;
    }
    std::string unreadable = unreadableInputReason(input);
    if (!unreadable.empty()) {
        logSharpLine("Cannot read " + input + ": " + unreadable + "; " + output +
                     " is not written and its earlier file is kept");
        return;
    }
    int32_t needed = sharpPositionsNeeded(input, stop);
    PositionList list{};
    allocatePositionList(list, needed);
    if (needed > 0 && list.capacity == 0) {
        logMemoryShortage("Filter Sharp epd", (std::to_string(needed) + " positions").c_str());
        return;
    }
    scanMatchPgn(&list, input, nullptr, DevelopmentEngineName, stop);
    if (stopRaised(stop)) {
        logSharpLine("Filtering stopped; " + output + " is not written");
        return;
    }
    if (list.count == 0) {
        logSharpLine("No sharp position in " + input + "; " + output + " is not written and its earlier file is kept");
        return;
    }
    std::string error;
    if (!writePositionTexts(list, output, error)) {
        logAppend("Cannot write " + output + "; " + std::to_string(list.count) + " positions are not saved\r\n");
        logAppendIndented({error});
        logShow();
        return;
    }
    logSharpLine("Saved " + std::to_string(list.count) + " to sharp" + net.name + ".epd");
}

// Each net's weights go into the buffer from its start and are read back; a
// net whose packed form did not fit is not read back from a partial blob.
void packingRoundTrip(BitBuffer& buffer) {
    for (NeuralNetBase* net : allRegisteredNets())
        if (net->serializeBlob(buffer, SerializeWrite)) net->serializeBlob(buffer, SerializeRead);
}

}  // namespace

void exportStartEpd(const std::vector<ChessBaseNet*>& nets, const std::atomic<bool>* stop) {
    for (ChessBaseNet* net : nets)
        if (!stopRaised(stop))
            filterPositionsToEpd(net, {"Training/pgn/autoMatch_combined.pgn", "Training/pgn/CCRL-4040.pgn"},
                                 "Training/" + net->name + "Book.epd", stop);
}

int32_t sharpPositionsNeeded(const std::string& pgnPath, const std::atomic<bool>* stop) {
    return int32_t(std::min<int64_t>(countTextFile(pgnPath, stop).fenTags, SharpPositionCapacity));
}

void filterSharpEpd(const std::vector<ChessBaseNet*>& nets, const std::atomic<bool>* stop) {
    for (ChessBaseNet* net : nets)
        if (!stopRaised(stop)) filterSharpEpdOfNet(*net, stop);
}

int32_t saveBinaryWeights(const std::string& path) { return saveBinaryWeights(path, programDirectory()); }

// A refused file leaves its net with the weights it had, which are saved in
// its place: the trainer's output must not vanish unnoticed.
static void logRejectedTextWeights(const std::vector<RejectedTextWeights>& rejected) {
    if (rejected.empty()) return;
    logEndLine(0);
    for (const RejectedTextWeights& file : rejected)
        logAppend("Text weights \"" + file.path + "\" not taken: " + file.reason + ".\r\n");
    logShow();
}

int32_t saveBinaryWeights(const std::string& path, const std::string& textWeightsDirectory,
                          const std::atomic<bool>* stop) {
    std::vector<RejectedTextWeights> rejected;
    loadAllTextWeightsFrom(textWeightsDirectory, rejected);
    int32_t count = writeBinaryWeights(path, stop);
    logRejectedTextWeights(rejected);
    return count;
}

// A net that has no weights is written as an empty record: it keeps its place
// in the file and stays unloaded at the next start, where its zero weights
// would otherwise be taken as a trained net.
static bool writeNetRecord(NeuralNetBase& net, platform::FileWrite& file) {
    if (!static_cast<ChessBaseNet&>(net).loaded) {
        const uint8_t emptyRecord[4] = {0, 0, 0, 0};
        return file.write(emptyRecord, sizeof emptyRecord);
    }
    if (net.serializeRecord(file.stream(), SerializeWrite)) return true;
    file.fail();
    return false;
}

static bool anyNetHasWeights() {
    for (NeuralNetBase* net : allRegisteredNets())
        if (static_cast<ChessBaseNet*>(net)->loaded) return true;
    return false;
}

// Start-up reads this file: a half-written one must never stand under its
// name, and a file of empty records would unload every net the old one gave.
// A stop is looked at between the records and once more before the file
// takes its name, so that a stopped run leaves the earlier file.
int32_t writeBinaryWeights(const std::string& path, const std::atomic<bool>* stop) {
    bool hasWeights = anyNetHasWeights();
    int32_t count = 0;
    std::string error;
    if (hasWeights && !stopRaised(stop)) {
        platform::FileWrite file(path, platform::WriteKind::Replace, platform::WriteContent::Binary);
        for (NeuralNetBase* net : allRegisteredNets())
            if (file.isOpen() && !stopRaised(stop) && writeNetRecord(*net, file)) count++;
        if (count != int32_t(allRegisteredNets().size()) || stopRaised(stop) || !file.commit()) count = 0;
        error = file.error();
    }
    if (hasWeights && count == 0 && error.empty() && stopRaised(stop)) error = "stopped before it was written";
    // A write that failed names the nets it was to save, not a count of 0
    // that reads as if there had been none.
    bool failed = hasWeights && count == 0;
    logClear();
    logAppend("Save ");
    logAppend(failed ? int64_t(allRegisteredNets().size()) : int64_t(count));
    logAppend(" nets to \"");
    logAppend(path);
    logAppend(failed ? "\" failed" : "\"");
    if (!hasWeights) logAppend(": no net has weights");
    if (!error.empty()) logAppend(": " + error);
    logEndLine(1);
    return count;
}

void showWeights(const std::vector<ChessBaseNet*>& nets) {
    logClear();
    for (ChessBaseNet* net : nets) {
        if (net->loadedFromText) logAppend("(DevNet)\r\n");
        std::string description;
        describeNet(net->layers, description);
        logAppend(description);
    }
    logShow();
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[WeightsPackingBytes]);
    if (!bytes) {
        logMemoryShortage("Show Weights", "the packing buffer");
        return;
    }
    BitBuffer buffer = makeBitBuffer(bytes.get(), WeightsPackingBytes);
    packingRoundTrip(buffer);
}

// The built-in lists name a developer's game collection: a set none of whose
// games is there is named with the files looked for, so that an import that
// made nothing says why.
static void logSetsWithoutInputs(const std::vector<PositionSetSettings>& sets) {
    for (const PositionSetSettings& set : sets) {
        std::string missing = missingInputsText(set);
        if (!missing.empty()) logAppend("Import Base PGN: " + missing + "\r\n");
    }
}

void importBasePgn(const std::atomic<bool>* stop) {
    std::vector<PositionSetSettings> standard = standardPositionSets(), endgame = endgamePositionSets();
    logSetsWithoutInputs(standard);
    logSetsWithoutInputs(endgame);
    bool whole = generatePositionSets(standard, stop) && generatePositionSets(endgame, stop);
    logAppend(whole ? "Import Base PGNs done." : "Import Base PGNs stopped.");
    logEndLine(2);
}

void tuneWeights(const std::vector<ChessBaseNet*>& nets, const std::vector<std::string>& epdFiles,
                 const std::vector<std::string>& matchEpdFiles, bool continueRun, const std::atomic<bool>* stop) {
    std::vector<std::string> files = epdFiles;
    files.insert(files.end(), matchEpdFiles.begin(), matchEpdFiles.end());
    tuneNets(nets, files, continueRun, defaultTrainingRunPaths(), stop);
}
