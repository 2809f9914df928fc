// Workbench subcommands of the developer tool: the engine's evaluation is set
// up as the program sets it up, then the workbench operation runs and its
// training log is printed.
#include "tools/training_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "chess/program_directory.h"
#include "eval/bitbases/bitbase.h"
#include "eval/eval_params.h"
#include "eval/nets/net_registry.h"
#include "search/reduction_tables.h"
#include "training/training_log.h"
#include "training/training_positions.h"

namespace {

void setUpEvaluation() {
    initEvalParams();
    int fromText = 0;
    initNeuralNets(&fromText);
    loadEndgameBitbases(programDirectory());
    initReductionTables();
}

ChessBaseNet* netNamed(const std::string& name) {
    for (ChessBaseNet* net : positionNets)
        if (net->name == name) return net;
    return nullptr;
}

void listNetNames() {
    std::fprintf(stderr, "nets:");
    for (ChessBaseNet* net : positionNets) std::fprintf(stderr, " %s", net->name.c_str());
    std::fprintf(stderr, "\n");
}

}  // namespace

int filterEpdCommand(int argc, char** argv) {
    if (argc < 5) return 2;
    setUpEvaluation();
    ChessBaseNet* net = netNamed(argv[2]);
    if (!net) {
        std::fprintf(stderr, "unknown net: %s\n", argv[2]);
        listNetNames();
        return 2;
    }
    std::vector<std::string> games(argv + 4, argv + argc);
    filterPositionsToEpd(net, games, argv[3]);
    std::fputs(trainingLogText().c_str(), stdout);
    return trainingLogText().find("Saved ") == std::string::npos ? 1 : 0;
}
