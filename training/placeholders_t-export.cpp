// Neutral stand-ins: an empty position list that nothing fills, and the
// directory settings at their defaults.
#include "training/placeholders_t-export.h"

PositionList trainingPositions{};
void loadTrainingPositions(const std::vector<std::string>&) {}

std::string trainingNetDir = "Training/NN/";
std::string trainerRootDir = "D:/VelkinChess/";
