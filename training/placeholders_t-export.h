// Stand-ins for what the workbench's other parts provide: the training
// position list and its loader, and the two directory settings of the trainer.
#pragma once

#include <string>
#include <vector>

#include "chess/position_list.h"

extern PositionList trainingPositions;
void loadTrainingPositions(const std::vector<std::string>& names);

extern std::string trainingNetDir;
extern std::string trainerRootDir;
