// Workbench subcommands of the developer tool. Each loads the evaluation (and
// the tablebases when asked), runs the workbench's own generation or scoring,
// echoes the training log to standard error and prints its last line.
#include "tools/training_commands.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chess/program_directory.h"
#include "chess/zobrist.h"
#include "eval/bitbases/bitbase.h"
#include "eval/eval_params.h"
#include "eval/nets/net_registry.h"
#include "search/reduction_tables.h"
#include "tablebase/tablebase_registry.h"
#include "training/position_sets.h"
#include "training/scoring_jobs.h"
#include "training/training_log.h"
#include "training/training_positions.h"
#include "tools/tool_arguments.h"
#include "tools/training_tool.h"

namespace {

struct ToolOptions {
    int threads = 0;
    std::string syzygy;
    std::vector<std::string> positional;
};

// Reads the options into the set and the tool's own fields; false on an
// unknown option or a value out of range.
bool readOptions(int argc, char** argv, int first, PositionSetSettings& set, ToolOptions& tool) {
    for (int i = first; i < argc; i++) {
        std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        int number = 0;
        if (option == "--quiet") set.quiet = 1;
        else if (option == "--chess960") set.fixCastling = 1;
        else if (option == "--agree") set.pgnFlag = 1;
        else if (option == "--blend") set.flag = 1;
        else if (option == "--qsearch-only") set.qsearchOnly = 1;
        else if (option == "--force") set.force = 1;
        else if (option.rfind("--", 0) != 0) tool.positional.push_back(option);
        else if (!value) return false;
        else {
            i++;
            if (option == "--depth" && readInt(value, 0, 60, number)) set.depth = number;
            else if (option == "--threads" && readInt(value, 1, MaxScoringJobs, number)) tool.threads = number;
            else if (option == "--picks" && readInt(value, 1, 1000, number)) set.pgnParam = number;
            else if (option == "--weight" && readFloat(value, 0, 1, set.resultWeight)) continue;
            else if (option == "--random" && readFloat(value, 0, 100, set.randomMovePercent)) continue;
            else if (option == "--syzygy") tool.syzygy = value;
            else if (option == "--seed" && readInt(value, 0, 1000000, number)) mainRandom = JsfRandom(number);
            else return false;
        }
    }
    return true;
}

// Echoes what the log display gets: lines added to the log and the passing
// progress texts.
void echoLogToStandardError() {
    static size_t echoed = 0;
    echoed = trainingLogText().size();
    setTrainingLogDisplay([](const std::string& shown) {
        if (shown.size() <= echoed) return;
        std::fprintf(stderr, "%s\n", shown.substr(echoed).c_str());
        echoed = trainingLogText().size();
    });
}

void loadEvaluation(const ToolOptions& tool) {
    initEvalParams();
    int fromText = 0;
    initNeuralNets(&fromText);
    loadEndgameBitbases(programDirectory());
    initReductionTables();
    if (!tool.syzygy.empty()) initTablebases(tool.syzygy);
    echoLogToStandardError();
}

std::string lastLogLine() {
    std::string log = trainingLogText();
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
    size_t start = log.find_last_of('\n');
    return start == std::string::npos ? log : log.substr(start + 1);
}

// Scores one set and prints the log's last line; 0 when the set was saved.
int runSet(PositionSetSettings& set, const ToolOptions& tool) {
    logClear();
    scorePositionSet(set, tool.threads);
    std::string last = lastLogLine();
    std::printf("%s\n", last.c_str());
    return last.rfind("Saved ", 0) == 0 ? 0 : 1;
}

PositionSetSettings setFromArguments() {
    PositionSetSettings set;
    set.pgnParam = 4;
    set.resultWeight = 0.2f;
    set.depth = 6;
    set.force = 1;
    return set;
}

}  // namespace

// position-set NAME [options]: a built-in set, in the current directory's
// "Training/" folders, generated when an input is newer (or with --force).
// Options other than --force, --threads and --syzygy keep the set's own values.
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
        if (!readOptions(argc, argv, 3, options, tool) || !tool.positional.empty()) return 2;
        set.force = options.force;
        loadEvaluation(tool);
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

// make-set OUT.epd INPUT... [options]: a set described by its arguments
// (defaults: depth 6, 4 picks per game, result weight 0.2), always generated.
int makeSetCommand(int argc, char** argv) {
    PositionSetSettings set = setFromArguments();
    ToolOptions tool;
    if (!readOptions(argc, argv, 2, set, tool) || tool.positional.size() < 2) return 2;
    set.outputName = tool.positional[0];
    set.inputFiles.assign(tool.positional.begin() + 1, tool.positional.end());
    loadEvaluation(tool);
    return runSet(set, tool);
}

// score-epd IN OUT.epd DEPTH THREADS [options]: one EPD or PGN file scored at
// a fixed depth; the label is the win probability unless --weight keeps a
// share of the loaded result.
int scoreEpdCommand(int argc, char** argv) {
    if (argc < 6) return 2;
    PositionSetSettings set = setFromArguments();
    set.resultWeight = 0;
    ToolOptions tool;
    if (!readInt(argv[4], 0, 60, set.depth) || !readInt(argv[5], 1, MaxScoringJobs, tool.threads)) return 2;
    if (!readOptions(argc, argv, 6, set, tool) || !tool.positional.empty()) return 2;
    set.inputFiles = {argv[2]};
    set.outputName = argv[3];
    loadEvaluation(tool);
    return runSet(set, tool);
}

int filterEpdCommand(int argc, char** argv) {
    if (argc < 5) return 2;
    ToolOptions tool;
    loadEvaluation(tool);
    ChessBaseNet* net = registeredNet(argv[2]);
    if (!net) return 2;
    std::vector<std::string> games(argv + 4, argv + argc);
    filterPositionsToEpd(net, games, argv[3]);
    logShow();
    return trainingLogText().find("Saved ") == std::string::npos ? 1 : 0;
}
