// Weights archive and trainer runs: numbered copies of the nets' text weights
// before a match run, and the training run that exports the samples, runs the
// trainer once per net and loads the trained weights into the running nets.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "eval/nets/neural_net_base.h"

// The path up to the last '.' of its file name (the whole path when the file
// name has none), then "_", the suffix and ".txt".
std::string archiveFileName(const std::string& path, const std::string& suffix);

// Copies each net's text weights (and its pawn weights, for a net fed by a
// pawn net) to their archive names, every path prefixed by root (empty for
// the working directory); missing files are not archived.
void archiveNetWeights(const std::vector<ChessBaseNet*>& nets, const std::string& suffix, const std::string& root);

// Where a training run writes, runs and reads.
struct TrainingRunPaths {
    std::string exportRoot;        // prefix of the export files' relative paths
    std::string weightsRoot;       // prefix of the text weights that the reload reads
    std::string trainerDirectory;  // the trainer's working directory
};
// The working directory, the program directory and the trainer's directory
// from the workbench settings.
TrainingRunPaths defaultTrainingRunPaths();

// Runs the net's trainer (its retrain command when continuing) and answers
// whether it ended well and wrote fresh weights that the nets would take (they
// are read back as it ends); a failure is logged with the reason, a refused
// file named with why, and the last lines of the trainer's error output. A
// raised stop ends the trainer and what it started, as a failed run.
bool runTrainer(const ChessBaseNet& net, bool continueRun, const TrainingRunPaths& paths,
                const std::atomic<bool>* stop = nullptr);

// Stops a running search, then loads the text weights of every registered net
// except those listed, which keep what they hold. Answers how many loaded.
int reloadNetWeights(const std::vector<const ChessBaseNet*>& keep, const std::string& weightsRoot);

// The training run: the named position sets loaded and exported, one
// trainer run per net whose export was written, reload of every net (those
// not exported or not trained keep their weights). A raised stop ends the loading,
// the export or the trainer run under way; no later step runs and no net
// is reloaded. Answers whether every net was trained and took its weights;
// only then does the log close with "Done!".
bool tuneNets(const std::vector<ChessBaseNet*>& nets, const std::vector<std::string>& epdFiles, bool continueRun,
              const TrainingRunPaths& paths, const std::atomic<bool>* stop = nullptr);
