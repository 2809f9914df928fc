// The workbench's controller: the settings of the current training command,
// the one worker thread that runs commands one at a time, the path settings,
// and the configuration of a command for the net chosen in the tuner dialog.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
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

// Lets the window thread answer its messages while it waits for the worker;
// empty where nothing needs answering (the tests and the tools).
using TrainingWaitStep = std::function<void()>;

struct TrainingController {
    AutoMatchSettings settings;
    // The worker of the last command started; not joinable when none was
    // started or after it was joined.
    std::thread worker;
    std::atomic<bool> workerDone{true};
    // Commands pressed while an earlier one still runs, oldest first, with
    // the net chosen at the press; only the window thread touches them.
    std::deque<std::pair<TrainingCommand, std::string>> pending;
    bool startingPending = false;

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

// Stop raises the stop request only. Any other command starts on the worker
// once the worker of the previous command has ended; while it waits the
// window thread runs whileWaiting, and commands pressed meanwhile queue up
// behind it in the order of their presses.
void startTrainingCommand(TrainingController& controller, TrainingCommand command, const std::string& netName,
                          const TrainingWaitStep& whileWaiting = {});
// Raises the stop request, drops the commands still waiting to start and
// waits until the worker has ended.
void stopTrainingWorker(TrainingController& controller, const TrainingWaitStep& whileWaiting = {});
// Whether the Auto Learn button shows pressed.
bool autoLearnShownPressed(const AutoMatchSettings& settings);

// Runs a command's body so that nothing it throws leaves the worker: an
// exception ends the command with a log line.
void guardTrainingCommand(const std::function<void()>& body);
// The worker's body for one command of the controller; Stop and unknown
// values do nothing.
void runTrainingCommand(TrainingController& controller, TrainingCommand command);
// The same on trainingController.
void trainingWorker(TrainingCommand command);
