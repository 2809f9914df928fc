// The developer displays: one-shot texts in the status control about the
// position on the board (the static evaluation with its terms, a
// classification of the moves with arrows, a quiescence search, the Syzygy
// probe, perft counts) and the browser through the global position list.
#pragma once

#include <cstdint>
#include <string>

#include "chess/position.h"
#include "eval/packed_score.h"

struct SearchThread;

// The search data of the displays, apart from the engine's threads.
SearchThread& displaySearchThread();

// The texts, built without showing them.
std::string evaluationText(const Position& position);
std::string moveInfoText();
std::string quiescenceText(const Position& position);
std::string tablebaseProbeText(const Position& position);
// One line of the evaluation's terms; empty when both halves are 0 or the
// term was not computed.
std::string formatEvalTerm(const char* name, PackedScore white, PackedScore black, int phase);

void showEvaluation(const Position& position);
void showMoveInfo();
void showQuiescence(const Position& position);
void showTablebaseProbe(const Position& position);
void showPerft();
void browsePositionList(int step);
