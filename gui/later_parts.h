// Calls into the interface's parts that are not built yet: the settings and
// book dialogs, board set-up, the analysis window and developer displays,
// the clipboard and game files, and the tuner dialog. Each does nothing and
// answers its neutral value until its part exists.
#pragma once

#include "chess/position.h"

void openAnalysisWindow(bool keepOpen);
void addAnalysisRingLine(const char* line);
void showEvaluation(const Position& position);
void showQuiescence(const Position& position);
void showMoveInfo();
void showTablebaseProbe(const Position& position);
void showPerft();
void browsePositionList(int step);
void openTunerDialog();
