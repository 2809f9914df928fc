// Automatic matches. The match tool is trusted only when it ends with status 0
// and has written the match's games file: a failed run is logged with the end
// of the tool's error output and never counted as a match, and the Auto Learn
// loop ends on it instead of tuning on the same sets again and again.
#include "training/automatic_matches.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>

#include "chess/program_directory.h"
#include "engine/settings.h"
#include "platform/command_script.h"
#include "platform/file_open.h"
#include "platform/platform.h"
#include "training/file_tools.h"
#include "training/pgn_position_tools.h"
#include "training/position_sets.h"
#include "training/stop_request.h"
#include "training/training_controller.h"
#include "training/training_log.h"

namespace {

constexpr int32_t ResultTableCapacity = 100000;
const std::string matchSetDirectory = "Training/epd/";
const std::string cutechessProgramName = "cutechess-cli";

std::string indexedName(const AutoMatchSettings& settings, int32_t index, const char* suffix) {
    return settings.matchName + std::to_string(index < 0 ? settings.matchCount : index) + suffix;
}

std::string combinedEpdName(const AutoMatchSettings& settings) { return settings.matchName + "_combined.epd"; }

// The part after the last '.', or the whole name.
std::string openingsFormat(const std::string& openingsFile) {
    size_t dot = openingsFile.find_last_of('.');
    return dot == std::string::npos ? openingsFile : openingsFile.substr(dot + 1);
}

std::string openingsPart(const AutoMatchSettings& settings, const MatchTools& tools) {
    if (settings.chess960) return "-variant fischerandom";
    return " -openings file=" + platform::quotedArgument(tools.trainerRoot + "Openingbook/" + settings.openingsFile) +
           " format=" + openingsFormat(settings.openingsFile) + " order=random";
}

std::string foundOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string list(path);
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(platform::PathListSeparator, start);
        if (end == std::string::npos) end = list.size();
        std::string candidate = list.substr(start, end - start) + "/" + program;
        if (end > start && platform::pathExists(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

std::vector<std::string> existingMatchFiles(const AutoMatchSettings& settings) {
    std::vector<std::string> files;
    for (int32_t i = 0; fileExists(matchPgnFileName(settings, i)); i++) files.push_back(matchPgnFileName(settings, i));
    return files;
}

// The pieces that the tool's syntax has unquoted in the command line may hold
// only characters that no command processor takes specially.
bool isPlainWord(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("/:+.-_", c));
    });
}

// A score just under 50 % (exactly 50 % too, as -173.7 x ln 1 is -0.0)
// would print as "-0.0": the table shows 0.0. A whole loss or win shows as
// "-inf" or "+inf".
std::string eloText(float elo) {
    if (std::isinf(elo)) return elo < 0 ? "-inf" : "+inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(elo));
    return std::strcmp(text, "-0.0") == 0 ? "0.0" : text;
}

// A games file without a game would be counted and imported as a match that
// measured nothing, and Auto Learn would tune on the same sets again.
std::string matchFailure(const BatchRun& run, const FileStamp& before, const FileStamp& after,
                         const std::string& games) {
    if (run.status < 0) return run.problem;
    if (run.status != 0) return "the match tool ended with status " + std::to_string(run.status);
    if (!after.exists) return "it wrote no games file";
    if (before.exists && before.time == after.time) return "its games file was not renewed";
    if (countPgnGames(games) == 0) return "it wrote no games";
    return {};
}

// Why a match failed (empty when it wrote its games), with the last lines of
// the tool's error output.
struct MatchOutcome {
    std::string failure;
    std::vector<std::string> errorTail;
};

// Why a games file holds nothing to import (empty when it holds a game).
std::string emptyGamesReason(const std::string& games, const std::atomic<bool>* stop) {
    std::error_code error;
    if (std::filesystem::file_size(platform::filePath(games), error) == 0 && !error) return "it is empty";
    if (countPgnGames(games, stop) == 0) return "it holds no game";
    return {};
}

// Answers whether the match's set now stands for its games: made by this
// import, or up to date already. A games file that cannot be read (a FIFO or
// a folder at its name) keeps its number, so that no match writes into it;
// that one, one without a game and one whose games gave no set are named with
// the reason and count as no match imported.
bool importReadableMatch(const std::string& games, const std::string& setName, bool force,
                         const std::atomic<bool>* stop) {
    std::string unreadable = unreadableInputReason(games);
    if (!unreadable.empty()) {
        logAppend("Cannot read " + games + ": " + unreadable + "; it is not imported\r\n");
        return false;
    }
    std::string empty = emptyGamesReason(games, stop);
    if (stopRaised(stop)) return false;
    if (!empty.empty()) {
        logAppend(games + " is not imported: " + empty + "\r\n");
        return false;
    }
    const std::string set = matchSetDirectory + setName;
    FileStamp before = stampOf(set);
    bool renewing = force || isFileNewer(games, set);
    importMatchPgn(games, setName, force, stop);
    if (stopRaised(stop)) return false;
    FileStamp after = stampOf(set);
    if (after.exists && (!renewing || after != before)) return true;
    // The scoring's own line above says why none of its games gave a position.
    logAppend(games + " is not imported: no position set is written from it\r\n");
    return false;
}

MatchOutcome playMatch(AutoMatchSettings& settings, const std::string& opponent, const MatchTools& tools) {
    std::string command, games;
    {
        std::lock_guard<std::mutex> lock(trainingSettingsMutex);
        std::string unsafe = unsafeMatchSetting(settings, opponent, tools);
        if (!unsafe.empty()) return {unsafe, {}};
        command = matchCommandLine(settings, opponent, tools);
        games = tools.trainerRoot + matchPgnFileName(settings, -1);
    }
    FileStamp before = stampOf(games);
    BatchRun run = runBatchCommand(command, "", &settings.programEnds);
    FileStamp after = stampOf(games);
    MatchOutcome outcome{matchFailure(run, before, after, games), run.errorTail};
    if (outcome.failure.empty()) {
        settings.matchCount++;
        return outcome;
    }
    // Games of a failed run are kept for a look but out of the scans, so that
    // they are never counted or imported as a match.
    if (after.exists && !before.exists && platform::copyFileReplacing(games, games + ".failed"))
        platform::removeFile(games);
    return outcome;
}

}  // namespace

MatchTools defaultMatchTools() {
    std::string program = cutechessProgramName + platform::ProgramFileSuffix;
    std::string tool = programDirectory() + "/" + program;
    if (!platform::pathExists(tool)) tool = foundOnPath(program);
    if (tool.empty()) tool = cutechessPath;
    return {tool, trainerRootDir(), matchTablebaseDirectory()};
}

std::string matchTablebaseDirectory() {
    // The match tool refuses to play with a directory it cannot open, and the
    // workbench's default is one developer's own drive.
    if (platform::pathExists(matchTablebasePath)) return matchTablebasePath;
    std::string engineTables = getSetting(activeSettings, "SyzygyPath");
    engineTables = engineTables.substr(0, engineTables.find(';'));
    if (!engineTables.empty() && platform::pathExists(engineTables)) return engineTables;
    return {};
}

std::string matchPgnFileName(const AutoMatchSettings& settings, int32_t index) {
    return matchPgnDir + indexedName(settings, index, ".pgn");
}

std::string matchEpdFileName(const AutoMatchSettings& settings, int32_t index) {
    return indexedName(settings, index, ".epd");
}

std::string combinedPgnFileName(const AutoMatchSettings& settings) {
    return matchPgnDir + settings.matchName + "_combined.pgn";
}

std::string matchCommandLine(const AutoMatchSettings& settings, const std::string& opponent, const MatchTools& tools) {
    using platform::quotedArgument;
    return quotedArgument(tools.cutechessPath) + " -engine conf=" + quotedArgument(settings.engineName) +
           " tc=" + settings.timeControl + " proto=uci " + openingsPart(settings, tools) +
           " -engine conf=" + quotedArgument(opponent) + " tc=" + settings.timeControl +
           " -repeat -games 2 -rounds " + std::to_string(settings.rounds) + " -concurrency " + "15" +
           " -pgnout " + quotedArgument(tools.trainerRoot + matchPgnFileName(settings, -1)) +
           " -ratinginterval 10 -draw movenumber=50 movecount=3 score=3" +
           (tools.tablebasePath.empty() ? std::string() : " -tb " + quotedArgument(tools.tablebasePath));
}

std::string unsafeMatchSetting(const AutoMatchSettings& settings, const std::string& opponent,
                               const MatchTools& tools) {
    const std::pair<const char*, const std::string&> quoted[] = {
        {"match tool", tools.cutechessPath},    {"engine name", settings.engineName},
        {"openings file", settings.openingsFile}, {"opponent", opponent},
        {"trainer root", tools.trainerRoot},    {"match name", settings.matchName},
        {"tablebase path", tools.tablebasePath},
    };
    for (const auto& [what, text] : quoted) {
        std::string why = platform::unquotableReason(text);
        if (!why.empty()) return std::string("the ") + what + " \"" + text + "\" cannot stand in the command: " + why;
    }
    if (!isPlainWord(settings.timeControl))
        return "the time control \"" + settings.timeControl + "\" cannot stand unquoted in the command";
    if (!isPlainWord(openingsFormat(settings.openingsFile)))
        return "the openings file \"" + settings.openingsFile +
               "\" has a format that cannot stand unquoted in the command";
    return {};
}

MatchScore matchScoreOf(int32_t wins, int32_t draws, int32_t losses) {
    MatchScore score;
    int32_t total = wins + draws + losses;
    if (total == 0) return score;
    float p = (float(draws) * 0.5f + float(wins)) / float(total);
    score.scorePercent = p * 100.0f;
    score.drawPercent = float(draws) / float(total) * 100.0f;
    // A match lost or won whole has no finite estimate: it is unbounded,
    // never the 0 of an even match.
    if (p == 0.0f || p == 1.0f)
        score.elo = p == 0.0f ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    else
        score.elo = -173.71779f * std::log(1.0f / p - 1.0f);
    return score;
}

void printMatchResults(AutoMatchSettings& settings, int32_t count) {
    if (count < 1) {
        logAppend("No match results: there is no match file " + matchPgnFileName(settings, 0) + ".\r\n");
        logShow();
        return;
    }
    PositionList list{};
    allocatePositionList(list, ResultTableCapacity);
    list.count = list.cursor = 0;
    for (int32_t i = 0; i < count; i++) {
        std::string games = matchPgnFileName(settings, i);
        std::string unreadable = unreadableInputReason(games);
        if (!unreadable.empty()) {
            logAppend(std::to_string(i) + ". Cannot read " + games + ": " + unreadable + "\r\n");
            continue;
        }
        MatchStats stats;
        scanMatchPgn(&list, games, &stats, settings.engineName);
        MatchScore score = matchScoreOf(stats.wins, stats.draws, stats.losses);
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s - %s @ %s \t( %s elo ) \t+%d \t-%d \t=%d \t%.1f%% \t=%.1f%%\t +%d, %d, %d, %d\t -%d, %d, %d, %d",
                      stats.playerName.c_str(), stats.opponentName.c_str(), stats.timeControl.c_str(),
                      eloText(score.elo).c_str(), stats.wins, stats.losses, stats.draws, double(score.scorePercent),
                      double(score.drawPercent), stats.winsByLength[0], stats.winsByLength[1], stats.winsByLength[2],
                      stats.winsByLength[3], stats.lossesByLength[0], stats.lossesByLength[1],
                      stats.lossesByLength[2], stats.lossesByLength[3]);
        logAppend(std::to_string(i) + ". " + line + "\r\n");
    }
    logShow();
}

void showMatchResults(AutoMatchSettings& settings) {
    countMatchFiles(settings);
    logClear();
    printMatchResults(settings, settings.matchCount);
}

int32_t countMatchFiles(AutoMatchSettings& settings) {
    settings.matchCount = int32_t(existingMatchFiles(settings).size());
    return settings.matchCount;
}

std::vector<std::string> listMatchEpdFiles(AutoMatchSettings& settings) {
    std::vector<std::string> sets;
    for (int32_t i = 0; i < settings.matchCount || fileExists(matchPgnFileName(settings, i)); i++)
        sets.push_back(matchEpdFileName(settings, i));
    return sets;
}

void importMatchPgn(const std::string& gamesPath, const std::string& setName, bool force,
                    const std::atomic<bool>* stop) {
    PositionSetSettings set;
    set.inputFiles = {gamesPath};
    set.outputName = setName;
    set.outputDir = matchSetDirectory;
    set.fixCastling = 0;
    set.pgnFlag = 1;
    set.quiet = 1;
    set.force = force ? 1 : 0;
    set.pgnParam = 7;
    set.randomMovePercent = 0;
    set.resultWeight = 0.37f;
    set.qsearchOnly = 0;
    set.flag = 0;
    set.depth = 4;
    generatePositionSets({set}, stop);
}

void importMatches(AutoMatchSettings& settings, bool force) {
    logClear();
    std::vector<std::string> files = existingMatchFiles(settings);
    int32_t imported = 0;
    for (size_t i = 0; i < files.size(); i++)
        if (importReadableMatch(files[i], matchEpdFileName(settings, int32_t(i)), force, &settings.programEnds))
            imported++;
    if (fileExists(combinedPgnFileName(settings)))
        importReadableMatch(combinedPgnFileName(settings), combinedEpdName(settings), force, &settings.programEnds);
    logShow("Imported " + std::to_string(imported) + " matches.");
}

void combineMatchFiles(AutoMatchSettings& settings) {
    logClear();
    std::vector<std::string> files = existingMatchFiles(settings);
    // Opening the combined file for nothing would create an empty games file.
    if (files.empty()) {
        logAppend("Nothing to combine: there is no match file " + matchPgnFileName(settings, 0) + "; " +
                  combinedPgnFileName(settings) + " is not written.\r\n");
        logShow("Combined 0 files.");
        return;
    }
    const std::string combinedPath = combinedPgnFileName(settings);
    JoinedFiles joined = concatenateFiles(files, combinedPath);
    for (const std::string& problem : joined.problems) logAppend(problem + "\r\n");
    // The match files stay, to be combined by a later press, and so does the
    // set made from the combined games before.
    if (joined.appended == 0 && !joined.problems.empty())
        logAppend("The match files are kept; " + combinedEpdName(settings) + " is not made again.\r\n");
    else if (fileExists(combinedPath))
        importMatchPgn(combinedPath, combinedEpdName(settings), false, &settings.programEnds);
    else
        logAppend("Could not find file " + combinedPath + "\r\n");
    logShow("Combined " + std::to_string(joined.appended) + " files.");
}

bool opponentChosen(const AutoMatchSettings& settings) {
    std::lock_guard<std::mutex> lock(trainingSettingsMutex);
    for (const std::string& opponent : settings.opponents)
        if (!opponent.empty()) return true;
    return false;
}

namespace {

struct FailedMatch {
    std::string opponent;
    MatchOutcome outcome;
};

// What one run over the opponents did: the matches that wrote their games,
// and those that failed, in their order.
struct MatchRun {
    int32_t played = 0;
    std::vector<FailedMatch> failed;
};

// The results table empties the log: every failure of the run is told again
// after it, so that no table hides one.
void showResultsAndFailures(AutoMatchSettings& settings, const std::vector<FailedMatch>& failed) {
    showMatchResults(settings);
    for (const FailedMatch& match : failed)
        logFailedRun("The match against \"" + match.opponent + "\" failed: " + match.outcome.failure + ".",
                     match.outcome.errorTail);
}

MatchRun playMatches(AutoMatchSettings& settings, const MatchTools& tools) {
    // Changes made in the open dialog since the press reach every match run,
    // so that they can be made between the runs of Auto Learn.
    readTrainingDialog(settings, false);
    MatchRun run;
    std::vector<std::string> opponents;
    std::vector<ChessBaseNet*> nets;
    {
        std::lock_guard<std::mutex> lock(trainingSettingsMutex);
        opponents = settings.opponents;
        nets = settings.nets;
    }
    archiveNetWeights(nets, std::to_string(settings.matchCount), "");
    for (const std::string& opponent : opponents) {
        if (opponent.empty() || settings.programEnds) continue;
        MatchOutcome outcome = playMatch(settings, opponent, tools);
        if (outcome.failure.empty())
            run.played++;
        else
            run.failed.push_back({opponent, std::move(outcome)});
        showResultsAndFailures(settings, run.failed);
    }
    return run;
}

}  // namespace

int32_t runMatches(AutoMatchSettings& settings, const MatchTools& tools) { return playMatches(settings, tools).played; }

void runMatchCommand(AutoMatchSettings& settings, const MatchTools& tools) {
    countMatchFiles(settings);
    MatchRun run = playMatches(settings, tools);
    showResultsAndFailures(settings, run.failed);
    // The table alone would not tell why no match was played.
    if (!opponentChosen(settings)) {
        logAppend("Run Match: no opponent is chosen; no match is played.\r\n");
        logShow();
    }
}

namespace {

// The run is over before its closing line shows: the window redraws the Auto
// Learn button as each show reaches it, and must find the run ended then.
void endAutoLearn(AutoMatchSettings& settings, const char* why) {
    settings.running = false;
    logAppend(std::string("Auto Learn ended: ") + why + "\r\n");
    logShow();
}

}  // namespace

bool runAutoMatches(AutoMatchSettings& settings, const MatchTools& tools, const TrainingRunPaths& paths) {
    settings.running = true;
    settings.stopRequested = false;
    countMatchFiles(settings);
    while (!settings.stopRequested) {
        logClear();
        printMatchResults(settings, settings.matchCount);
        if (runMatches(settings, tools) == 0) {
            endAutoLearn(settings, opponentChosen(settings) ? "no match of this run wrote its games."
                                                            : "no opponent is chosen.");
            break;
        }
        logClear();
        importMatches(settings, false);
        if (settings.stopRequested) break;
        std::vector<ChessBaseNet*> nets;
        std::vector<std::string> sets;
        bool continueRun;
        {
            std::lock_guard<std::mutex> lock(trainingSettingsMutex);
            nets = settings.nets;
            sets = settings.epdFiles;
            continueRun = settings.tuneContinue;
        }
        for (const std::string& set : listMatchEpdFiles(settings)) sets.push_back(set);
        // Another round would measure the same weights again and archive them
        // once more; the failure stays in the log above the closing line.
        if (tuneNets(nets, sets, continueRun, paths, &settings.programEnds)) continue;
        if (!settings.stopRequested && !settings.programEnds) endAutoLearn(settings, "the training of this round failed.");
        break;
    }
    settings.running = false;
    return true;
}
