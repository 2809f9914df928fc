// The side panel: its buttons, the panel mode, showing the game at a ply, the
// per-move refresh (move number, material, clocks, move list), the players'
// names, the game result, and starting the engine's move when it is due.
#pragma once

#include <cstdint>
#include <string>

#include "chess/position.h"
#include "search/engine_state.h"
#include "gui/panel_mode.h"

constexpr const char* EngineDisplayName = "Velkin Chess";
constexpr const char* GreetingText = "The Game Begins...";

// Handles a WM_COMMAND of the CLIENT panel.
void onPanelCommand(int id);
void goToPly(int ply, bool focus);
void updateMoveInfo(const Position& position, bool syncList);
void updatePlayerNames();
void setGameResult(GameResult result);
void startEngineMoveIfDue();

// The material surplus texts of White and Black, for example "1N, 2p".
struct MaterialTexts {
    std::string white, black;
};
MaterialTexts materialTexts(const Position& position);
// The greeting with the engine's resources, as a new game shows it.
std::string greetingText();
