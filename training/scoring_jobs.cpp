// Scoring of a position set: the working list sized to what the inputs can
// give, batches of jobs, and the scored file written through a temporary name
// so that an interrupted run never leaves a set that looks current.
#include "training/scoring_jobs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "platform/file_open.h"
#include "platform/file_write.h"
#include "search/search_thread.h"
#include "training/display_info_off.h"
#include "training/file_tools.h"
#include "training/pgn_position_tools.h"
#include "training/quiet_position.h"
#include "training/training_positions.h"
#include "training/training_log.h"

PositionSetSettings scoringSettings;

void setScoringSettings(const PositionSetSettings& settings) { scoringSettings = settings; }

namespace {

bool namesGames(const std::string& path) {
    return path.find(".pgn") != std::string::npos || path.find(".PGN") != std::string::npos;
}
bool namesPositions(const std::string& path) {
    return path.find(".epd") != std::string::npos || path.find(".EPD") != std::string::npos;
}

// Each input that is there is read, and one that cannot be is named with the
// reason; lines of a position file that are not positions, or whose label is
// there but no score from 0 to 1, are dropped before any job searches them or
// the writer prints them, and the log says where they are. A position without a label is still to be scored. The tally
// counts the games read and why games gave no position.
void loadInputs(PositionList& list, const PositionSetSettings& settings, const std::atomic<bool>* stop,
                TrainingGamesTally& games) {
    std::vector<SkippedLines> skipped;
    for (const std::string& name : settings.inputFiles) {
        if (stopRaised(stop)) return;
        std::string path = settings.inputDir + name;
        logShow("Loading " + path);
        std::string unreadable = unreadableInputReason(path);
        if ((namesGames(path) || namesPositions(path)) && !unreadable.empty()) {
            logAppend("Cannot read " + path + ": " + unreadable + "\r\n");
            continue;
        }
        if (namesGames(path))
            loadPgnTrainingPositions(&list, path, settings.pgnParam, settings.pgnFlag != 0,
                                     settings.flag != 0, stop, &games);
        if (namesPositions(path)) skipped.push_back(loadEpdPositions(list, path, LabelNeed::Optional));
    }
    logSkippedLines(skipped);
}

// The message when no input gave a position names the kind of the first input
// and, when games were read, why none of them gave one.
std::string nothingLoadedLine(const PositionSetSettings& settings, const TrainingGamesTally& games) {
    std::string first = settings.inputFiles.empty() ? std::string() : settings.inputFiles[0];
    const char* kind = namesPositions(first) && !namesGames(first) ? "epd" : "pgn";
    std::string why = games.read > 0 ? ": " + unusedGamesText(games, settings.pgnFlag != 0) : "";
    return std::string("Failed to load ") + kind + " - " + first + why + "\r\n";
}

void showProgress(const PositionSetSettings& settings, int32_t next, int32_t count) {
    char text[160];
    int percent = int(int64_t(next) * 100 / count);
    if (settings.qsearchOnly != 0)
        std::snprintf(text, sizeof text, "Qsearch positions %d / %d (%d%%)...", next, count, percent);
    else
        std::snprintf(text, sizeof text, "Score positions %d / %d (%d%%) at depth %d ...", next, count, percent,
                      settings.depth);
    logShow(text);
}

// One batch on its jobs; false (logged) when a job could not be made or
// started, or ended by an exception.
bool scoreBatch(PositionList& list, int32_t begin, int32_t end, int jobCount, const std::atomic<bool>* stop) {
    JobList jobs;
    bool ok = true;
    try {
        for (int k = 0; k < jobCount && ok; k++) {
            auto job = std::make_unique<ScorePositionJob>();
            RecordRange range = jobRange(begin, end, jobCount, k);
            job->setRange(range.start, range.end, &list);
            job->scoringStop = stop;
            ok = launchJob(jobs, std::move(job));
        }
    } catch (const std::exception& e) {
        logAppend(std::string("Scoring stopped: cannot make a scoring job (") + e.what() + ")\r\n");
        ok = false;
    }
    // The batch is given up: the running jobs need not finish their ranges.
    if (!ok)
        for (int32_t i = 0; i < jobs.count; i++) jobs.jobs[i]->stopRequested = true;
    ok = joinJobs(jobs) && ok;
    freeJobs(jobs);
    return ok;
}

// False also when stopped: the labels of a stopped batch are unfinished.
bool scoreList(PositionList& list, const PositionSetSettings& settings, int jobCount,
               const std::atomic<bool>* stop) {
    for (int32_t next = 0; next < list.count && !stopRaised(stop);) {
        showProgress(settings, next, list.count);
        int32_t begin = next;
        next = std::min(list.count, next + ScoringBatchSize);
        if (!scoreBatch(list, begin, next, jobCount, stop)) return false;
    }
    return !stopRaised(stop);
}

bool writeScoredSet(PositionList& list, platform::FileWrite& file) {
    for (int32_t i = 0; i < list.count; i++) {
        PositionRecord& record = list.records[i];
        if (chess960) setupCastling(record.position);
        writeFen(record.text, record.position);
        if (!file.print("%s \"%.3f\";\n", record.text, double(record.result))) return false;
    }
    return file.commit();
}

// The workbench's own folder of sets is made when it is not there yet, as
// the other commands make theirs; a path the caller gave is taken as it is.
void makeOutputFolder(const PositionSetSettings& settings) {
    if (settings.outputDir.empty()) return;
    std::error_code ignored;  // a folder that cannot be made shows as an output that cannot be written
    std::filesystem::create_directories(platform::filePath(settings.outputDir), ignored);
}

}  // namespace

int scoringJobCount(unsigned reportedThreads) {
    return std::clamp(int(std::min(reportedThreads, 256u)), 1, MaxScoringJobs);
}

RecordRange jobRange(int32_t begin, int32_t end, int count, int k) {
    int32_t size = end - begin;
    int32_t chunk = (size + count - 1) / count;
    int32_t first = std::min(end, begin + k * chunk);
    return {first, std::min(end, first + chunk)};
}

void freeJobs(JobList& jobs) {
    for (int32_t i = 0; i < jobs.count; i++) {
        delete jobs.jobs[i];
        jobs.jobs[i] = nullptr;
    }
    jobs.count = 0;
}

bool launchJob(JobList& jobs, std::unique_ptr<JobBase> job) {
    if (jobs.count >= MaxScoringJobs) return false;
    if (!job->launch()) {
        logAppend("Scoring stopped: cannot start a scoring thread (" + job->failure + ")\r\n");
        return false;
    }
    jobs.jobs[jobs.count++] = job.release();
    return true;
}

bool joinJobs(JobList& jobs) {
    bool ok = true;
    for (int32_t i = 0; i < jobs.count; i++) {
        JobBase& job = *jobs.jobs[i];
        if (job.thread.joinable()) job.thread.join();
        if (!job.failure.empty()) {
            logAppend("Scoring stopped: a scoring job failed (" + job.failure + ")\r\n");
            ok = false;
        }
    }
    return ok;
}

int32_t positionsNeeded(const PositionSetSettings& settings) {
    int64_t total = 0;
    int64_t picks = std::max(settings.pgnParam, 1);
    for (const std::string& name : settings.inputFiles) {
        std::string path = settings.inputDir + name;
        if (!namesGames(path) && !namesPositions(path)) continue;
        if (namesGames(path)) total += countPgnGames(path) * picks;
        if (namesPositions(path)) total += countTextFile(path).lines;
        if (total >= ScoringListCapacity) return ScoringListCapacity;
    }
    return int32_t(total);
}

bool scorePositionSet(PositionSetSettings& settings, int threads, const std::atomic<bool>* stop) {
    std::string path = settings.outputDir + settings.outputName;
    makeOutputFolder(settings);
    // Opened before the scoring, which may take hours: an output that cannot
    // be written is known at once.
    platform::FileWrite output(path, platform::WriteKind::Replace, platform::WriteContent::Text);
    if (!output.isOpen()) {
        logAppend("Cannot write " + path + "; " + settings.outputName + " is not scored\r\n");
        logAppendIndented({output.error()});
        logShow();
        return true;
    }
    PositionList list{};
    int32_t needed = positionsNeeded(settings);
    allocatePositionList(list, needed);
    if (needed > 0 && !list.records) {
        logAppend("Not enough memory for " + std::to_string(needed) + " positions; " + settings.outputName +
                  " is not scored\r\n");
        logShow();
        return true;
    }
    TrainingGamesTally games;
    loadInputs(list, settings, stop, games);

    bool scored;
    {
        DisplayInfoOff noReports;
        setScoringSettings(settings);
        int jobCount = threads > 0 ? std::min(threads, MaxScoringJobs)
                                   : scoringJobCount(std::thread::hardware_concurrency());
        scored = scoreList(list, settings, jobCount, stop);
    }
    if (stopRaised(stop)) {
        logAppend("Scoring stopped; " + settings.outputName + " is not written\r\n");
        logShow();
        return false;
    }
    if (!scored) {
        logAppend(settings.outputName + " is not written\r\n");
        logShow();
        return true;
    }
    if (list.count < 1) {
        logAppend(nothingLoadedLine(settings, games));
        logShow();
        return true;
    }

    chess960 = settings.fixCastling;
    logShow("Saving... " + path);
    if (writeScoredSet(list, output)) {
        logAppend("Saved " + std::to_string(list.count) + " positions to " + path + "\r\n");
    } else {
        logAppend("Cannot write " + path + "; " + std::to_string(list.count) + " positions are not saved\r\n");
        logAppendIndented({output.error()});
    }
    logShow();
    return true;
}
