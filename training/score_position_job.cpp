// The scoring job: a thread of its own over a range of records, each record
// optionally moved on by one or two random moves, made quiet, and labelled.
#include <exception>
#include <system_error>

#include "chess/attacks.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "common/run_mode.h"
#include "search/search_thread.h"
#include "training/quiet_position.h"
#include "training/scoring_jobs.h"
#include "training/training_log.h"

namespace {

// Big enough for the searches of a scoring depth; small enough to clear
// before every position.
constexpr uint64_t JobTableBytes = uint64_t(512) << 10;

uint32_t drawRandom() { return uint32_t(drawMainRandom()); }

// Plays one or two random legal moves; answers whether any was played.
bool playRandomMoves(Position& pos) {
    int rounds = drawRandom() % 3 != 0 ? 2 : 1;
    bool played = false;
    for (int round = 0; round < rounds; round++) {
        MoveList moves;
        generatePseudoLegalMoves(pos, moves);
        if (moves.count == 0) continue;
        Move move = moves.moves[drawRandom() % uint32_t(moves.count)];
        if (leavesKingInCheck(pos, move)) continue;
        makeMove(pos, move);
        played = true;
    }
    return played;
}

// While it is scored, a record castles with a copy of the rooks its own line
// or game named, checked against its board as a lone position's are (a rook
// that is not there gives way to the outermost one); a record made from a
// text alone has no castling record, and finds its rooks as "KQkq" finds them.
// The record's own castling record is left as it was for the writer.
class OwnCastling {
public:
    explicit OwnCastling(Position& pos) : pos_(pos), listCastling_(pos.castling) {
        if (listCastling_) castling_ = *listCastling_;
        pos.castling = &castling_;
        setupCastling(pos);
    }
    ~OwnCastling() { pos_.castling = listCastling_; }
    OwnCastling(const OwnCastling&) = delete;
    OwnCastling& operator=(const OwnCastling&) = delete;

private:
    Position& pos_;
    CastlingInfo* listCastling_;
    CastlingInfo castling_{{0, 0, 0, 0}, 0, {NoSquare, NoSquare, NoSquare, NoSquare}};
};

void scoreRecord(ScorePositionJob& job, PositionRecord& record) {
    const PositionSetSettings& settings = scoringSettings;
    float weight = settings.resultWeight;
    Position& pos = record.position;
    OwnCastling castling(pos);
    if (settings.randomMovePercent > 0 && (drawRandom() % 1000) * 0.1f < settings.randomMovePercent &&
        playRandomMoves(pos))
        weight = 0;
    if (settings.quiet) {
        Position quiet;
        pos = quietPosition(quiet, pos, *job.searchThread);
    }
    if (settings.qsearchOnly != 0) return;
    if (settings.depth > 0) clearTT(job.table);
    double p = winProbability(settings.depth, pos, *job.searchThread, job.table);
    record.result = weight * record.result + (1 - weight) * float(p);
}

}  // namespace

JobBase::~JobBase() { stopThread(); }

bool JobBase::startThread(std::function<void()> body) {
    if (thread.joinable()) {
        failure = "the job is already running";
        return false;
    }
    failure.clear();
    stopRequested = false;
    try {
        thread = std::thread([this, body = std::move(body)] {
            StatusMessagesWithheld logOnly;  // as on the worker that started the job
            try {
                body();
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (...) {
                failure = "unknown error";
            }
        });
    } catch (const std::system_error& e) {
        failure = e.what();
        return false;
    }
    return true;
}

void JobBase::stopThread() {
    if (!thread.joinable()) return;
    stopRequested = true;
    thread.join();
    logAppend("A scoring job still running when it was freed has been stopped\r\n");
}

ScorePositionJob::ScorePositionJob() : searchThread(std::make_unique<SearchThread>()) {
    resizeTT(table, JobTableBytes);
}

// The thread uses the search record, which goes before the base part does.
ScorePositionJob::~ScorePositionJob() { stopThread(); }

void ScorePositionJob::setRange(int32_t first, int32_t last, PositionList* list) {
    start = first;
    end = last;
    data = list;
}

bool ScorePositionJob::launch() {
    searchThread->ownerStop = scoringStop;
    return startThread([this] { scorePositionRange(*this); });
}

void scorePositionRange(ScorePositionJob& job) {
    for (int32_t i = job.start; i < job.end && !job.stopRequested && !stopRaised(job.scoringStop); i++)
        scoreRecord(job, job.data->records[i]);
}
