// The training positions: scored position sets read into the one list that
// the training-data export reads, and games filtered into an EPD file of the
// positions a given net accepts.
#pragma once

#include <string>
#include <vector>

#include "chess/position_list.h"

class ChessBaseNet;

// The most records either list holds.
constexpr int MaxTrainingPositions = 43000000;

// Refilled by every loadTrainingPositions call; read by the training-data export.
extern PositionList trainingPositions;

// Reads the files (names relative to "Training/epd/") into trainingPositions,
// dropping what an earlier call loaded; labels and result codes come from the
// lines' result texts.
void loadTrainingPositions(const std::vector<std::string>& names);

// Writes the positions of the games that the net accepts to outPath, one
// position text and ";" a line. The file is replaced whole or not at all.
void filterPositionsToEpd(ChessBaseNet* net, const std::vector<std::string>& pgnPaths, const std::string& outPath);
