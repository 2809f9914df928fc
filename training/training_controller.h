// The workbench's controller: the settings of the current training command,
// the one worker thread that runs commands one at a time, the path settings,
// the configuration of a command for the net chosen in the tuner dialog, and
// what the open dialog shows, for the worker to take.
//
// The worker never waits for the window thread: the dialog's values reach it
// as a copy, and the log display that the dialog sets must hand its text over
// without waiting. The window thread waits for the worker only when the
// program ends: a command pressed while another runs is queued for the
// worker, and the dialog's close only asks the worker to stop. So no press or
// close answers the interface's messages inside the tuner's handler, and the
// wait at the end cannot hang.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ChessBaseNet;

// Fixed defaults of the build; the dialog does not offer them for editing.
inline const std::string trainingNetDir = "Training/NN/";
// The root of the trainer tree (the trainer's working directory, the match
// openings and game files): the program directory, where the export writes and
// the build puts our trainer, ending in '/'.
std::string trainerRootDir();
inline const std::string matchPgnDir = "Training/pgn/";
inline const std::string cutechessPath = "C:/Program Files (x86)/Cute Chess/cutechess-cli";
inline const std::string matchTablebasePath = "D:/ChessEngines/Syzygy-3-4-5";

// What the open tuner dialog shows of the match settings, as the window
// thread last read its controls.
struct TrainingDialogValues {
    int32_t rounds = 0;
    std::vector<std::string> opponents;
    std::string timeControl;
    std::string openingsFile;
    bool tuneContinue = false;
};

// The configuration of the workbench's commands; the matches read most of it.
struct AutoMatchSettings {
    std::string openingsFile = "noob_4moves.pgn";
    std::string engineName = "VelkinDev";
    bool chess960 = false;
    std::vector<std::string> opponents;
    std::vector<ChessBaseNet*> nets;
    std::vector<std::string> epdFiles;
    int32_t rounds = 1000;
    std::string timeControl = "0/0:03+0.02";
    std::string matchName = "autoMatch";
    bool tuneContinue = false;
    int32_t matchCount = 0;
    // Written and read across the window thread and the worker.
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    // The program ends: the long steps of the running command (loading,
    // filtering, scoring and exporting positions) give up between games or
    // positions, their unfinished outputs unwritten, and a running match or
    // trainer is ended with everything it started, so that the end waits
    // seconds and not the command's hours. Lowered when a worker starts.
    std::atomic<bool> programEnds{false};
    // The open dialog's values, none while the dialog is closed; the window
    // thread writes them, so they are read under trainingSettingsMutex.
    std::optional<TrainingDialogValues> dialog;
};

enum class TrainingCommand : int {
    AutoLearn = 0,
    ReimportAll = 1,
    ImportMatches = 2,
    ShowResults = 3,
    CombineMatches = 4,
    TuneWeights = 5,
    TuneContinue = 6,
    RunMatch = 7,
    ExportStartEpd = 8,
    FilterSharpEpd = 9,
    SaveBinary = 10,
    Stop = 11,
    ShowWeights = 12,
    ImportBasePgn = 13,
};

struct QueuedTrainingCommand {
    TrainingCommand command;
    std::string netName;  // the net chosen at the press
};

// Only the functions below change the controller's fields.
struct TrainingController {
    AutoMatchSettings settings;
    // The worker of the last commands started; not joinable when none was
    // started or after it was joined.
    std::thread worker;
    // Commands pressed and not yet started, oldest first, and whether the
    // worker will still take them; guarded by queueMutex.
    std::mutex queueMutex;
    std::deque<QueuedTrainingCommand> queued;
    bool workerTakesQueue = false;

    TrainingController() = default;
    TrainingController(const TrainingController&) = delete;
    TrainingController& operator=(const TrainingController&) = delete;
    // Stops and joins a worker that still runs, so that the program never
    // ends with a running thread object.
    ~TrainingController();
};

extern TrainingController trainingController;
// Guards trainingController.settings between the window thread and the worker.
extern std::mutex trainingSettingsMutex;

// The EPD sets of the general net's tuning.
const std::vector<std::string>& generalNetEpdFiles();
// Configures the settings for one net other than the general net.
void configureNetAutoMatch(AutoMatchSettings& settings, ChessBaseNet& net);
// Configures the settings for the position net of that name; answers false
// (and changes nothing) when no position net has the name.
bool configureTrainingNet(AutoMatchSettings& settings, const std::string& netName);

// Stop raises the stop request only. Any other command starts a worker when
// none runs, else it is queued and the worker starts it once the commands
// before it have ended; either way the call returns at once. The command
// configures the settings for the net of that name as it starts.
void startTrainingCommand(TrainingController& controller, TrainingCommand command, const std::string& netName);
// The program's end: drops the queued commands, raises the stop request and
// the program's end, and waits until the worker has ended: a loading,
// filtering, scoring or export step at its next game or position, a match or
// trainer run within moments, any other command at its end.
void stopTrainingWorker(TrainingController& controller);

// The window thread tells what the open dialog shows, on its opening and on
// every change.
void publishTrainingDialog(TrainingController& controller, TrainingDialogValues values);
// The dialog is gone: its values are withdrawn, the queued commands dropped
// and a running command asked to stop, which ends Auto Learn after its
// current step. Nothing waits for the worker.
void closeTrainingDialog(TrainingController& controller);
// Copies the open dialog's rounds, opponents, time control, tune-continue
// box and, with the flag, openings into the settings; nothing while the
// dialog is closed. The worker calls it at the start of each match run.
void readTrainingDialog(AutoMatchSettings& settings, bool withOpenings);

// Whether the Auto Learn button shows pressed.
bool autoLearnShownPressed(const AutoMatchSettings& settings);

// Runs a command's body so that nothing it throws leaves the worker: an
// exception ends the command with a log line.
void guardTrainingCommand(const std::function<void()>& body);
// The worker thread's body: its first command, then the queued ones one
// after the other until none is left, each configured for its net as it
// starts; Stop and unknown values do nothing.
void trainingWorker(TrainingController& controller, QueuedTrainingCommand first);
