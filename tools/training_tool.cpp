// The developer tool's training subcommands, for exports and checks of
// trained weights without the interface.
#include "tools/training_tool.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/program_directory.h"
#include "chess/position_list.h"
#include "eval/nets/net_registry.h"
#include "eval/nets/pawn_structure_net.h"
#include "training/training_export.h"
#include "training/training_log.h"
#include "tools/fen_lines.h"

// Searches the position nets by name, so callers build the nets first; with no match, every net's
// name goes to standard error and the answer is null.
ChessBaseNet* registeredNet(const std::string& name) {
    for (ChessBaseNet* net : positionNets)
        if (net->name == name) return net;
    std::fprintf(stderr, "no position net named %s; the nets:", name.c_str());
    for (ChessBaseNet* net : positionNets) std::fprintf(stderr, " %s", net->name.c_str());
    std::fprintf(stderr, "\n");
    return nullptr;
}

namespace {

// Counts newlines, plus one for a last line without one: "a\nb" gives 2 and an empty file 0.
// Answers -1 when the file cannot be opened.
int countLines(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (!file) return -1;
    int lines = 0, c, last = '\n';
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') lines++;
        last = c;
    }
    std::fclose(file);
    return lines + (last != '\n');
}

}  // namespace

// ROOT is argv[2], the EPD file argv[3], and the nets start at argv[4]; an unknown net name
// returns 2 before any file is read.
int exportTrainingCommand(int argc, char** argv) {
    if (argc < 5) return 2;
    buildNeuralNets();
    std::vector<ChessBaseNet*> nets;
    for (int i = 4; i < argc; i++) {
        ChessBaseNet* net = registeredNet(argv[i]);
        if (!net) return 2;
        nets.push_back(net);
    }
    int lines = countLines(argv[3]);
    if (lines < 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }
    PositionList positions{};
    // One record per counted line, so every line of the file has room when it is loaded.
    allocatePositionList(positions, lines);
    positions.count = positions.cursor = 0;
    loadEpdFile(positions, argv[3]);
    std::string root = std::string(argv[2]) + "/";
    std::error_code ignored;
    std::filesystem::create_directories(root + TrainingNetFolder, ignored);
    exportTrainingSets(nets, positions, root);
    std::fputs(trainingLogText().c_str(), stdout);
    return 0;
}

int netEvalCommand(int argc, char** argv) {
    if (argc < 4) return 2;
    buildNeuralNets();
    ChessBaseNet* net = registeredNet(argv[3]);
    if (!net) return 2;
    loadAllTextWeightsFrom(argv[2]);
    const ChessBaseNet* pawnNet = pawnNetOf(*net);
    // A net with a pawn net needs both nets' text weights from ROOT, or it is not evaluated.
    if (!net->loadedFromText || (pawnNet && !pawnNet->loadedFromText)) {
        std::fprintf(stderr, "no text weights for %s under %s\n", net->name.c_str(), argv[2]);
        return 1;
    }
    // One cache serves every line read from standard input.
    auto cache = std::make_unique<PawnNetCache>();
    // Prints one integer per FEN line; the command returns 1 when the reading fails.
    bool read = forEachFenLine(std::cin, [&](const Position& pos, const std::string&) {
        std::printf("%d\n", evaluatePositionWithNet(*net, pos, *cache));
    });
    return read ? 0 : 1;
}
