// Weights archive and trainer runs. A trainer run is trusted only when it ends
// with status 0 and has rewritten its weights files (their write times moved),
// so that a failed run never slips an old or missing file into the running nets.
#include "training/trainer_runs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "chess/program_directory.h"
#include "engine/engine_threads.h"
#include "eval/nets/net_registry.h"
#include "platform/platform.h"
#include "training/file_tools.h"
#include "training/stop_request.h"
#include "training/training_controller.h"
#include "training/training_export.h"
#include "training/training_log.h"
#include "training/training_positions.h"

namespace {

// A file a run must renew, and the net that is to take it.
struct TrainerOutput {
    std::string path;
    const ChessBaseNet* net;
};

// The net's weights, and the pawn net's weights that the trainer of a net
// with a pawn net writes beside them.
std::vector<TrainerOutput> trainerOutputs(const ChessBaseNet& net, const std::string& weightsRoot) {
    std::vector<TrainerOutput> outputs{{weightsRoot + net.weightsPath, &net}};
    if (const ChessBaseNet* pawnNet = pawnNetOf(net)) outputs.push_back({weightsRoot + net.pawnWeightsPath, pawnNet});
    return outputs;
}

void logTrainerFailure(const ChessBaseNet& net, const std::string& why, const std::vector<std::string>& errorTail) {
    logFailedRun("Training of \"" + net.name + "\" failed: " + why + "; the net keeps its weights.", errorTail);
}

bool isListed(const std::vector<const ChessBaseNet*>& nets, const ChessBaseNet* net) {
    return std::find(nets.begin(), nets.end(), net) != nets.end();
}

// A net and the pawn net whose weights come from the same run.
void addWithPawnNet(std::vector<const ChessBaseNet*>& nets, const ChessBaseNet& net) {
    nets.push_back(&net);
    if (const ChessBaseNet* pawnNet = pawnNetOf(net)) nets.push_back(pawnNet);
}

}  // namespace

std::string archiveFileName(const std::string& path, const std::string& suffix) {
    size_t nameStart = path.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.find_last_of('.');
    std::string stem = (dot == std::string::npos || dot < nameStart) ? path : path.substr(0, dot);
    return stem + "_" + suffix + ".txt";
}

void archiveNetWeights(const std::vector<ChessBaseNet*>& nets, const std::string& suffix, const std::string& root) {
    for (const ChessBaseNet* net : nets) {
        copyFileIfExists(root + net->weightsPath, archiveFileName(root + net->weightsPath, suffix));
        if (net->pawnNetIndex >= 1)
            copyFileIfExists(root + net->pawnWeightsPath, archiveFileName(root + net->pawnWeightsPath, suffix));
    }
}

TrainingRunPaths defaultTrainingRunPaths() {
    return TrainingRunPaths{"", programDirectory() + "/", trainerRootDir() + trainingNetDir};
}

bool runTrainer(const ChessBaseNet& net, bool continueRun, const TrainingRunPaths& paths,
                const std::atomic<bool>* stop) {
    std::vector<TrainerOutput> outputs = trainerOutputs(net, paths.weightsRoot);
    std::vector<FileStamp> before;
    for (const TrainerOutput& output : outputs) before.push_back(stampOf(output.path));
    BatchRun run =
        runBatchCommand(continueRun ? net.retrainCommand : net.trainCommand, paths.trainerDirectory, stop);
    if (run.status != 0) {
        std::string why = run.status < 0 ? run.problem : "the trainer ended with status " + std::to_string(run.status);
        logTrainerFailure(net, why, run.errorTail);
        return false;
    }
    for (size_t i = 0; i < outputs.size(); i++) {
        const std::string& path = outputs[i].path;
        FileStamp after = stampOf(path);
        if (!after.exists) {
            logTrainerFailure(net, "no weights file \"" + path + "\"", run.errorTail);
            return false;
        }
        if (before[i].exists && after.time == before[i].time) {
            logTrainerFailure(net, "\"" + path + "\" was not renewed", run.errorTail);
            return false;
        }
    }
    // Read back before any net takes them: weights the reload would refuse
    // leave the nets as they were, which a run that ended well must not hide.
    for (const TrainerOutput& output : outputs) {
        std::string refusal = output.net->textWeightsRefusal(output.path);
        if (refusal.empty()) continue;
        logTrainerFailure(net, "its weights \"" + output.path + "\" are refused: " + refusal, run.errorTail);
        return false;
    }
    return true;
}

int reloadNetWeights(const std::vector<const ChessBaseNet*>& keep, const std::string& weightsRoot) {
    // Searches read the weights without locks: none may run while they change.
    if (mainSearchThread(engine)) stopSearch(engine, StopAbort);
    int loaded = 0;
    for (const std::vector<ChessBaseNet*>* list : {&positionNets, &pawnStructureNets})
        for (ChessBaseNet* net : *list)
            if (!isListed(keep, net)) loaded += net->loadTextWeightsFrom(weightsRoot + net->weightsPath) ? 1 : 0;
    return loaded;
}

bool tuneNets(const std::vector<ChessBaseNet*>& nets, const std::vector<std::string>& epdFiles, bool continueRun,
              const TrainingRunPaths& paths, const std::atomic<bool>* stop) {
    logClear();
    loadTrainingPositions(epdFiles, stop);
    std::vector<const ChessBaseNet*> notExported;
    if (!stopRaised(stop)) exportTrainingSets(nets, trainingPositions, paths.exportRoot, stop, &notExported);
    std::fflush(nullptr);
    std::vector<const ChessBaseNet*> failed;
    for (const ChessBaseNet* net : nets) {
        if (stopRaised(stop)) break;
        // The trainer would learn from the earlier export, or from none.
        if (isListed(notExported, net)) {
            logAppend("Training of \"" + net->name + "\" is not started: its training set is not written.\r\n");
            logShow();
            addWithPawnNet(failed, *net);
            continue;
        }
        if (runTrainer(*net, continueRun, paths, stop)) continue;
        addWithPawnNet(failed, *net);
    }
    // A stopped trainer may have left its weights half-written, and the
    // program is ending: no net takes them.
    if (stopRaised(stop)) {
        logAppend("Tuning stopped; the nets keep their weights.\r\n");
        logShow();
        return false;
    }
    reloadNetWeights(failed, paths.weightsRoot);
    // The closing line follows the trainer runs, and only runs that all
    // ended with weights taken are called done.
    if (!failed.empty()) return false;
    logShow("Done!");
    return true;
}
