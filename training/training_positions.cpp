// Training positions and the game filter. The lists are sized by a first pass
// over the inputs (lines of the position files, games of the PGN files), so
// that a job takes only the memory it needs and a shortage is logged instead
// of ending the program.
#include "training/training_positions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "eval/nets/neural_net_base.h"
#include "platform/file_write.h"
#include "training/file_tools.h"
#include "training/pgn_position_tools.h"
#include "training/stop_request.h"
#include "training/training_log.h"

PositionList trainingPositions{};

namespace {

// Names are joined to this prefix by plain concatenation, so they are taken as paths relative to
// it.
constexpr const char* TrainingEpdDir = "Training/epd/";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The cap is applied before the cast to int. For example, a need of 50000000 becomes 43000000, and
// a need of 1200 stays 1200.
int boundedCapacity(int64_t needed) { return int(std::min<int64_t>(needed, MaxTrainingPositions)); }

void logOutOfMemory(int64_t records) {
    logAppend("Not enough memory for ");
    logAppend(records);
    logAppend(" positions");
    logEndLine(2);
}

// Grows the list to hold capacity records; a shortage leaves it empty.
bool ensureCapacity(PositionList& list, int capacity) {
    // An existing buffer that is large enough is reused as it is. The count and cursor are not
    // touched here, so callers reset them themselves.
    if (list.records && list.capacity >= capacity) return true;
    allocatePositionList(list, capacity);
    // A zero capacity counts as success even when no storage was made, so an empty input is not
    // reported as a memory shortage.
    return capacity == 0 || list.records;
}

// All counters return to zero along with the storage, so the list reads as empty afterwards.
void freeList(PositionList& list) {
    list.records.reset();
    list.capacity = list.count = list.cursor = 0;
}

// A line that did not read as a position leaves its record without pieces
// and without a castling record.
bool isReadPosition(const PositionRecord& record) {
    // The position must have both a nonzero castling record and nonzero occupancy to count as
    // read.
    return record.position.castling && record.position.occupied;
}

// This caps only the numbers listed per file; the total still counts every skipped line.
constexpr size_t LineNumbersShown = 10;

// "N (a.epd: lines 1, 3; b.epd: line 7)" for the lines that linesOf gives of
// each file (null for none).
template <class LinesOf>
std::string describeLines(const std::vector<SkippedLines>& files, LinesOf linesOf) {
    size_t total = 0;
    std::string where;
    for (const SkippedLines& file : files) {
        const std::vector<int64_t>* found = linesOf(file);
        if (!found || found->empty()) continue;
        const std::vector<int64_t>& lines = *found;
        total += lines.size();
        where += (where.empty() ? "" : "; ") + file.path + (lines.size() > 1 ? ": lines " : ": line ");
        for (size_t k = 0; k < lines.size() && k < LineNumbersShown; k++)
            where += (k ? ", " : "") + std::to_string(lines[k]);
        if (lines.size() > LineNumbersShown) where += ", ...";
    }
    return std::to_string(total) + " (" + where + ")";
}

// The order of this table is the order in which the label sentences appear.
constexpr std::pair<LabelFault, const char*> LabelFaultKinds[] = {
    {LabelFault::Missing, "Lines without a label"},
    {LabelFault::NotANumber, "Lines whose label is not a number"},
    {LabelFault::OutOfRange, "Lines whose label is outside 0 to 1"},
};

}  // namespace

bool writePositionTexts(const PositionList& list, const std::string& outPath, std::string& error) {
    platform::FileWrite file(outPath, platform::WriteKind::Replace, platform::WriteContent::Text);
    // Writing stops at the first point the file is no longer open.
    for (int i = 0; i < list.count && file.isOpen(); i++) file.print("%s;\n", list.records[i].text);
    // The error is read after the commit, so it also covers a commit that failed.
    bool written = file.commit();
    error = file.error();
    return written;
}

// The label is read from the whole line: the record's text may end before it.
SkippedLines loadEpdPositions(PositionList& list, const std::string& path, LabelNeed labels) {
    SkippedLines skipped{path, {}, {}};
    // Every line the loader hands over is counted before it is checked, so line numbers start at 1
    // and include the lines that are dropped.
    int64_t line = 0;
    loadEpdFile(list, path.c_str(), [&](PositionRecord& record, const std::string& text) {
        line++;
        if (!isReadPosition(record)) {
            skipped.lines.push_back(line);
            // A line that is not a position is never checked for a label, so it is listed only
            // once.
            return false;
        }
        EpdLabel label = readEpdLabel(text.c_str(), labels);
        if (label.fault != LabelFault::None) {
            skipped.labelFaults[label.fault].push_back(line);
            // Returning false drops the record, and the line is filed under its kind of fault.
            return false;
        }
        record.result = label.value;
        record.resultCode = label.code;
        return true;
    });
    return skipped;
}

std::string describeSkippedLines(const std::vector<SkippedLines>& files) {
    return describeLines(files, [](const SkippedLines& file) { return &file.lines; });
}

std::vector<std::string> describeSkippedLabels(const std::vector<SkippedLines>& files) {
    std::vector<std::string> sentences;
    for (auto [fault, kind] : LabelFaultKinds) {
        auto linesOfFault = [fault](const SkippedLines& file) -> const std::vector<int64_t>* {
            auto found = file.labelFaults.find(fault);
            return found == file.labelFaults.end() ? nullptr : &found->second;
        };
        bool any = false;
        // Kinds of fault that occur in no file are skipped, so no "0 ()" sentence is produced.
        for (const SkippedLines& file : files) any |= linesOfFault(file) != nullptr;
        if (!any) continue;
        sentences.push_back(std::string(kind) + " skipped: " + describeLines(files, linesOfFault));
    }
    return sentences;
}

void logSkippedLines(const std::vector<SkippedLines>& files) {
    bool anyNotPositions = false;
    for (const SkippedLines& file : files) anyNotPositions |= !file.lines.empty();
    if (anyNotPositions) logAppend("Lines that are not positions skipped: " + describeSkippedLines(files) + "\r\n");
    for (const std::string& sentence : describeSkippedLabels(files)) logAppend(sentence + "\r\n");
}

void loadTrainingPositions(const std::vector<std::string>& names, const std::atomic<bool>* stop) {
    int64_t needed = 0;
    // The first pass counts lines over all files in 64 bits before anything is loaded.
    for (const std::string& name : names) needed += countTextFile(TrainingEpdDir + name, stop).lines;
    // The count is reset before allocation, so an earlier load is dropped even when this one runs
    // short of memory.
    trainingPositions.cursor = trainingPositions.count = 0;
    if (!ensureCapacity(trainingPositions, boundedCapacity(needed))) {
        logOutOfMemory(needed);
        return;
    }
    std::vector<SkippedLines> skipped;
    for (const std::string& name : names) {
        // A stop leaves at once, so neither the skipped lines nor the total are logged.
        if (stopRaised(stop)) return;
        // A set that is not there is told apart from one without positions.
        if (!fileExists(TrainingEpdDir + name)) {
            logAppend("Missing position set " + quoted(name) + " (" + TrainingEpdDir + name + ")\r\n");
            continue;
        }
        std::string unreadable = unreadableInputReason(TrainingEpdDir + name);
        if (!unreadable.empty()) {
            logAppend("Cannot read position set " + quoted(name) + " (" + TrainingEpdDir + name + "): " + unreadable +
                      "\r\n");
            continue;
        }
        logShow("Loading Positions from " + name + "...");
        // The count before the file is kept so the log reports what this file alone added.
        int before = trainingPositions.count;
        skipped.push_back(loadEpdPositions(trainingPositions, TrainingEpdDir + name, LabelNeed::Required));
        logAppend("Loaded Positions ");
        logAppend(int64_t(trainingPositions.count - before));
        logAppend(" from " + quoted(name) + "\r\n");
    }
    // Only files that were actually read contribute skipped lines.
    logSkippedLines(skipped);
    logAppend("Loaded ");
    logAppend(int64_t(trainingPositions.count));
    logAppend(" positions.\r\n");
    logShow();
}

void filterPositionsToEpd(ChessBaseNet* net, const std::vector<std::string>& pgnPaths, const std::string& outPath,
                          const std::atomic<bool>* stop) {
    int64_t needed = 0;
    for (const std::string& path : pgnPaths) needed += countPgnGames(path, stop);
    // The list is local to this call and is released once the file is written or refused.
    PositionList list{};
    logClear();
    // The log is cleared only after the games are counted, so a long count leaves the previous log
    // on show.
    if (!ensureCapacity(list, boundedCapacity(needed))) {
        logOutOfMemory(needed);
        return;
    }
    for (const std::string& path : pgnPaths) {
        // A stop breaks out of the loop rather than returning, so the stop branch below still logs
        // that nothing was written.
        if (stopRaised(stop)) break;
        if (!fileExists(path)) {
            logAppend("Missing games file " + quoted(path) + "\r\n");
            continue;
        }
        std::string unreadable = unreadableInputReason(path);
        if (!unreadable.empty()) {
            logAppend("Cannot read games file " + quoted(path) + ": " + unreadable + "\r\n");
            continue;
        }
        logAppend("Filtering positions from " + quoted(path) + " (");
        logAppend(int64_t(list.count));
        logAppend(")\r\n");
        logShow("...");
        // Each games file appends its accepted positions to the same list.
        pgnToPositionList(&list, path, net, stop);
    }
    std::string error;
    // The stop is tested first, so a partial list is never written even when it holds positions.
    if (stopRaised(stop)) {
        logAppend("Filtering stopped; " + quoted(outPath) + " is not written\r\n");
    } else if (list.count == 0) {
        // An empty file in its place would leave the net's matches without openings.
        logAppend("No position of the games is for the net " + quoted(net ? net->name : std::string()) + "; " +
                  quoted(outPath) + " is not written and its earlier file is kept\r\n");
    } else if (writePositionTexts(list, outPath, error)) {
        logAppend("Saved ");
        logAppend(int64_t(list.count));
        logAppend(" positions to " + quoted(outPath) + "\r\n");
    } else {
        logAppend("Could not write " + quoted(outPath) + "\r\n");
        logAppendIndented({error});
    }
    logShow();
    // The buffer is released even when the file could not be written.
    freeList(list);
}
