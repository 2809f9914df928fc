// The main window's own state: its client size, the side panel's measured
// size, which child windows are open, and the steps of its life (creation
// after the engine has started, paint, size, timer, destruction).
#pragma once

#include <cstdint>

#include "gui/gui_host.h"

constexpr int32_t BoardTop = 14;
constexpr GuiColor BandColor = 0x444444;

struct MainWindowState {
    int32_t clientWidth = 776;
    int32_t clientHeight = 590;
    int32_t panelWidth = 226;
    int32_t panelHeightPlus16 = 564;
    bool panelExists = false;
    // The set-up panel (board set-up) and the analysis window.
    bool setupOpen = false;
    bool analysisOpen = false;
    bool setupMode = false;
    // The book editor is open: the engine's book is not to be read.
    bool bookEditorOpen = false;
};

extern MainWindowState mainWindowState;

// True when the graphical mode runs and a host is attached: the only case in
// which anything is drawn or shown.
bool interfaceVisible();

// The window that shows the status text: the set-up panel while it is open.
GuiWindow statusWindow();
