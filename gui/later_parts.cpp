// Neutral bodies of the calls into the interface's later parts.
#include "gui/later_parts.h"

#include "gui/main_window.h"

void closeSetupPanel() {
    mainWindowState.setupOpen = false;
    mainWindowState.setupMode = false;
}
void toggleSetupMode() {}
void openTunerDialog() {}
