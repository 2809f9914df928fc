// The settings dialogs: the game time (TIMESET), the search limits
// (SEARCHSET) and the preferences of the graphical and the WinBoard mode
// (GUIGAME and WINBOARD, one logic for both), with the menu commands that
// open them.
#pragma once

#include "engine/settings.h"
#include "gui/dialog_host.h"

// The settings object the preferences dialog edits: guiSettings for GUIGAME,
// wbSettings for WINBOARD.
extern Settings* editedSettings;

// The longest texts the dialogs keep: the book and tablebase paths, the
// tablebase path as read back, and the player name.
constexpr size_t DialogPathChars = 4195;
constexpr size_t DialogTablebaseChars = 4194;
constexpr size_t DialogNameChars = 38;

constexpr int ContemptDialogLimit = MaxContempt;
constexpr int HashDialogMinMB = 4, HashDialogMaxMB = 16384;

class TimeDialog final : public DialogLogic {
public:
    void onInit(DialogControls& dialog) override;
    bool onCommand(DialogControls& dialog, int id, int notification) override;
};

class SearchDialog final : public DialogLogic {
public:
    void onInit(DialogControls& dialog) override;
    bool onCommand(DialogControls& dialog, int id, int notification) override;
};

class PreferencesDialog final : public DialogLogic {
public:
    explicit PreferencesDialog(Settings& settings) : settings_(settings) {}
    void onInit(DialogControls& dialog) override;
    bool onCommand(DialogControls& dialog, int id, int notification) override;

private:
    void chooseBook(DialogControls& dialog);
    void accept(DialogControls& dialog);

    Settings& settings_;
    // The book path the Default button stands for, and what the dialog showed
    // of the stored paths and name (cut to the dialog's buffers).
    std::string bookBuffer_, shownBook_, shownTablebases_, shownName_;
    std::string storedBook_, storedTablebases_, storedName_;
};

// Menu commands.
void openTimeDialog();
void openSearchDialog();
void openGuiPreferences();
void openWinboardPreferences();
