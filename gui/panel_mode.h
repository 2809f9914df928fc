// The side panel's mode: Play, or Book (the book's moves shown, engine off) or
// Analyze (the engine analyses the shown position). The search threads read it
// to decide whether they report to the interface, hence atomic.
#pragma once

#include <atomic>

#include "search/engine_state.h"

enum PanelMode : int { PanelPlay = 1, PanelBook = 2, PanelAnalyze = 3 };

extern std::atomic<PanelMode> panelMode;
// The engine's side before Book or Analyze mode took it away.
extern EngineSide savedEngineSide;

// setPanelMode(int) is declared with newGame (engine/new_game.h): 0 means
// back to Play keeping the engine's side.
