// Scoring of a position set: the working list sized to what the inputs can
// give, batches of jobs, and the scored file written through a temporary name
// so that an interrupted run never leaves a set that looks current.
#include "training/scoring_jobs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "engine/settings.h"
#include "search/search_thread.h"
#include "training/file_tools.h"
#include "training/pgn_position_tools.h"
#include "training/quiet_position.h"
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

struct InputCounts {
    int64_t lines = 0;
    int64_t results = 0;  // "[Result" tags: games that can give positions
};

InputCounts countInput(const std::string& path) {
    InputCounts counts;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return counts;
    char buffer[4096];
    bool lineOpen = false;
    while (std::fgets(buffer, sizeof buffer, file)) {
        size_t n = std::strlen(buffer);
        lineOpen = n > 0 && buffer[n - 1] != '\n';
        if (!lineOpen) counts.lines++;
        if (std::strstr(buffer, "[Result")) counts.results++;
    }
    if (lineOpen) counts.lines++;
    std::fclose(file);
    return counts;
}

// Saves the DisplayInfo flag and clears it, so that the jobs' searches queue
// nothing for the interface; restores it however the scoring ends.
class DisplayInfoOff {
public:
    DisplayInfoOff() : saved_(guiSettings.DisplayInfo.exchange(0)) {}
    ~DisplayInfoOff() { guiSettings.DisplayInfo = saved_; }

private:
    uint8_t saved_;
};

// Lines that did not read as positions stay in a loaded list unparsed; they
// are dropped before any job searches them or the writer prints them.
int32_t dropUnreadRecords(PositionList& list) {
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; i++) {
        const Position& pos = list.records[i].position;
        if (!pos.castling || !pos.occupied) continue;
        if (kept != i) list.records[kept] = list.records[i];
        kept++;
    }
    int32_t dropped = list.count - kept;
    list.count = kept;
    return dropped;
}

void loadInputs(PositionList& list, const PositionSetSettings& settings) {
    for (const std::string& name : settings.inputFiles) {
        std::string path = settings.inputDir + name;
        logShow("Loading " + path);
        if (namesGames(path))
            loadPgnTrainingPositions(&list, path, settings.pgnParam, settings.pgnFlag != 0,
                                     settings.flag != 0);
        if (namesPositions(path)) loadEpdFile(list, path.c_str());
    }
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
bool scoreBatch(PositionList& list, int32_t begin, int32_t end, int jobCount) {
    JobList jobs;
    bool ok = true;
    try {
        for (int k = 0; k < jobCount && ok; k++) {
            auto job = std::make_unique<ScorePositionJob>();
            RecordRange range = jobRange(begin, end, jobCount, k);
            job->setRange(range.start, range.end, &list);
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

bool scoreList(PositionList& list, const PositionSetSettings& settings, int jobCount) {
    for (int32_t next = 0; next < list.count;) {
        showProgress(settings, next, list.count);
        int32_t begin = next;
        next = std::min(list.count, next + ScoringBatchSize);
        if (!scoreBatch(list, begin, next, jobCount)) return false;
    }
    return true;
}

bool writeScoredSet(PositionList& list, const std::string& path) {
    std::string temporary = temporaryFileName(path);
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return false;
    bool ok = true;
    for (int32_t i = 0; i < list.count && ok; i++) {
        PositionRecord& record = list.records[i];
        if (chess960) setupCastling(record.position);
        writeFen(record.text, record.position);
        ok = std::fprintf(file, "%s \"%.3f\";\n", record.text, double(record.result)) > 0;
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    return commitTemporaryFile(path);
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
        InputCounts counts = countInput(path);
        if (namesGames(path)) total += counts.results * picks;
        if (namesPositions(path)) total += counts.lines;
        if (total >= ScoringListCapacity) return ScoringListCapacity;
    }
    return int32_t(total);
}

void scorePositionSet(PositionSetSettings& settings, int threads) {
    PositionList list{};
    int32_t needed = positionsNeeded(settings);
    allocatePositionList(list, needed);
    if (needed > 0 && !list.records) {
        logAppend("Not enough memory for " + std::to_string(needed) + " positions; " + settings.outputName +
                  " is not scored\r\n");
        logShow();
        return;
    }
    loadInputs(list, settings);
    int32_t dropped = dropUnreadRecords(list);
    if (dropped > 0) logAppend("Lines that are not positions skipped: " + std::to_string(dropped) + "\r\n");

    bool scored;
    {
        DisplayInfoOff noReports;
        setScoringSettings(settings);
        int jobCount = threads > 0 ? std::min(threads, MaxScoringJobs)
                                   : scoringJobCount(std::thread::hardware_concurrency());
        scored = scoreList(list, settings, jobCount);
    }
    if (!scored) {
        logAppend(settings.outputName + " is not written\r\n");
        logShow();
        return;
    }
    if (list.count < 1) {
        logAppend("Failed to load pgn - " + (settings.inputFiles.empty() ? std::string() : settings.inputFiles[0]) +
                  "\r\n");
        logShow();
        return;
    }

    chess960 = settings.fixCastling;
    std::string path = settings.outputDir + settings.outputName;
    logShow("Saving... " + path);
    if (writeScoredSet(list, path))
        logAppend("Saved " + std::to_string(list.count) + " positions to " + path + "\r\n");
    else
        logAppend("Cannot write " + path + "; " + std::to_string(list.count) + " positions are not saved\r\n");
    logShow();
}
