// Scoring of a position set: its inputs loaded into one working list, worked
// through in batches split among jobs that each own a thread and a complete
// search record, every position labelled with a blend of its game result and
// a win probability from a search, the tablebases or the static evaluation,
// and the list written as a scored EPD file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "chess/position.h"
#include "chess/position_list.h"
#include "search/transposition_table.h"
#include "training/position_sets.h"
#include "training/stop_request.h"

struct SearchThread;

constexpr int32_t ScoringListCapacity = 24000000;
constexpr int32_t ScoringBatchSize = 1000;
constexpr int MaxScoringJobs = 128;

// A background job that owns a thread working on a range of list records.
// Its thread is always joined before the job is gone: a job destroyed while
// its thread runs asks it to stop and waits, which the training log notes.
struct JobBase {
    int32_t start = 0;
    int32_t end = 0;  // half-open range of record indices
    std::thread thread;
    PositionList* data = nullptr;
    std::atomic<bool> stopRequested{false};
    // The stop of the whole scoring, none when it cannot be stopped from
    // outside: raised, the thread ends between positions and its search at
    // its next node.
    const std::atomic<bool>* scoringStop = nullptr;
    // Why the thread ended early (written by the thread, read after the join).
    std::string failure;

    virtual void setRange(int32_t start, int32_t end, PositionList* data) = 0;
    // False, with the reason in failure, when the thread could not be started.
    virtual bool launch() = 0;
    virtual ~JobBase();

protected:
    JobBase() = default;
    // Runs body on a new thread; an exception leaving body becomes failure.
    bool startThread(std::function<void()> body);
    // Asks a running thread to stop and joins it.
    void stopThread();
};

// Each job searches with a record and a small table of its own, both cleared
// before every position, so that no label depends on which job scored it.
struct ScorePositionJob : JobBase {
    std::unique_ptr<SearchThread> searchThread;
    TranspositionTable table;

    ScorePositionJob();  // throws std::bad_alloc when memory is short
    ~ScorePositionJob() override;
    void setRange(int32_t start, int32_t end, PositionList* data) override;
    bool launch() override;
};

struct JobList {
    JobBase* jobs[MaxScoringJobs] = {};
    int32_t count = 0;
};

// Deletes every listed job (joining its thread) and clears the list.
void freeJobs(JobList& jobs);
// Launches the job and lists it; when its thread cannot be started the job is
// deleted, the reason logged, and false answered.
bool launchJob(JobList& jobs, std::unique_ptr<JobBase> job);
// Joins the listed jobs in order; false when one ended by an exception (logged).
bool joinJobs(JobList& jobs);

// Jobs per batch for a reported number of hardware threads: 1 to 128.
int scoringJobCount(unsigned reportedThreads);
struct RecordRange {
    int32_t start, end;
};
// Job k's share of the batch [begin, end) among count jobs (possibly empty).
RecordRange jobRange(int32_t begin, int32_t end, int count, int k);

// The set being scored, read by every job; written only while no job runs.
extern PositionSetSettings scoringSettings;
void setScoringSettings(const PositionSetSettings& settings);

// The records the set's inputs can give at most (EPD lines, picks per game),
// capped at the working list's capacity.
int32_t positionsNeeded(const PositionSetSettings& settings);

// Loads, labels and writes the set; threads 0 uses the hardware's count.
// When the stop is raised the loading and the scoring end between positions
// and nothing is written: an earlier output stays as it was, and the answer
// is false. Every other end answers true, also one that wrote nothing.
bool scorePositionSet(PositionSetSettings& settings, int threads = 0, const std::atomic<bool>* stop = nullptr);
// A job's thread body.
void scorePositionRange(ScorePositionJob& job);
// Win probability of White in 0..1. The table is the one the search uses.
double winProbability(int32_t depth, const Position& position, SearchThread& thread, TranspositionTable& table);
double winProbability(int32_t depth, const Position& position, SearchThread& thread);
