// The training controller: configuration for the chosen net, the worker
// thread and its one-at-a-time discipline, and the worker's dispatch. A
// command never ends the process: an exception inside it or a worker that
// cannot be started ends in a log line.
#include "training/training_controller.h"

#include <exception>
#include <system_error>

#include "chess/program_directory.h"
#include "common/run_mode.h"
#include "eval/nets/net_registry.h"
#include "training/automatic_matches.h"
#include "training/training_log.h"
#include "training/tuner_commands.h"

TrainingController trainingController;
std::mutex trainingSettingsMutex;

namespace {

// What a command of the worker reads of the settings, copied under the mutex
// because the window thread writes them on every button press.
struct CommandInputs {
    std::vector<ChessBaseNet*> nets;
    std::vector<std::string> epdFiles;
};

CommandInputs copyCommandInputs(const AutoMatchSettings& settings) {
    std::lock_guard<std::mutex> lock(trainingSettingsMutex);
    return {settings.nets, settings.epdFiles};
}

void dispatchTrainingCommand(TrainingController& controller, TrainingCommand command) {
    AutoMatchSettings& settings = controller.settings;
    switch (command) {
    case TrainingCommand::AutoLearn: runAutoMatches(settings, defaultMatchTools(), defaultTrainingRunPaths()); break;
    case TrainingCommand::ReimportAll: importMatches(settings, true); break;
    case TrainingCommand::ImportMatches: importMatches(settings, false); break;
    case TrainingCommand::ShowResults: showMatchResults(settings); break;
    case TrainingCommand::CombineMatches: combineMatchFiles(settings); break;
    case TrainingCommand::TuneWeights:
    case TrainingCommand::TuneContinue: {
        CommandInputs inputs = copyCommandInputs(settings);
        tuneWeights(inputs.nets, inputs.epdFiles, listMatchEpdFiles(settings),
                    command == TrainingCommand::TuneContinue, &settings.programEnds);
        break;
    }
    case TrainingCommand::RunMatch: runMatchCommand(settings, defaultMatchTools()); break;
    case TrainingCommand::ExportStartEpd: exportStartEpd(copyCommandInputs(settings).nets, &settings.programEnds); break;
    case TrainingCommand::FilterSharpEpd: filterSharpEpd(copyCommandInputs(settings).nets, &settings.programEnds); break;
    case TrainingCommand::SaveBinary: saveBinaryWeights(); break;
    case TrainingCommand::ShowWeights: showWeights(copyCommandInputs(settings).nets); break;
    case TrainingCommand::ImportBasePgn: importBasePgn(&settings.programEnds); break;
    case TrainingCommand::Stop: break;
    }
}

void logCommandFailure(const char* what) {
    logAppend("Training command stopped: ");
    logAppend(what);
    logEndLine(2);
}

void runPressedCommand(TrainingController& controller, const QueuedTrainingCommand& pressed) {
    guardTrainingCommand([&] {
        {
            std::lock_guard<std::mutex> lock(trainingSettingsMutex);
            configureTrainingNet(controller.settings, pressed.netName);
        }
        dispatchTrainingCommand(controller, pressed.command);
    });
}

void launchWorker(TrainingController& controller, QueuedTrainingCommand first) {
    try {
        controller.worker = std::thread(trainingWorker, std::ref(controller), std::move(first));
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> lock(controller.queueMutex);
            controller.workerTakesQueue = false;
        }
        // No worker runs, so the window thread may write the log here.
        logAppend("The training worker could not be started.");
        logEndLine(2);
    }
}

// Answers whether the worker still takes queued commands.
bool dropQueuedCommands(TrainingController& controller) {
    std::lock_guard<std::mutex> lock(controller.queueMutex);
    controller.queued.clear();
    return controller.workerTakesQueue;
}

void configureGeneralNet(AutoMatchSettings& settings, ChessBaseNet& net) {
    settings.chess960 = settings.openingsFile == "FRC";
    settings.nets = {&net};
    settings.matchName = "autoMatch";
    settings.epdFiles = generalNetEpdFiles();
}

}  // namespace

TrainingController::~TrainingController() { stopTrainingWorker(*this); }

const std::vector<std::string>& generalNetEpdFiles() {
    static const std::vector<std::string> files = {
        "velkin-standard3.epd", "velkin-standard4.epd",   "velkin-standard6.epd", "velkin-frc.epd",
        "velkin-fgrl.epd",      "autoMatch_combined.epd", "lichess-quiet.epd",
    };
    return files;
}

void configureNetAutoMatch(AutoMatchSettings& settings, ChessBaseNet& net) {
    const std::string& name = net.name;
    settings.openingsFile = name + "Book.epd";
    settings.matchName = name + "Auto";
    settings.epdFiles = {
        "velkin-standard6.epd",    "velkin-standard4.epd",    "velkin-frc.epd",
        "autoMatch_combined.epd",  "velkin-allEndgames.epd",  "velkin-" + name + "s.epd",
        "velkin-allEndgames2.epd", settings.matchName + "_combined.epd",
    };
    settings.nets = {&net};
}

bool configureTrainingNet(AutoMatchSettings& settings, const std::string& netName) {
    for (ChessBaseNet* net : positionNets) {
        if (net->name != netName) continue;
        if (netName == "General")
            configureGeneralNet(settings, *net);
        else
            configureNetAutoMatch(settings, *net);
        return true;
    }
    return false;
}

void startTrainingCommand(TrainingController& controller, TrainingCommand command, const std::string& netName) {
    if (command == TrainingCommand::Stop) {
        controller.settings.stopRequested = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(controller.queueMutex);
        if (controller.workerTakesQueue) {
            controller.queued.push_back({command, netName});
            return;
        }
        controller.workerTakesQueue = true;
        controller.settings.programEnds = false;
    }
    // The last worker has let go of the queue, so it is ending without
    // another command: this join does not wait for one.
    if (controller.worker.joinable()) controller.worker.join();
    launchWorker(controller, {command, netName});
}

void stopTrainingWorker(TrainingController& controller) {
    dropQueuedCommands(controller);
    if (!controller.worker.joinable()) return;
    // The end first: a step that wakes on the stop request then sees it too.
    controller.settings.programEnds = true;
    controller.settings.stopRequested = true;
    controller.worker.join();
}

void publishTrainingDialog(TrainingController& controller, TrainingDialogValues values) {
    std::lock_guard<std::mutex> lock(trainingSettingsMutex);
    controller.settings.dialog = std::move(values);
}

void closeTrainingDialog(TrainingController& controller) {
    {
        std::lock_guard<std::mutex> lock(trainingSettingsMutex);
        controller.settings.dialog.reset();
    }
    if (dropQueuedCommands(controller)) controller.settings.stopRequested = true;
}

void readTrainingDialog(AutoMatchSettings& settings, bool withOpenings) {
    std::lock_guard<std::mutex> lock(trainingSettingsMutex);
    if (!settings.dialog) return;
    const TrainingDialogValues& shown = *settings.dialog;
    settings.rounds = shown.rounds;
    settings.opponents = shown.opponents;
    settings.timeControl = shown.timeControl;
    if (withOpenings) settings.openingsFile = shown.openingsFile;
    settings.tuneContinue = shown.tuneContinue;
}

bool autoLearnShownPressed(const AutoMatchSettings& settings) {
    return settings.running && !settings.stopRequested;
}

void guardTrainingCommand(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        logCommandFailure("not enough memory.");
    } catch (const std::exception& error) {
        logCommandFailure(error.what());
    } catch (...) {
        logCommandFailure("unknown error.");
    }
}

void trainingWorker(TrainingController& controller, QueuedTrainingCommand first) {
    // The readers and searches the commands use post messages meant for the
    // game on the board (an illegal move of a games file, a bad FEN line);
    // the commands log what they found instead.
    StatusMessagesWithheld logOnly;
    for (QueuedTrainingCommand next = std::move(first);;) {
        runPressedCommand(controller, next);
        // A command queued before the worker lets go of the queue is its own.
        std::lock_guard<std::mutex> lock(controller.queueMutex);
        if (controller.queued.empty()) {
            controller.workerTakesQueue = false;
            return;
        }
        next = std::move(controller.queued.front());
        controller.queued.pop_front();
    }
}

std::string trainerRootDir() { return programDirectory() + "/"; }
