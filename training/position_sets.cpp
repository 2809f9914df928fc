// The built-in position sets and their generation. The file lists name games
// of the developers' own collection; which of them exist is up to the machine.
#include "training/position_sets.h"

#include <string>
#include <vector>

#include "training/file_tools.h"
#include "training/scoring_jobs.h"

namespace {

// Builds an endgame set with fixed defaults: names kept as given, games filtered by pgnFlag, 9
// picks per game, no random moves, and depth-8 labels blended half and half with the game result.
// A won game (1) whose search gives 0.6 is labelled 0.5*1 + 0.5*0.6 = 0.8.
PositionSetSettings endgameSet(std::string outputName, std::vector<std::string> inputs) {
    PositionSetSettings set;
    set.inputFiles = std::move(inputs);
    set.outputName = std::move(outputName);
    set.inputDir = "Training/pgn/";
    set.outputDir = "Training/epd/";
    set.fixCastling = 0;
    set.pgnFlag = 1;
    set.quiet = 1;
    set.pgnParam = 9;
    set.randomMovePercent = 0;
    set.resultWeight = 0.5f;
    set.depth = 8;
    return set;
}

// Same as endgameSet except that output is in Chess960 notation, search depth is 6, and the caller
// picks the filter, picks per game, random-move chance and result weight.
PositionSetSettings standardSet(std::string outputName, uint8_t pgnFlag, int32_t pgnParam, float randomMovePercent,
                                float resultWeight, std::vector<std::string> inputs) {
    PositionSetSettings set;
    set.inputFiles = std::move(inputs);
    set.outputName = std::move(outputName);
    set.inputDir = "Training/pgn/";
    set.outputDir = "Training/epd/";
    set.fixCastling = 1;
    set.pgnFlag = pgnFlag;
    set.quiet = 1;
    set.pgnParam = pgnParam;
    set.randomMovePercent = randomMovePercent;
    set.resultWeight = resultWeight;
    set.depth = 6;
    return set;
}

}  // namespace

// Five endgame sets. A set listing two games files loads both into one working list and writes a
// single output.
std::vector<PositionSetSettings> endgamePositionSets() {
    return {
        endgameSet("velkin-rookEndgames.epd", {"rookEndgames.pgn"}),
        endgameSet("velkin-allEndgames.epd", {"AllEndgames.pgn", "AllEndgames2.pgn"}),
        endgameSet("velkin-allEndgames2.epd", {"AllEndgames3.pgn", "AllEndgames4.pgn"}),
        endgameSet("velkin-queenRookEndgames.epd", {"queenRookEndgames.pgn"}),
        endgameSet("velkin-generalEndgames.epd", {"velkinGeneralEndgames.pgn"}),
    };
}

// Only the CCRL entry drops the evaluation filter and adds random moves. With randomMovePercent
// 10, a record is moved on when its draw of 0..999 times 0.1 is below 10, about one record in ten.
// Its weight 0 leaves every label to the search alone.
std::vector<PositionSetSettings> standardPositionSets() {
    return {
        standardSet("velkin-standard.epd", 1, 4, 0, 0.2f,
                    {"Stockfish11-rnd1.pgn", "Stockfish11-rnd2.pgn", "stockfish11-rnd3.pgn", "stockfish11-rnd4.pgn",
                     "stockfish11-rnd5.pgn", "stockfish11-gauntlet.pgn", "tuning-rnd1.pgn", "tuning-rnd2.pgn",
                     "tuning-rnd3.pgn", "match-velkin22-20s.pgn", "match-stockfish11.pgn", "match-stockfish8.pgn",
                     "match-eth12.pgn", "sf11-nnue.pgn", "StockfishDevGauntlet.pgn"}),
        standardSet("velkin-frc.epd", 1, 4, 0, 0.2f,
                    {"match-stockfish11-frc.pgn", "fixTestFRC.pgn", "Gauntlet-FRC.pgn"}),
        standardSet("velkin-standard3.epd", 1, 6, 0, 0.4f,
                    {"gauntlet-4.pgn", "match-stockfish11v12.pgn", "match-stockfish12.pgn", "SF_Lc0_longtime.pgn",
                     "Stockfish12-Gauntlet.pgn", "velkin26-sf10.pgn", "Gauntlet2.pgn", "Gauntlet4.pgn",
                     "Gauntlet6.pgn"}),
        standardSet("velkin-standard4.epd", 1, 6, 0, 0.4f, {"Gauntlet3.pgn", "Gauntlet5.pgn"}),
        standardSet("velkin-standard6.epd", 1, 3, 0, 0.3f,
                    {"match-velkin23-15s.pgn", "combinedAutomatch2.pgn", "combinedAutomatch.pgn"}),
        standardSet("velkin-fgrl.epd", 1, 3, 0, 0.3f,
                    {"Top10-60min.pgn", "Top10-10min.pgn", "16cores.pgn", "NN_games.pgn"}),
        standardSet("velkin-fcp.epd", 1, 3, 0, 0.2f, {"fcp-tourney-2020.pgn"}),
        standardSet("velkin-standard5.epd", 1, 3, 0, 0.1f, {"posGen.pgn", "posGen2.pgn"}),
        standardSet("velkin-ccrl.epd", 0, 2, 10, 0, {"CCRL-4040.pgn", "CCRL-404FRC.pgn"}),
    };
}

// No separator is added, so inputDir must end in "/"; "Training/pgn/" plus "posGen.pgn" gives
// "Training/pgn/posGen.pgn".
std::vector<std::string> positionSetInputPaths(const PositionSetSettings& set) {
    std::vector<std::string> paths;
    for (const std::string& name : set.inputFiles) paths.push_back(set.inputDir + name);
    return paths;
}

// Answers empty as soon as any one path exists, so the text appears only when none of the inputs
// exist.
std::string missingInputsText(const PositionSetSettings& set) {
    std::vector<std::string> paths = positionSetInputPaths(set);
    // Something else at an input's name (a FIFO, a folder) is there: it is
    // named with its own reason where the inputs are read, not taken for a
    // game file that is missing.
    for (const std::string& path : paths)
        if (fileExists(path)) return {};
    // For example: "no input of velkin-fcp.epd is there: Training/pgn/fcp-tourney-2020.pgn".
    std::string text = "no input of " + set.outputName + " is there:";
    for (const std::string& path : paths) text += " " + path;
    return text;
}

// Force wins before any file is looked at; otherwise the first input found newer than the output
// ends the check.
bool positionSetNeedsGenerating(const PositionSetSettings& set) {
    if (set.force) return true;
    const std::string output = set.outputDir + set.outputName;
    for (const std::string& name : set.inputFiles)
        if (isFileNewer(set.inputDir + name, output)) return true;
    return false;
}

// Sets are taken by value because scorePositionSet takes each one by non-const reference.
bool generatePositionSets(std::vector<PositionSetSettings> sets, const std::atomic<bool>* stop) {
    for (PositionSetSettings& set : sets)
        if (positionSetNeedsGenerating(set) && (stopRaised(stop) || !scorePositionSet(set, 0, stop))) return false;
    return true;
}
