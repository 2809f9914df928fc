// Calls of the tuner's commands into workbench parts that are built beside
// this one (PGN position tools, position sets, training positions, trainer
// runs). Each answers its neutral value here until its own part is merged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ChessBaseNet;
struct PositionList;
struct MatchStats;

// Only the list type is needed here; the record's fields belong to the
// position-set part.
struct PositionSetSettings {};

int32_t scanMatchPgn(PositionList* list, const std::string& path, MatchStats* stats, const std::string& player);
void filterPositionsToEpd(ChessBaseNet& net, const std::vector<std::string>& pgnPaths, const std::string& outPath);
std::vector<PositionSetSettings> standardPositionSets();
std::vector<PositionSetSettings> endgamePositionSets();
void generatePositionSets(std::vector<PositionSetSettings> sets);
void tuneNets(std::vector<ChessBaseNet*> nets, std::vector<std::string> epdFiles, bool continueRun);
