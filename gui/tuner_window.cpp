// The tuner dialog's logic over DialogControls, and the main window's N key
// that opens it: one dialog at a time, with one logic for the life of the
// program. The window side adds the owner-drawn Auto Learn face, the combo
// boxes' drop heights and the log.
#include "gui/tuner_window.h"

#include <climits>
#include <cstdint>

#include "eval/nets/net_registry.h"
#include "gui/gui_host.h"

namespace {

// BN_CLICKED: a double click on the owner-drawn button would otherwise
// start its command twice.
constexpr int ButtonClicked = 0;

// The controls whose values the matches take.
bool isValueControl(int id) {
    // The net box is not in this list, so picking a net publishes nothing; the net's name is read
    // only when a command button starts a command (see onCommand).
    for (int valueId : {IDC_TUNER_ROUNDS, IDC_TUNER_FIRST_OPPONENT, IDC_TUNER_SECOND_OPPONENT, IDC_TUNER_OPENINGS,
                        IDC_TUNER_TIME, IDC_TUNER_TUNE_CONTINUE})
        if (id == valueId) return true;
    return false;
}

// Built on the first call and bound to trainingController for the rest of the program, so the
// open_ flag it keeps carries over from one opening of the dialog to the next.
TunerDialogLogic& tunerDialogLogic() {
    static TunerDialogLogic logic(trainingController);
    return logic;
}

}  // namespace

const TunerButton* tunerButtonOf(int controlId) {
    for (const TunerButton& button : tunerButtons)
        if (button.controlId == controlId) return &button;
    return nullptr;
}

// The empty text sorts first under any ordering, so index 0, which onInit selects in both opponent
// boxes, reads back as an empty opponent.
std::vector<std::string> opponentList() {
    return {"",
            "Stockfish15",   "Stockfish12",   "Stockfish11",   "Stockfish10",   "Stockfish9",    "Stockfish8",
            "VelkinDev",     "VelkinBase",    "Velkin 2.8",    "Velkin 2.6",    "Velkin 2.5",    "Velkin 2.3",
            "Velkin 2.0",    "Senpai2",       "Pedone_3.1",    "Wasp 5",        "Ethereal12",    "Ethereal12.75",
            "Fruit2.2.1",    "Hamsters",      "Koivisto_6.0",  "Koivisto_7.0",  "Koivisto_8.0",  "xiphos-0.6",
            "RubiChess-2.1", "RubiChess-2.2", "Berserk6",      "Berserk7",      "Berserk8",      "Berserk8.5",
            "Fire8",         "Igel-3.05"};
}

std::vector<std::string> openingList() {
    return {"noob_4moves.pgn", "8moves_v3.pgn", "2moves_LT_1000.pgn", "testStartPositions.epd",
            "endgames.epd",    "FRC",           "Hert500.pgn",        "6mvs_unbalanced.epd"};
}

std::vector<std::string> timeControlList() {
    return {"0/0:01+.01", "0/0:03+0.03", "0/0:06+0.06", "0/0:08+0.08", "0/0:10+0.1",
            "0/0:15+0.15", "0/0:20+0.2", "0/0:30+0.3", "0/0:60+0.6"};
}

// Each registry entry is dereferenced, so the registry must hold no null pointer.
std::vector<std::string> netNameList() {
    std::vector<std::string> names;
    for (const ChessBaseNet* net : positionNets) names.push_back(net->name);
    return names;
}

// The reset comes first so that filling a box again replaces its items instead of adding to them.
void fillComboBox(DialogControls& dialog, const std::vector<std::string>& items, int id, int selected) {
    dialog.listReset(id);
    for (const std::string& item : items) dialog.listAdd(id, item);
    dialog.listSelect(id, selected);
}

std::string getComboText(DialogControls& dialog, int id) {
    int selected = dialog.listSelection(id);
    // A selection of -1 (nothing selected) becomes an empty string, never a call to listText with
    // -1.
    return selected < 0 ? std::string() : dialog.listText(id, selected);
}

// Spaces may surround the digits but nothing else may appear. For example, "  42 " gives 42, while
// "4x", "" and "2147483648" (above INT32_MAX) all give 0.
int32_t parseRounds(const std::string& text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++, digits++) {
        value = value * 10 + uint64_t(text[i] - '0');
        // The check runs after every digit, so value is at most INT32_MAX before each
        // multiplication and cannot overflow the 64-bit type.
        if (value > uint64_t(INT32_MAX)) return 0;
    }
    if (digits == 0 || text.find_first_not_of(' ', i) != std::string::npos) return 0;
    return int32_t(value);
}

TrainingDialogValues readDialogValues(DialogControls& dialog) {
    TrainingDialogValues values;
    values.rounds = parseRounds(dialog.text(IDC_TUNER_ROUNDS));
    values.opponents = {getComboText(dialog, IDC_TUNER_FIRST_OPPONENT),
                        getComboText(dialog, IDC_TUNER_SECOND_OPPONENT)};
    values.timeControl = getComboText(dialog, IDC_TUNER_TIME);
    values.openingsFile = getComboText(dialog, IDC_TUNER_OPENINGS);
    values.tuneContinue = dialog.checked(IDC_TUNER_TUNE_CONTINUE);
    return values;
}

// open_ is set first, so openTunerDialog refuses a second dialog from here on.
void TunerDialogLogic::onInit(DialogControls& dialog) {
    open_ = true;
    int32_t rounds;
    {
        // The settings are shared with the training side, so rounds is read under its mutex.
        std::lock_guard<std::mutex> lock(trainingSettingsMutex);
        rounds = controller_.settings.rounds;
    }
    // Printed as unsigned, which matches parseRounds accepting digits only.
    dialog.setText(IDC_TUNER_ROUNDS, std::to_string(uint32_t(rounds)));
    fillComboBox(dialog, netNameList(), IDC_TUNER_NET, 2);
    fillComboBox(dialog, opponentList(), IDC_TUNER_FIRST_OPPONENT, 0);
    fillComboBox(dialog, opponentList(), IDC_TUNER_SECOND_OPPONENT, 0);
    fillComboBox(dialog, openingList(), IDC_TUNER_OPENINGS, 5);
    fillComboBox(dialog, timeControlList(), IDC_TUNER_TIME, 5);
    // The controller gets the dialog's starting values before any edit.
    publishTrainingDialog(controller_, readDialogValues(dialog));
}

bool TunerDialogLogic::onCommand(DialogControls& dialog, int id, int notification) {
    if (id == DialogIdCancel) {
        dialog.end(DialogIdCancel);
        // Clears open_ and tells the controller the dialog is closed, so a later N key can open it
        // again.
        onWindowGone();
        // The keys typed next belong to the board again, not to no window.
        if (GuiHost* host = guiHost()) host->focusMainWindow();
        return true;
    }
    // A running Auto Learn takes the values at its next match run.
    if (isValueControl(id)) {
        publishTrainingDialog(controller_, readDialogValues(dialog));
        // Returns false, so the message counts as unhandled.
        return false;
    }
    const TunerButton* button = tunerButtonOf(id);
    if (!button) return false;
    // Other button notifications are reported as handled but start nothing.
    if (notification != ButtonClicked) return true;
    // The latest values are published before the settings are read and the command starts, so the
    // command uses what the dialog shows now.
    publishTrainingDialog(controller_, readDialogValues(dialog));
    readTrainingDialog(controller_.settings, true);
    startTrainingCommand(controller_, button->command, getComboText(dialog, IDC_TUNER_NET));
    return true;
}

void TunerDialogLogic::onWindowGone() {
    // Guards against a second report of the same close, so closeTrainingDialog runs once per
    // opening.
    if (!open_) return;
    open_ = false;
    closeTrainingDialog(controller_);
}

void openTunerDialog() {
    TunerDialogLogic& logic = tunerDialogLogic();
    if (logic.isOpen()) return;
    // With no host registered, for example after the main window is destroyed, nothing opens.
    if (GuiHost* host = guiHost()) host->openTunerDialog(logic);
}
