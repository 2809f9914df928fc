// The training positions: scored position sets read into the one list that
// the training-data export reads, and games filtered into an EPD file of the
// positions a given net accepts.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chess/position_list.h"
#include "training/epd_labels.h"

class ChessBaseNet;

// The most records either list holds.
constexpr int MaxTrainingPositions = 43000000;

// Refilled by every loadTrainingPositions call; read by the training-data export.
extern PositionList trainingPositions;

// The lines of one position file that were left out, numbered from 1: those
// that are not positions, and positions whose label is at fault.
struct SkippedLines {
    std::string path;
    std::vector<int64_t> lines;
    std::map<LabelFault, std::vector<int64_t>> labelFaults;
};
// Reads the position file onto the end of the list like loadEpdFile and drops
// its lines that are not positions or whose label is at fault, which it
// answers. The records kept take their label (result) and result code from
// the whole line.
SkippedLines loadEpdPositions(PositionList& list, const std::string& path, LabelNeed labels);
// "N (a.epd: lines 1, 3; b.epd: line 7)": how many lines were skipped and
// where, with at most the first ten line numbers of a file.
std::string describeSkippedLines(const std::vector<SkippedLines>& files);
// One sentence for each kind of label fault found, as
// "Lines whose label is outside 0 to 1 skipped: 2 (a.epd: lines 4, 9)".
std::vector<std::string> describeSkippedLabels(const std::vector<SkippedLines>& files);
// Logs where lines were skipped: those that are not positions, then the labels.
void logSkippedLines(const std::vector<SkippedLines>& files);

// Reads the files (names relative to "Training/epd/") into trainingPositions,
// dropping what an earlier call loaded; labels and result codes come from the
// lines' labels. Lines that are not positions or have no label from 0
// to 1 are left out and located in the log. A raised stop ends the loading
// between files, the list then partial.
void loadTrainingPositions(const std::vector<std::string>& names, const std::atomic<bool>* stop = nullptr);

// The position texts of the list, one and ";" a line, written whole or not at
// all; false with the failed file and the system's reason in error.
bool writePositionTexts(const PositionList& list, const std::string& outPath, std::string& error);

// Writes the positions of the games that the net accepts to outPath, one
// position text and ";" a line. The file is replaced whole or not at all: a
// raised stop ends the reading between games and writes nothing, and so do
// games that give no position (missing games files are named); the log then
// has no "Saved " line.
void filterPositionsToEpd(ChessBaseNet* net, const std::vector<std::string>& pgnPaths, const std::string& outPath,
                          const std::atomic<bool>* stop = nullptr);
