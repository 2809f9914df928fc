// Position sets: the description of one scored EPD file the training reads
// (its game and position inputs, its output and how positions are picked,
// varied and labelled), the built-in endgame and standard lists, and their
// generation when an input is newer than the output.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct PositionSetSettings {
    std::vector<std::string> inputFiles;  // relative to inputDir; ".pgn" names are games, ".epd" names positions
    std::string outputName;               // relative to outputDir
    std::string inputDir;                 // ends in "/"
    std::string outputDir;                // ends in "/"
    uint8_t fixCastling = 0;              // write the output in Chess960 notation
    uint8_t pgnFlag = 0;                  // keep positions whose recorded evaluation agrees with the result
    uint8_t quiet = 0;                    // score each position's quiet form
    uint8_t force = 0;                    // generate even when the output is up to date
    int32_t pgnParam = 0;                 // positions taken from each game
    float randomMovePercent = 0;          // chance of one or two random moves before scoring
    float resultWeight = 0;               // share of the loaded result in the label
    int32_t qsearchOnly = 0;              // nonzero: labels stay as loaded
    uint8_t flag = 0;                     // shade decisive results toward a draw far from the game's end
    int32_t depth = 0;                    // search depth of the win probability; 0: static evaluation
};

std::vector<PositionSetSettings> endgamePositionSets();
std::vector<PositionSetSettings> standardPositionSets();

// Whether the set must be generated: forced, or an existing input is newer
// than the output (a missing output counts as older than any input).
bool positionSetNeedsGenerating(const PositionSetSettings& set);
// The inputs' paths: inputDir followed by each name.
std::vector<std::string> positionSetInputPaths(const PositionSetSettings& set);
// "no input of NAME is there: PATH PATH ..." when nothing stands at any of
// the set's input names; empty when something does.
std::string missingInputsText(const PositionSetSettings& set);
// Scores every set that needs it, one after another; a raised stop ends the
// work between positions and leaves the set being scored unwritten. Answers
// false when the stop left a set that needed it unwritten.
bool generatePositionSets(std::vector<PositionSetSettings> sets, const std::atomic<bool>* stop = nullptr);
