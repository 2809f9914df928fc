// The automatic matches of the workbench: the match file names, the match
// tool's command line, the results table with its Elo estimate, the import of
// match games as scored position sets, the joining of match files, and the
// Auto Learn loop of match, import and tuning.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "training/trainer_runs.h"

struct AutoMatchSettings;

// Where a match run finds its tool and writes its games.
struct MatchTools {
    std::string cutechessPath;   // the match tool
    std::string trainerRoot;     // prefix of the openings and the games output, ending in '/'
    std::string tablebasePath;   // the tool's Syzygy directory
};

// The match tool found next to the program, else on the PATH, else the
// developer's installation; the trainer root and tablebases of the workbench.
MatchTools defaultMatchTools();
// The tablebases the match tool adjudicates with: the workbench's directory
// when it exists, else the engine's first Syzygy directory when that exists,
// else none (the command line then has no "-tb").
std::string matchTablebaseDirectory();

// An index below 0 means the settings' matchCount.
std::string matchPgnFileName(const AutoMatchSettings& settings, int32_t index);
std::string matchEpdFileName(const AutoMatchSettings& settings, int32_t index);
std::string combinedPgnFileName(const AutoMatchSettings& settings);

// The tool's command line for one match against the opponent.
std::string matchCommandLine(const AutoMatchSettings& settings, const std::string& opponent, const MatchTools& tools);
// The first setting or path that cannot stand in the command line as it is
// (the command processor could not quote it, or it stands unquoted and holds
// a character that the command processor takes specially), told as a reason;
// empty when all can.
std::string unsafeMatchSetting(const AutoMatchSettings& settings, const std::string& opponent, const MatchTools& tools);

// One result line: the player's Elo estimate (0 without games, infinite at a
// score of 0 or 100 %), counts and percentages.
struct MatchScore {
    float elo = 0;
    float scorePercent = 0;
    float drawPercent = 0;
};
MatchScore matchScoreOf(int32_t wins, int32_t draws, int32_t losses);

// One line a match file (one that cannot be read names it with the reason);
// without any, a line that says there is none.
void printMatchResults(AutoMatchSettings& settings, int32_t count);
void showMatchResults(AutoMatchSettings& settings);
int32_t countMatchFiles(AutoMatchSettings& settings);
std::vector<std::string> listMatchEpdFiles(AutoMatchSettings& settings);

// A raised stop leaves the set unwritten (see generatePositionSets).
void importMatchPgn(const std::string& gamesPath, const std::string& setName, bool force,
                    const std::atomic<bool>* stop = nullptr);
// Imports every match file and the combined games; a file that cannot be read,
// is empty, holds no game or gives no position set is named with the reason
// and not counted among the matches imported.
void importMatches(AutoMatchSettings& settings, bool force);
// Without match files it says so and writes nothing. The match files are
// combined all or none (concatenateFiles); when none are, the log says why
// and the combined set is not made again.
void combineMatchFiles(AutoMatchSettings& settings);

// Whether an opponent is chosen (the dialog's boxes may both be empty).
bool opponentChosen(const AutoMatchSettings& settings);
// One match against each non-empty opponent with the tools given, after
// archiving the weights about to be measured. A match that fails (its games
// file missing, not renewed or without a game included) is logged with the
// last lines of the tool's error output and counts no file; answers the
// number of matches that wrote their games.
int32_t runMatches(AutoMatchSettings& settings, const MatchTools& tools);
// The tuner's Run Match: the matches of runMatches, then the results table
// followed by every match of the run that failed.
void runMatchCommand(AutoMatchSettings& settings, const MatchTools& tools);

// Repeats match, import and tuning until a stop is requested, a round plays
// no match or its training fails; answers true.
bool runAutoMatches(AutoMatchSettings& settings, const MatchTools& tools, const TrainingRunPaths& paths);
