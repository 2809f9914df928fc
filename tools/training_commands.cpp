// The developer tool's training subcommands. They load the evaluation one
// way, check their inputs before anything is written, run the workbench's
// own code, echo the training log to standard error where the workbench
// would show it, and print their result as the last line.
#include "tools/training_commands.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/position_list.h"
#include "chess/program_directory.h"
#include "chess/zobrist.h"
#include "eval/bitbases/bitbase.h"
#include "eval/eval_params.h"
#include "eval/material_table.h"
#include "eval/nets/net_registry.h"
#include "eval/nets/pawn_structure_net.h"
#include "eval/nets/weights_file.h"
#include "platform/file_open.h"
#include "platform/file_write.h"
#include "platform/interrupts.h"
#include "platform/platform.h"
#include "search/reduction_tables.h"
#include "search/search_thread.h"
#include "training/file_tools.h"
#include "training/position_sets.h"
#include "training/scoring_jobs.h"
#include "training/training_export.h"
#include "training/training_log.h"
#include "training/training_positions.h"
#include "training/tuner_commands.h"
#include "tools/fen_lines.h"
#include "tools/tool_arguments.h"
#include "tools/tool_data_files.h"
#include "tools/tool_outputs.h"

namespace {

// ---------------------------------------------------------------- evaluation

// Where the nets take their weights from: nowhere (the hand-crafted
// evaluation alone), the weights file and text weights beside the tool as the
// program starts with them, or those of another directory.
enum class NetWeights { None, InForce, FromDirectory };

struct EvaluationSetup {
    NetWeights nets = NetWeights::InForce;
    std::string netsDirectory;
    std::optional<std::string> syzygy;  // ';'-separated tablebase directories; none without tables
    std::vector<RejectedTextWeights>* rejectedTextWeights = nullptr;  // when given, the refused files
};

// False, having said which, when a tablebase directory is not there: the
// labels would silently lose the tables' results. A directory without tables
// is named too, and so are a damaged weights file and bitbase container.
bool loadEvaluation(const EvaluationSetup& setup) {
    initEvalParams();
    if (setup.nets == NetWeights::InForce)
        loadNetsNamingFaults({}, setup.rejectedTextWeights);
    else if (setup.nets == NetWeights::FromDirectory)
        loadNetsNamingFaults(setup.netsDirectory, setup.rejectedTextWeights);
    else
        buildNeuralNets();
    loadBitbasesNamingFaults();
    initReductionTables();
    return !setup.syzygy || loadTablebaseFolders(*setup.syzygy);
}

// The log's text echoed on standard error so far.
size_t logEchoed = 0;

// Where the log's last line starts; its length when it holds no line.
size_t lastLineStart(const std::string& log) {
    size_t end = log.find_last_not_of("\r\n");
    if (end == std::string::npos) return log.size();
    size_t start = log.find_last_of('\n', end);
    return start == std::string::npos ? 0 : start + 1;
}

// The log's last line without its line end.
std::string lastLineOf(const std::string& log) {
    size_t start = lastLineStart(log);
    size_t end = log.find_last_not_of("\r\n");
    return start < log.size() ? log.substr(start, end + 1 - start) : std::string();
}

void echoLogUpTo(size_t end) {
    const std::string& log = trainingLogText();
    if (end > log.size()) end = log.size();
    if (end > logEchoed) std::fputs(log.substr(logEchoed, end - logEchoed).c_str(), stderr);
    logEchoed = std::max(logEchoed, end);
}

// Echoes what the log display gets on standard error: lines added to the log
// and the passing progress texts. The log's newest line, shown without a
// passing text after it, waits for what comes next: it may be the run's
// result, which the command gives once, on standard output (releaseLogEcho).
void echoLogToStandardError() {
    logEchoed = trainingLogText().size();
    setTrainingLogDisplay([](const std::string& shown) {
        const std::string& log = trainingLogText();
        if (log.size() < logEchoed) logEchoed = 0;  // cleared
        bool passing = shown.size() > log.size();
        echoLogUpTo(passing ? log.size() : lastLineStart(log));
        if (passing) std::fprintf(stderr, "%s\n", shown.substr(log.size()).c_str());
    });
}

// Echoes what the log holds before its last line, and answers that line.
std::string releaseLogEcho() {
    const std::string& log = trainingLogText();
    if (log.size() < logEchoed) logEchoed = 0;
    echoLogUpTo(lastLineStart(log));
    logEchoed = log.size();
    return lastLineOf(log);
}

// ---------------------------------------------------------------- inputs

bool inputsAreReadable(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (!inputIsReadable(path)) return false;
    return true;
}

// The inputs with the data files beside the tool that the run's evaluation
// reads: an output among them is refused as any input is.
std::vector<std::string> withDataFiles(std::vector<std::string> inputs, bool withNets) {
    for (std::string& file : dataFilesBesideTheTool(withNets)) inputs.push_back(std::move(file));
    return inputs;
}

// Asked before the work: the output is none of the run's inputs nor of the
// data files its evaluation reads, and a replacing write may take its name.
bool outputIsFree(const std::string& output, std::vector<std::string> inputs, bool withNets) {
    return outputIsNoInput(output, withDataFiles(std::move(inputs), withNets)) && outputCanBeWritten(output);
}

// The position net of the name; null (with a message) when there is none.
ChessBaseNet* registeredNet(const std::string& name) {
    buildNeuralNets();
    for (ChessBaseNet* net : positionNets)
        if (net->name == name) return net;
    std::fprintf(stderr, "no position net named %s; the nets:", name.c_str());
    for (ChessBaseNet* net : positionNets) std::fprintf(stderr, " %s", net->name.c_str());
    std::fprintf(stderr, "\n");
    return nullptr;
}

// The text weights files of the nets that are there but were refused, each
// with why, as the tuner's log names them.
void nameRefusedTextWeights(const std::vector<RejectedTextWeights>& rejected, const std::string& directory,
                            std::initializer_list<const ChessBaseNet*> nets) {
    for (const ChessBaseNet* net : nets) {
        if (!net) continue;
        for (const RejectedTextWeights& file : rejected)
            if (file.path == directory + "/" + net->weightsPath)
                std::fprintf(stderr, "Text weights \"%s\" not taken: %s\n", file.path.c_str(), file.reason.c_str());
    }
}

// The lines of a scored position file that were left out, on standard error.
void reportSkippedLines(const SkippedLines& skipped) {
    if (!skipped.lines.empty())
        std::fprintf(stderr, "lines that are not positions skipped: %s\n", describeSkippedLines({skipped}).c_str());
    for (const std::string& sentence : describeSkippedLabels({skipped})) std::fprintf(stderr, "%s\n", sentence.c_str());
}

// ---------------------------------------------------------------- position sets

struct ToolOptions {
    int threads = 0;
    std::optional<std::string> syzygy;
    std::vector<std::string> positional;
};

// Reads the value of an option that takes one into the set or the tool's own
// fields; false, having said why, for an unknown option or a refused value.
bool readOptionValue(const std::string& option, const char* value, PositionSetSettings& set, ToolOptions& tool) {
    const char* name = option.c_str();
    int seed = 0;
    if (option == "--depth") return readInt(value, name, 0, 60, set.depth);
    if (option == "--threads") return readInt(value, name, 1, MaxScoringJobs, tool.threads);
    if (option == "--picks") return readInt(value, name, 1, 1000, set.pgnParam);
    if (option == "--weight") return readFloat(value, name, 0, 1, set.resultWeight);
    if (option == "--random") return readFloat(value, name, 0, 100, set.randomMovePercent);
    if (option == "--syzygy") {
        tool.syzygy = value;
        return true;
    }
    if (option == "--seed") {
        if (!readInt(value, name, 0, 1000000, seed)) return false;
        mainRandom = JsfRandom(seed);
        return true;
    }
    std::fprintf(stderr, "unknown option %s\n", name);
    return false;
}

// Reads the options into the set and the tool's own fields, and the other
// arguments into the positional list; false, having said why, on an unknown
// option or a refused value.
bool readOptions(int argc, char** argv, int first, PositionSetSettings& set, ToolOptions& tool) {
    for (int i = first; i < argc; i++) {
        std::string option = argv[i];
        if (option == "--quiet") set.quiet = 1;
        else if (option == "--chess960") set.fixCastling = 1;
        else if (option == "--agree") set.pgnFlag = 1;
        else if (option == "--blend") set.flag = 1;
        else if (option == "--qsearch-only") set.qsearchOnly = 1;
        else if (option == "--force") set.force = 1;
        else if (option.rfind("--", 0) != 0) tool.positional.push_back(option);
        else if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", option.c_str());
            return false;
        } else if (!readOptionValue(option, argv[++i], set, tool)) {
            return false;
        }
    }
    return true;
}

// False, having named the first, when arguments are left over.
bool noArgumentsLeft(const ToolOptions& tool) {
    if (tool.positional.empty()) return true;
    std::fprintf(stderr, "unexpected argument %s\n", tool.positional[0].c_str());
    return false;
}

// The evaluation of the program as it starts, with the tables asked for, and
// the log echoed. The tables are looked at once they are loaded: an output
// among them would replace a table the scoring reads.
bool loadScoringEvaluation(const ToolOptions& tool, const std::string& output) {
    EvaluationSetup setup;
    setup.syzygy = tool.syzygy;
    if (!loadEvaluation(setup) || !outputIsNoInput(output, tablebaseFilesOfTheFolders())) return false;
    echoLogToStandardError();
    return true;
}

// Scores one set and prints the log's last line; 0 when the set was saved.
// A line that says why the set is not saved stays among the errors too. An
// interrupt ends the scoring with the set unwritten.
int runSet(PositionSetSettings& set, const ToolOptions& tool) {
    logClear();
    scorePositionSet(set, tool.threads, &platform::catchInterrupts());
    std::string last = releaseLogEcho();
    bool saved = last.rfind("Saved ", 0) == 0;
    if (!saved) std::fprintf(stderr, "%s\n", last.c_str());
    std::printf("%s\n", last.c_str());
    return saved ? 0 : 1;
}

PositionSetSettings setFromArguments() {
    PositionSetSettings set;
    set.pgnParam = 4;
    set.resultWeight = 0.2f;
    set.depth = 6;
    set.force = 1;
    return set;
}

// A built-in set may miss some of its inputs (the lists name a developer's
// collection); one that has none of them has nothing to be made from.
bool someInputIsThere(const PositionSetSettings& set) {
    std::string missing = missingInputsText(set);
    if (missing.empty()) return true;
    std::fprintf(stderr, "%s\n", missing.c_str());
    return false;
}

// The inputs of a built-in set that are there are files that can be read: a
// FIFO, a device or a folder in a file's place is refused at once, before the
// set's output is made, rather than waited on or passed over.
bool presentInputsAreReadable(const PositionSetSettings& set) {
    for (const std::string& path : positionSetInputPaths(set))
        if (platform::pathExists(path) && !inputIsReadable(path)) return false;
    return true;
}

// ---------------------------------------------------------------- weights

// One line a net: from ROOT's text weights, as in force beside the tool (its
// weights file and text weights), or without weights. Answers the counts.
std::string reportWeightsOrigins(const std::string& root) {
    int fromRoot = 0, inForce = 0, none = 0;
    for (NeuralNetBase* base : allRegisteredNets()) {
        const auto& net = static_cast<const ChessBaseNet&>(*base);
        if (net.loadedFromText) {
            std::printf("%s: text weights from %s/%s\n", net.name.c_str(), root.c_str(), net.weightsPath.c_str());
            fromRoot++;
        } else if (net.loaded) {
            std::printf("%s: in force from %s\n", net.name.c_str(), programDirectory().c_str());
            inForce++;
        } else {
            std::printf("%s: no weights\n", net.name.c_str());
            none++;
        }
    }
    return std::to_string(fromRoot) + " nets from " + root + ", " + std::to_string(inForce) + " in force, " +
           std::to_string(none) + " without weights";
}

// ---------------------------------------------------------------- openings and labels

// A search record and its own small table, as one scoring job has them.
struct Searcher {
    std::unique_ptr<SearchThread> thread = std::make_unique<SearchThread>();
    TranspositionTable table;
    bool ready() { return resizeTT(table, uint64_t(1) << 20); }
};

// One random legal line of `plies` moves from the start; false when the line
// ends early in mate or stalemate.
bool playRandomLine(Position& pos, int plies, JsfRandom& random) {
    parseFen(pos, StartFen, currentCastling);
    for (int ply = 0; ply < plies; ply++) {
        MoveList moves;
        generateLegalMoves(pos, moves);
        if (moves.count == 0) return false;
        makeMove(pos, moves.moves[random.next() % uint64_t(moves.count)]);
    }
    MoveList replies;
    generateLegalMoves(pos, replies);
    return replies.count > 0;
}

}  // namespace

int positionSetCommand(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string name = argv[2];
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".epd") != 0) name += ".epd";
    std::vector<PositionSetSettings> sets = standardPositionSets();
    for (PositionSetSettings& s : endgamePositionSets()) sets.push_back(s);
    for (PositionSetSettings& set : sets) {
        if (set.outputName != name) continue;
        PositionSetSettings options;
        ToolOptions tool;
        if (!readOptions(argc, argv, 3, options, tool) || !noArgumentsLeft(tool)) return 2;
        set.force = options.force;
        if (!someInputIsThere(set) || !presentInputsAreReadable(set) ||
            !outputCanBeWritten(set.outputDir + set.outputName) ||
            !loadScoringEvaluation(tool, set.outputDir + set.outputName))
            return 1;
        if (!positionSetNeedsGenerating(set)) {
            std::printf("no input is newer than %s%s\n", set.outputDir.c_str(), set.outputName.c_str());
            return 0;
        }
        return runSet(set, tool);
    }
    std::fprintf(stderr, "no built-in set %s; the sets are:\n", name.c_str());
    for (const PositionSetSettings& set : sets) std::fprintf(stderr, "  %s\n", set.outputName.c_str());
    return 2;
}

int makeSetCommand(int argc, char** argv) {
    PositionSetSettings set = setFromArguments();
    ToolOptions tool;
    if (!readOptions(argc, argv, 2, set, tool) || tool.positional.size() < 2) return 2;
    set.outputName = tool.positional[0];
    set.inputFiles.assign(tool.positional.begin() + 1, tool.positional.end());
    std::vector<std::string> inputs = positionSetInputPaths(set);
    if (!inputsAreReadable(inputs) || !outputIsFree(set.outputDir + set.outputName, inputs, true) ||
        !loadScoringEvaluation(tool, set.outputDir + set.outputName))
        return 1;
    return runSet(set, tool);
}

namespace {

// Whether the scoring reads the input as games (its name says PGN): written
// back in its place, the games would become positions. A position file is
// read whole before the scored one is written, so it may be rescored in place.
bool readsGames(const std::string& path) {
    return path.find(".pgn") != std::string::npos || path.find(".PGN") != std::string::npos;
}

}  // namespace

// The label is the win probability unless --weight keeps a share of the
// loaded result.
int scoreEpdCommand(int argc, char** argv) {
    if (argc < 6) return 2;
    PositionSetSettings set = setFromArguments();
    set.resultWeight = 0;
    ToolOptions tool;
    if (!readInt(argv[4], "DEPTH", 0, 60, set.depth) || !readInt(argv[5], "THREADS", 1, MaxScoringJobs, tool.threads))
        return 2;
    if (!readOptions(argc, argv, 6, set, tool) || !noArgumentsLeft(tool)) return 2;
    set.inputFiles = {argv[2]};
    set.outputName = argv[3];
    std::vector<std::string> inputs = positionSetInputPaths(set);
    if (!inputsAreReadable(inputs) || (readsGames(argv[2]) && !outputIsNoInput(argv[3], inputs)) ||
        !outputIsFree(argv[3], {}, true) || !loadScoringEvaluation(tool, argv[3]))
        return 1;
    return runSet(set, tool);
}

// A games file without a game is as empty as a missing one: the output it
// would replace stays.
int filterEpdCommand(int argc, char** argv) {
    if (argc < 5) return 2;
    ChessBaseNet* net = registeredNet(argv[2]);
    if (!net) return 2;
    std::vector<std::string> games(argv + 4, argv + argc);
    if (!inputsAreReadable(games) || !outputIsFree(argv[3], games, true)) return 1;
    for (const std::string& path : games) {
        if (countPgnGames(path) > 0) continue;
        std::fprintf(stderr, "no games in %s\n", path.c_str());
        return 1;
    }
    if (!loadScoringEvaluation(ToolOptions(), argv[3])) return 1;
    filterPositionsToEpd(net, games, argv[3], &platform::catchInterrupts());
    std::fprintf(stderr, "%s\n", releaseLogEcho().c_str());
    return trainingLogText().find("Saved ") == std::string::npos ? 1 : 0;
}

namespace {

// Room for every line of the scored position file, so that no line is left
// unread; false, having said so, when the memory for it cannot be had.
bool allocateForLines(PositionList& list, const std::string& epd) {
    int64_t lines = countTextFile(epd).lines;
    if (lines <= INT32_MAX) allocatePositionList(list, int(lines));
    list.count = list.cursor = 0;
    if (lines == 0 || list.records) return true;
    std::fprintf(stderr, "not enough memory for the %lld lines of %s\n", (long long)lines, epd.c_str());
    return false;
}

// A net that none of the positions is for would get empty files in place of
// its earlier export.
bool everyNetHasPositions(const std::vector<ChessBaseNet*>& nets, const PositionList& positions,
                          const std::string& epd) {
    bool every = true;
    for (const ChessBaseNet* net : nets) {
        if (acceptedPositionCount(*net, positions) > 0) continue;
        std::fprintf(stderr, "no position of %s is for the net %s; its earlier export is kept\n", epd.c_str(),
                     net->name.c_str());
        every = false;
    }
    return every;
}

}  // namespace

// Lines that are not positions or have no label from 0 to 1 are left out and
// located; a file that gives no position at all leaves the earlier export as
// it was.
int exportTrainingCommand(int argc, char** argv) {
    if (argc < 5) return 2;
    std::vector<ChessBaseNet*> nets;
    for (int i = 4; i < argc; i++) {
        ChessBaseNet* net = registeredNet(argv[i]);
        if (!net) return 2;
        nets.push_back(net);
    }
    const std::string epd = argv[3];
    std::string root = std::string(argv[2]) + "/";
    std::vector<std::string> outputs;
    for (const ChessBaseNet* net : nets)
        for (const std::string& path : {net->structPath, net->dataPath, net->labelsPath}) outputs.push_back(root + path);
    if (!inputIsReadable(epd)) return 1;
    for (const std::string& output : outputs)
        if (!outputIsNoInput(output, withDataFiles({epd}, false))) return 1;
    if (!outputsCanBeWritten(outputs)) return 1;
    if (!loadEvaluation({NetWeights::None, {}, {}})) return 1;
    PositionList positions{};
    if (!allocateForLines(positions, epd)) return 1;
    reportSkippedLines(loadEpdPositions(positions, epd, LabelNeed::Required));
    if (positions.count == 0) {
        std::fprintf(stderr, "no positions in %s\n", epd.c_str());
        return 1;
    }
    if (!everyNetHasPositions(nets, positions, epd)) return 1;
    // A folder that cannot be made would have the export name a missing
    // folder as the reason for every file.
    const std::string folder = root + TrainingNetFolder;
    std::error_code error;
    std::filesystem::create_directories(platform::filePath(folder), error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    std::vector<std::string> failures = exportTrainingSets(nets, positions, root, &platform::catchInterrupts());
    std::fputs(trainingLogText().c_str(), stdout);
    for (const std::string& failure : failures) std::fprintf(stderr, "not exported: %s\n", failure.c_str());
    return failures.empty() ? 0 : 1;
}

int netEvalCommand(int argc, char** argv) {
    if (argc < 4) return 2;
    ChessBaseNet* net = registeredNet(argv[3]);
    if (!net) return 2;
    std::vector<RejectedTextWeights> rejected;
    loadEvaluation({NetWeights::FromDirectory, argv[2], {}, &rejected});
    const ChessBaseNet* pawnNet = pawnNetOf(*net);
    if (!net->loadedFromText || (pawnNet && !pawnNet->loadedFromText)) {
        nameRefusedTextWeights(rejected, argv[2], {net, pawnNet});
        std::fprintf(stderr, "no text weights for %s under %s\n", net->name.c_str(), argv[2]);
        return 1;
    }
    auto cache = std::make_unique<PawnNetCache>();
    bool read = forEachFenLine(stdin, [&](const Position& pos, const std::string&) {
        std::printf("%d\n", evaluatePositionWithNet(*net, pos, *cache));
    });
    return read ? 0 : 1;
}

// An interrupt leaves OUT as it was.
int saveBinaryCommand(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string root = argv[2], out = argv[3];
    if (!directoryIsThere(root) || !outputCanBeWritten(out)) return 1;
    const std::atomic<bool>& stop = platform::catchInterrupts();
    // The weights file in force is read whole before it could be replaced, as
    // the tuner's Save Binary replaces it; a text weights file would be lost.
    buildNeuralNets();
    std::vector<std::string> textWeights;
    for (const NeuralNetBase* net : allRegisteredNets()) textWeights.push_back(root + "/" + net->weightsPath);
    // The weights file in force is the one input it may replace.
    std::vector<std::string> inputs = withDataFiles(textWeights, true);
    inputs.erase(std::remove(inputs.begin(), inputs.end(), programDirectory() + "/" + WeightsFileName), inputs.end());
    if (!outputIsNoInput(out, inputs)) return 1;
    loadEvaluation({NetWeights::InForce, {}, {}});
    int32_t written = saveBinaryWeights(out, root, &stop);
    std::string counts = reportWeightsOrigins(root);
    // The log names the text weights files that were refused, and why a
    // failed write failed.
    std::fprintf(stderr, "%s\n", trainingLogText().c_str());
    if (written > 0) {
        std::printf("%s: %d records written to %s\n", counts.c_str(), int(written), out.c_str());
        return 0;
    }
    if (stop) std::fprintf(stderr, "%s is not written: the run was interrupted\n", out.c_str());
    std::printf("%s: %s is not written\n", counts.c_str(), out.c_str());
    return 1;
}

int openingsCommand(int argc, char** argv) {
    int count = 0, plies = 0, seed = 0, depth = 6, maxScore = 60;
    if (argc < 6 || !readInt(argv[3], "COUNT", 1, 10000000, count) || !readInt(argv[4], "PLIES", 1, 40, plies) ||
        !readInt(argv[5], "SEED", 0, 1000000, seed))
        return 2;
    for (int i = 6; i < argc; i += 2) {
        bool known = !std::strcmp(argv[i], "--depth") || !std::strcmp(argv[i], "--max-score");
        if (!known) std::fprintf(stderr, "unknown option %s\n", argv[i]);
        else if (i + 1 >= argc) std::fprintf(stderr, "%s needs a value\n", argv[i]);
        if (!known || i + 1 >= argc) return 2;
        bool read = !std::strcmp(argv[i], "--depth") ? readInt(argv[i + 1], argv[i], 1, 20, depth)
                                                     : readInt(argv[i + 1], argv[i], 0, 2000, maxScore);
        if (!read) return 2;
    }
    if (!outputIsFree(argv[2], {}, false)) return 1;
    loadEvaluation({NetWeights::None, {}, {}});  // openings are judged by the hand-crafted evaluation alone
    Searcher searcher;
    if (!searcher.ready()) return 1;
    const std::atomic<bool>& stop = platform::catchInterrupts();
    platform::FileWrite out(argv[2], platform::WriteKind::Replace, platform::WriteContent::Text);
    if (!out.isOpen()) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], out.error().c_str());
        return 1;
    }
    JsfRandom random(seed + 20);
    double limit = 1.0 / (1.0 + std::exp(-double(maxScore) / 160.0));
    int64_t written = 0, tried = 0;
    while (written < count && tried < int64_t(count) * 1000 && !stop) {
        tried++;
        Position pos;
        if (!playRandomLine(pos, plies, random)) continue;
        clearTT(searcher.table);
        double p = winProbability(depth, pos, *searcher.thread, searcher.table);
        if (p > limit || p < 1.0 - limit) continue;
        char fen[128];
        writeFen(fen, pos);
        out.print("%s\n", fen);
        written++;
    }
    // Fewer openings than asked for leave the earlier file as it was, and so
    // does an interrupt: a write that is not committed is undone.
    std::string unwritten = stop ? "the run was interrupted"
                            : written < count ? std::to_string(written) + " of " + std::to_string(count) +
                                                    " openings found"
                                              : std::string();
    bool ok = unwritten.empty() && out.commit();
    if (!unwritten.empty()) std::fprintf(stderr, "%s is not written: %s\n", argv[2], unwritten.c_str());
    else if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", argv[2], out.error().c_str());
    std::printf("%lld openings of %lld random lines\n", (long long)written, (long long)tried);
    return ok ? 0 : 1;
}

int labelErrorCommand(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && !std::strcmp(argv[3], "--nets"))) return 2;
    if (!inputIsReadable(argv[2]) || (argc == 5 && !directoryIsThere(argv[4]))) return 1;
    if (argc == 5)
        loadEvaluation({NetWeights::FromDirectory, argv[4], {}});
    else
        loadEvaluation({NetWeights::None, {}, {}});
    int nets = countLoadedNets();
    PositionList list{};
    if (!allocateForLines(list, argv[2])) return 1;
    reportSkippedLines(loadEpdPositions(list, argv[2], LabelNeed::Required));
    if (list.count == 0) {
        std::fprintf(stderr, "no positions in %s\n", argv[2]);
        return 1;
    }
    std::optional<Searcher> searcher;
    try {
        searcher.emplace();
    } catch (const std::bad_alloc&) {
        searcher.reset();
    }
    if (!searcher || !searcher->ready()) {
        std::fprintf(stderr, "not enough memory for the search\n");
        return 1;
    }
    // Each net is judged on its own positions: those it is the first of all
    // the position nets to accept, whichever of them are loaded.
    std::vector<double> classSum(positionNets.size() + 1, 0.0);
    std::vector<int> classCount(positionNets.size() + 1, 0);
    double sum = 0;
    int used = 0;
    for (int i = 0; i < list.count; i++) {
        PositionRecord& record = list.records[size_t(i)];
        Position pos;
        if (!parseFen(pos, record.text, currentCastling)) continue;
        double p = winProbability(0, pos, *searcher->thread, searcher->table);
        double error = (p - record.result) * (p - record.result);
        int net = firstApplicableNet(pos, false);
        size_t owner = net < 0 ? positionNets.size() : size_t(net);
        classSum[owner] += error;
        classCount[owner]++;
        sum += error;
        used++;
    }
    for (size_t k = 0; k < classSum.size(); k++)
        if (classCount[k])
            std::printf("class %s positions %d mse %.5f\n",
                        k < positionNets.size() ? positionNets[k]->name.c_str() : "none", classCount[k],
                        classSum[k] / classCount[k]);
    std::printf("positions %d nets %d mse %.5f\n", used, nets, used ? sum / used : 0.0);
    return used ? 0 : 1;
}
