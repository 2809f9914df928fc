// The main window's N key opens the tuner dialog; one dialog at a time, with
// one logic for the life of the program.
#include "gui/gui_host.h"
#include "gui/tuner_window.h"
#include "training/tuner_dialog.h"

namespace {

TunerDialogLogic& tunerDialogLogic() {
    static TunerDialogLogic logic(trainingController);
    return logic;
}

}  // namespace

void openTunerDialog() {
    TunerDialogLogic& logic = tunerDialogLogic();
    if (logic.isOpen()) return;
    if (GuiHost* host = guiHost()) host->openTunerDialog(logic);
}
