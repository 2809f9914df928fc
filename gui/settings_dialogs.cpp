// The settings dialogs. Every change goes into the settings objects in memory;
// the files are written when the main window closes.
#include "gui/settings_dialogs.h"

#include <algorithm>

#include "chess/game_record.h"
#include "gui/dialog_fields.h"
#include "gui/game_clock.h"
#include "gui/gui_host.h"
#include "gui/resource_ids.h"
#include "gui/side_panel.h"
#include "search/engine_state.h"
#include "tablebase/tablebase_registry.h"

// Starts at the graphical mode's settings; each preferences command points it at its own object
// before the dialog runs.
Settings* editedSettings = &guiSettings;

namespace {

// Negative and oversized clock values show as the unsigned integers they truncate to.
uint32_t truncatedUnsigned(float value) {
    // The negated test also sends NaN to 0. -5.0f and NaN give 0, 90.7f gives 90, and anything
    // from 4294967295.0f up gives UINT32_MAX.
    if (!(value > 0)) return 0;
    return value >= 4294967295.0f ? UINT32_MAX : uint32_t(value);
}

int messageBox(const char* text, const char* caption) {
    GuiHost* host = guiHost();
    // Returns 0 without a host, so callers can show a box without checking for one.
    return host ? host->messageBox(text, caption, GuiBoxOk) : 0;
}

// The check boxes of the preferences with their settings; a box the dialog
// lacks reads as unchecked.
struct PreferenceBox {
    int id;
    const char* key;
};
// onInit reads each pair and accept writes it back under the same key, so a row added here covers
// both directions.
constexpr PreferenceBox PreferenceBoxes[] = {
    {IDC_PREF_DRAW_OFFERS, "DrawOffers"}, {IDC_PREF_RESIGN, "Resign"},          {IDC_PREF_LOG_GAMES, "LogGames"},
    {IDC_PREF_USE_BOOK, "BookEnabled"},   {IDC_PREF_WHITE_POV, "EvalWhitePOV"},
};

// The clock texts follow a new time control at once, not only at the next move.
void refreshClocks() {
    clockDisplay.lastPly = -1;
    updateClocks(false);
}

}  // namespace

// ---- TIMESET ----

void TimeDialog::onInit(DialogControls& dialog) {
    // The clock floats show as whole numbers: 2.5 minutes shows as 2.
    showNumber(dialog, IDC_TIME_MINUTES, truncatedUnsigned(guiClock.gameMinutes));
    showNumber(dialog, IDC_TIME_SECONDS, truncatedUnsigned(guiClock.incrementSeconds));
}

bool TimeDialog::onCommand(DialogControls& dialog, int id, int) {
    // Other ids, such as edits and check boxes, go back to the host unhandled.
    if (id != DialogIdOk && id != DialogIdCancel) return false;
    if (id == DialogIdOk) {
        // The read values pass through the clamp functions before they become floats; Cancel
        // leaves the clock as it was.
        guiClock.gameMinutes = float(clampClockMinutes(readUnsignedField(dialog, IDC_TIME_MINUTES)));
        guiClock.incrementSeconds = float(clampClockIncrement(readUnsignedField(dialog, IDC_TIME_SECONDS)));
    }
    // OK and Cancel both store the clock as it now stands. The min with INT32_MAX keeps the cast
    // from going negative: 3000000000 is stored as 2147483647.
    setIntSetting(guiSettings, "Minutes", int32_t(std::min<uint32_t>(truncatedUnsigned(guiClock.gameMinutes), INT32_MAX)));
    setIntSetting(guiSettings, "Seconds",
                  int32_t(std::min<uint32_t>(truncatedUnsigned(guiClock.incrementSeconds), INT32_MAX)));
    // Only OK can change the time control, so only OK refreshes the clocks.
    if (id == DialogIdOk) refreshClocks();
    dialog.end(1);
    return true;
}

// ---- SEARCHSET ----

void SearchDialog::onInit(DialogControls& dialog) {
    showNumber(dialog, IDC_SEARCH_MAX_PLY, searchLimits.maxDepth);
    showNumber(dialog, IDC_SEARCH_MAX_SECONDS, searchLimits.maxSecondsPerMove);
    // Nodes are edited in thousands: 2500000 shows as 2500 and reads back as 2500000, so any
    // remainder below 1000 is lost after OK.
    showNumber(dialog, IDC_SEARCH_MAX_KILONODES, searchLimits.maxNodes / 1000);
    dialog.setChecked(IDC_SEARCH_ALWAYS_WAIT, guiSettings.AlwaysWait.load() != 0);
}

bool SearchDialog::onCommand(DialogControls& dialog, int id, int) {
    if (id == DialogIdCancel) {
        dialog.end(1);
        return true;
    }
    if (id != DialogIdOk) return false;
    searchLimits.maxDepth = int32_t(readUnsignedField(dialog, IDC_SEARCH_MAX_PLY));
    searchLimits.maxSecondsPerMove = int32_t(readUnsignedField(dialog, IDC_SEARCH_MAX_SECONDS));
    // Seconds are checked before depth, so when both are out of range the seconds box appears
    // first.
    if (searchLimits.maxSecondsPerMove < 0) {
        messageBox("Seconds set to 0", "Out of Range");
        searchLimits.maxSecondsPerMove = 0;
    }
    if (searchLimits.maxDepth < 1) {
        messageBox("Max ply set to 1", "Out of Range");
        searchLimits.maxDepth = 1;
    }
    // A 64-bit product: a large limit must not wrap into a small one.
    searchLimits.maxNodes = uint64_t(readUnsignedField(dialog, IDC_SEARCH_MAX_KILONODES)) * 1000u;
    // AlwaysWait is kept twice: in the atomic field and as the text "1" or "0" under its key.
    bool wait = dialog.checked(IDC_SEARCH_ALWAYS_WAIT);
    guiSettings.AlwaysWait = wait;
    setSetting(guiSettings, "AlwaysWait", wait ? "1" : "0");
    dialog.end(1);
    return true;
}

// ---- GUIGAME and WINBOARD ----

void PreferencesDialog::onInit(DialogControls& dialog) {
    // The boxes read from the object being edited, which is not always guiSettings.
    for (const PreferenceBox& box : PreferenceBoxes) dialog.setChecked(box.id, getBoolSetting(settings_, box.key));
    storedBook_ = getSetting(settings_, "BookPath");
    // bookBuffer_ starts equal to the shown text, so accept sees no new book unless chooseBook
    // replaced it.
    shownBook_ = bookBuffer_ = cutText(storedBook_, DialogPathChars);
    dialog.setText(IDC_PREF_BOOK, shownBook_);
    storedTablebases_ = getSetting(settings_, "SyzygyPath");
    shownTablebases_ = cutText(storedTablebases_, DialogPathChars);
    dialog.setText(IDC_PREF_SYZYGY_PATH, shownTablebases_);
    showNumber(dialog, IDC_PREF_HASH_MB, uint32_t(getIntSetting(settings_, "HashMB")));
    showNumber(dialog, IDC_PREF_CONTEMPT_MID, getIntSetting(settings_, "ContemptMid"));
    showNumber(dialog, IDC_PREF_CONTEMPT_END, getIntSetting(settings_, "ContemptEnd"));
    // The name always comes from guiSettings; only the GUIGAME dialog writes it back in accept.
    storedName_ = shownName_ = getPlayerName(guiSettings);
    dialog.setText(IDC_PREF_PLAYER_NAME, shownName_);
}

bool PreferencesDialog::onCommand(DialogControls& dialog, int id, int) {
    switch (id) {
    // A command from the book control opens the file chooser.
    case IDC_PREF_BOOK: chooseBook(dialog); return true;
    case DialogIdOk: accept(dialog); return true;
    case DialogIdCancel: dialog.end(1); return true;
    }
    return false;
}

void PreferencesDialog::chooseBook(DialogControls& dialog) {
    GuiHost* host = guiHost();
    // The filter pattern is the chooser's starting text. If the chooser is cancelled or there is
    // no host, the buffer goes back to the shown path, so accept sees no change.
    bookBuffer_ = "*.obk";
    if (host && host->chooseFile(false, bookBuffer_, "Opening Book (*.obk)", "*.obk"))
        dialog.setText(IDC_PREF_BOOK, bookBuffer_);
    else
        bookBuffer_ = shownBook_;
}

void PreferencesDialog::accept(DialogControls& dialog) {
    // GUIGAME and WINBOARD are told apart by which object is being edited.
    const bool gui = &settings_ == &guiSettings;
    for (const PreferenceBox& box : PreferenceBoxes) setBoolSetting(settings_, box.key, dialog.checked(box.id));
    bool whitePov = dialog.checked(IDC_PREF_WHITE_POV);
    // Besides its key, the atomic field is set too; formatScore reads this field from guiSettings.
    settings_.EvalWhitePOV = whitePov;
    // The menu's check mark stands for the graphical mode's setting only.
    if (GuiHost* host = guiHost(); host && gui) host->checkMenuItem(IDM_EVAL_WHITE_POV, whitePov);

    setSetting(settings_, "BookPath", keptOrEdited(storedBook_, shownBook_, bookBuffer_, DialogPathChars));
    auto contempt = [&](int field) {
        // Entries beyond the limit are stored at the limit with their sign: with a limit of 100,
        // -250 would be stored as -100.
        return std::clamp(readSignedField(dialog, field), -ContemptDialogLimit, ContemptDialogLimit);
    };
    setIntSetting(settings_, "ContemptMid", contempt(IDC_PREF_CONTEMPT_MID));
    setIntSetting(settings_, "ContemptEnd", contempt(IDC_PREF_CONTEMPT_END));

    std::string tablebases =
        keptOrEdited(storedTablebases_, shownTablebases_, dialog.text(IDC_PREF_SYZYGY_PATH), DialogTablebaseChars);
    setSetting(settings_, "SyzygyPath", tablebases);
    engine.syzygyPath = tablebases;
    initTablebases(tablebases);

    if (gui) {
        std::string name = keptOrEdited(storedName_, shownName_, dialog.text(IDC_PREF_PLAYER_NAME), DialogNameChars);
        // The name is written, both in memory and under Name, only when it changed.
        if (name != storedName_) {
            setPlayerName(guiSettings, name);
            setSetting(guiSettings, "Name", name);
        }
        // The contempt values are read back from the already clamped settings, so only GUIGAME
        // changes the running engine's contempt.
        engine.contemptMid = getIntSetting(settings_, "ContemptMid");
        engine.contemptEnd = getIntSetting(settings_, "ContemptEnd");
    } else {
        int64_t hash = readUnsignedField(dialog, IDC_PREF_HASH_MB);
        // Only the WinBoard dialog stores the hash size, clamped to 4..16384 MB: 2 becomes 4, and
        // 20000 becomes 16384.
        setIntSetting(settings_, "HashMB", int32_t(std::clamp<int64_t>(hash, HashDialogMinMB, HashDialogMaxMB)));
    }
    // Panel names and menu checks are refreshed in both modes.
    updatePlayerNames();
    dialog.end(1);
}

// ---- menu commands ----

void openTimeDialog() {
    TimeDialog logic;
    // The dialog runs modally while logic is still in scope; without a host nothing opens.
    if (GuiHost* host = guiHost()) host->runModalDialog(RES_DIALOG_TIMESET, logic);
}

void openSearchDialog() {
    SearchDialog logic;
    if (GuiHost* host = guiHost()) host->runModalDialog(RES_DIALOG_SEARCHSET, logic);
}

void openGuiPreferences() {
    editedSettings = &guiSettings;
    PreferencesDialog logic(guiSettings);
    if (GuiHost* host = guiHost()) host->runModalDialog(RES_DIALOG_GUIGAME, logic);
    // The book in memory stays the one loaded at start; its path is not changed
    // under it.
    std::string bookPath = getSetting(activeSettings, "BookPath");
    // BookPath is read before activateSettings and written back after it, so activeSettings keeps
    // the old path whatever the dialog stored in guiSettings.
    activateSettings(guiSettings);
    setSetting(activeSettings, "BookPath", bookPath);
}

void openWinboardPreferences() {
    // WINBOARD changes go only into wbSettings; activeSettings is left alone here.
    editedSettings = &wbSettings;
    PreferencesDialog logic(wbSettings);
    if (GuiHost* host = guiHost()) host->runModalDialog(RES_DIALOG_WINBOARD, logic);
}
