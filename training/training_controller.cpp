// The training controller: configuration for the chosen net, the worker
// thread and its one-at-a-time discipline, and the worker's dispatch. A
// command never ends the process: an exception inside it or a worker that
// cannot be started ends in a log line.
#include "training/training_controller.h"

#include <exception>
#include <system_error>

#include "chess/program_directory.h"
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

void runMatchCommand(AutoMatchSettings& settings) {
    countMatchFiles(settings);
    runMatches(settings, defaultMatchTools());
    showMatchResults(settings);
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
                    command == TrainingCommand::TuneContinue);
        break;
    }
    case TrainingCommand::RunMatch: runMatchCommand(settings); break;
    case TrainingCommand::ExportStartEpd: exportStartEpd(copyCommandInputs(settings).nets); break;
    case TrainingCommand::FilterSharpEpd: filterSharpEpd(copyCommandInputs(settings).nets); break;
    case TrainingCommand::SaveBinary: saveBinaryWeights(); break;
    case TrainingCommand::ShowWeights: showWeights(copyCommandInputs(settings).nets); break;
    case TrainingCommand::ImportBasePgn: importBasePgn(); break;
    case TrainingCommand::Stop: break;
    }
}

void logCommandFailure(const char* what) {
    logAppend("Training command stopped: ");
    logAppend(what);
    logEndLine(2);
}

void launchWorker(TrainingController& controller, TrainingCommand command) {
    controller.workerDone = false;
    try {
        controller.worker = std::thread([&controller, command] {
            runTrainingCommand(controller, command);
            controller.workerDone = true;
        });
    } catch (const std::system_error&) {
        controller.workerDone = true;
        // No worker runs, so the window thread may write the log here.
        logAppend("The training worker could not be started.");
        logEndLine(2);
    }
}

void waitForWorker(TrainingController& controller, const TrainingWaitStep& whileWaiting) {
    while (controller.worker.joinable()) {
        if (!whileWaiting || controller.workerDone) {
            controller.worker.join();
            return;
        }
        whileWaiting();
    }
}

void configureGeneralNet(AutoMatchSettings& settings, ChessBaseNet& net) {
    settings.chess960 = settings.openingsFile == "FRC";
    settings.nets = {&net};
    settings.matchName = "autoMatch";
    settings.epdFiles = generalNetEpdFiles();
}

}  // namespace

TrainingController::~TrainingController() {
    settings.stopRequested = true;
    if (worker.joinable()) worker.join();
}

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

void startTrainingCommand(TrainingController& controller, TrainingCommand command, const std::string& netName,
                          const TrainingWaitStep& whileWaiting) {
    if (command == TrainingCommand::Stop) {
        controller.settings.stopRequested = true;
        return;
    }
    controller.pending.emplace_back(command, netName);
    // A press that arrives while an earlier press waits (its messages are
    // answered meanwhile) is started by that earlier call, in its turn.
    if (controller.startingPending) return;
    controller.startingPending = true;
    while (!controller.pending.empty()) {
        waitForWorker(controller, whileWaiting);
        // Closing the dialog while waiting drops what had not started.
        if (controller.pending.empty()) break;
        auto [next, name] = controller.pending.front();
        controller.pending.pop_front();
        {
            std::lock_guard<std::mutex> lock(trainingSettingsMutex);
            configureTrainingNet(controller.settings, name);
        }
        launchWorker(controller, next);
    }
    controller.startingPending = false;
}

void stopTrainingWorker(TrainingController& controller, const TrainingWaitStep& whileWaiting) {
    controller.pending.clear();
    if (!controller.worker.joinable()) return;
    controller.settings.stopRequested = true;
    waitForWorker(controller, whileWaiting);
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

void runTrainingCommand(TrainingController& controller, TrainingCommand command) {
    guardTrainingCommand([&] { dispatchTrainingCommand(controller, command); });
}

void trainingWorker(TrainingCommand command) { runTrainingCommand(trainingController, command); }

std::string trainerRootDir() { return programDirectory() + "/"; }
