// The keys of the main window (and of the set-up panel, which forwards them).
#pragma once

#include <span>

struct KeyAction {
    int key;  // virtual-key code
    void (*action)(bool ctrlHeld);
};

std::span<const KeyAction> keyTable();
// onKeyDown is declared in gui/gui_host.h.
