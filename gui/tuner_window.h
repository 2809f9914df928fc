// The main window's way into the training workbench: its tuner dialog.
#pragma once

// Opens the tuner dialog; nothing while it is open already.
void openTunerDialog();
