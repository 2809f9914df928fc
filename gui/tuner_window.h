// The "Neural Network Tuner" dialog's logic: its control ids, the lists of
// its combo boxes with their first selections, what it tells the training
// controller (its values, its presses, its close), and its opening by the
// main window's N key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/dialog_host.h"
#include "training/training_controller.h"

constexpr const char* TunerDialogTemplate = "NEURALNET";

constexpr int IDC_TUNER_LOG = 103;
constexpr int IDC_TUNER_ROUNDS = 1052;
constexpr int IDC_TUNER_NET = 1067;
constexpr int IDC_TUNER_FIRST_OPPONENT = 1069;
constexpr int IDC_TUNER_OPENINGS = 1071;
constexpr int IDC_TUNER_TIME = 1073;
constexpr int IDC_TUNER_SECOND_OPPONENT = 1075;
constexpr int IDC_TUNER_TUNE_CONTINUE = 1078;
constexpr int IDC_TUNER_AUTO_LEARN = 1063;

struct TunerButton {
    int controlId;
    TrainingCommand command;
    const char* caption;
};

// The fourteen command buttons, in command order.
inline constexpr TunerButton tunerButtons[] = {
    {1063, TrainingCommand::AutoLearn, "Auto Learn"},
    {1074, TrainingCommand::ReimportAll, "Reimport All"},
    {1050, TrainingCommand::ImportMatches, "Import Matches"},
    {1066, TrainingCommand::ShowResults, "Show Results"},
    {1064, TrainingCommand::CombineMatches, "Combine Matches"},
    {1079, TrainingCommand::TuneWeights, "Tune Weights"},
    {1077, TrainingCommand::TuneContinue, "Tune Continue"},
    {1065, TrainingCommand::RunMatch, "Run Match"},
    {1056, TrainingCommand::ExportStartEpd, "Export Start epd"},
    {1057, TrainingCommand::FilterSharpEpd, "Filter Sharp epd"},
    {1055, TrainingCommand::SaveBinary, "Save Binary"},
    {1068, TrainingCommand::Stop, "Stop"},
    {1072, TrainingCommand::ShowWeights, "Show Weights"},
    {1076, TrainingCommand::ImportBasePgn, "Import Base PGN"},
};

// The button of a control id, or null.
const TunerButton* tunerButtonOf(int controlId);

std::vector<std::string> opponentList();
std::vector<std::string> openingList();
std::vector<std::string> timeControlList();
// The names of the position nets, in registry order.
std::vector<std::string> netNameList();

// Adds the items (the box sorts them) and selects the item at the index of
// the sorted box.
void fillComboBox(DialogControls& dialog, const std::vector<std::string>& items, int id, int selected);
// The selected item's text; empty when nothing is selected.
std::string getComboText(DialogControls& dialog, int id);
// What the dialog's controls show of the match settings.
TrainingDialogValues readDialogValues(DialogControls& dialog);
// The rounds box's text as an unsigned number; 0 for text that is none.
int32_t parseRounds(const std::string& text);

class TunerDialogLogic final : public DialogLogic {
public:
    explicit TunerDialogLogic(TrainingController& controller) : controller_(controller) {}
    bool isOpen() const { return open_; }

    void onInit(DialogControls& dialog) override;
    bool onCommand(DialogControls& dialog, int id, int notification) override;
    // The window is gone, by its close box or with its owner: the commands
    // not yet started are dropped and a running one is asked to stop.
    void onWindowGone();

private:
    TrainingController& controller_;
    bool open_ = false;
};

// Opens the tuner dialog; nothing while it is open already.
void openTunerDialog();
