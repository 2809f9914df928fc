// Neutral bodies of the calls into the interface's later parts.
#include "gui/later_parts.h"

#include "gui/main_window.h"

void openAnalysisWindow(bool) {}
void addAnalysisRingLine(const char*) {}
void showEvaluation(const Position&) {}
void showQuiescence(const Position&) {}
void showMoveInfo() {}
void showTablebaseProbe(const Position&) {}
void showPerft() {}
void browsePositionList(int) {}
