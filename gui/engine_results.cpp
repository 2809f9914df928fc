// Engine results on the window thread: the queues drained by the timer, the
// status text and the search display.
#include "gui/engine_results.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>

#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/program_directory.h"
#include "chess/zobrist.h"
#include "engine/engine_threads.h"
#include "engine/game_end.h"
#include "common/run_mode.h"
#include "engine/winboard/winboard.h"
#include "gui/analysis_window.h"
#include "gui/board_view.h"
#include "gui/engine_duty.h"
#include "gui/game_clock.h"
#include "gui/main_window.h"
#include "gui/move_list.h"
#include "gui/score_text.h"
#include "gui/side_panel.h"
#include "gui/resource_ids.h"
#include "gui/status_hold.h"
#include "search/search_output.h"

std::deque<Move> bestMoveQueue;
std::deque<Move> ponderMoveQueue;
std::deque<uint64_t> rootKeyQueue;

namespace {

constexpr int NodesTextSize = 64;
constexpr int ScoreTextSize = 32;

// The reports that waited for a tick, oldest first, and the count of the
// searches started, the last of which they all belong to.
struct PendingReports {
    std::deque<SearchReport> reports;
    uint32_t searchStarts = 0;
};

// Under resultQueueMutex: one best move, its ponder move and the key of the
// position it was found for.
bool popEngineResult(Move& best, Move& ponder, uint64_t& rootKey) {
    std::lock_guard<std::mutex> lock(resultQueueMutex);
    if (bestMoveQueue.empty()) return false;
    best = bestMoveQueue.front();
    bestMoveQueue.pop_front();
    ponder = NullMove;
    if (!ponderMoveQueue.empty()) {
        ponder = ponderMoveQueue.front();
        ponderMoveQueue.pop_front();
    }
    rootKey = 0;
    if (!rootKeyQueue.empty()) {
        rootKey = rootKeyQueue.front();
        rootKeyQueue.pop_front();
    }
    return true;
}

// How many searches have started so far: a report tells its search by it.
uint32_t searchesStarted() {
    std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
    return searchInfoQueueStarts;
}

// Under searchInfoQueueMutex: every report that waits, taken at once, so that
// a search still reporting while the tick shows them cannot keep it busy.
PendingReports takePendingReports() {
    PendingReports out;
    std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
    out.searchStarts = searchInfoQueueStarts;
    out.reports.swap(searchInfoQueue);
    return out;
}

void writeStatusControl(const std::string& text) {
    if (!interfaceVisible()) return;
    statusHold.figuresOnShow = false;
    guiHost()->setControlText(statusWindow(), IDC_STATUS_TEXT, text.c_str());
}

// Under statusMutex: the waiting message, which is then shown.
bool takeStatusText(std::string& text) {
    std::lock_guard<std::mutex> lock(statusMutex);
    if (statusState != StatusNewMessage) return false;
    text = statusText;
    statusState = StatusShown;
    return true;
}

void showStatusMessage() {
    bool haveInfo = false;
    SearchInfo info;
    std::string text;
    // A snapshot that waits while the user's message is held stays waiting:
    // the newest one is shown when the hold ends.
    bool infoMayShow = snapshotMayShow() && searchMayShow(searchesStarted());
    {
        std::lock_guard<std::mutex> lock(statusMutex);
        // Shown once, like a message: a later tick must not draw the same
        // snapshot over what the user asked for since.
        if (statusState == StatusSearchInfo && infoMayShow) {
            info = searchInfoSnapshot;
            statusState = StatusShown;
            haveInfo = true;
        }
    }
    if (haveInfo) showSearchInfoPanel(info);
    if (takeStatusText(text)) {
        // Another's message has replaced the user's: nothing is left to hold.
        endStatusHold();
        writeStatusControl(text);
    }
}

void continueSelfPlay() {
    setEngineClock(Color(currentPosition.sideToMove));
    SearchRequest request{};
    request.position = currentPosition;
    request.mode = SearchMode::Think;
    request.ponderMove = NullMove;
    {
        std::lock_guard<std::mutex> lock(engine.mutex);
        // A request of the user that waits is never overwritten.
        if (!engine.pending.pending) {
            engine.pending = request;
            engine.pending.pending = 1;
        }
    }
    engine.requestCv.notify_all();
}

void playEngineMove(Move best, Move ponder) {
    Position before = currentPosition;
    appendMoveToRecord(currentGame, best, currentPosition);
    makeMove(currentPosition, best);
    drawBoard(currentPosition, before, true);
    trimMoveList();
    updateMoveInfo(currentPosition, true);
    uint8_t stalemate = 0;
    checkGameEnd(currentPosition, std::span<const uint64_t>(currentGame.keyHistory), true, stalemate);
    if (engineSide == EngineWhite || engineSide == EngineBlack) startPonder(ponder);
    if (engineSide == EngineBoth && gameResult == Running) continueSelfPlay();
}

void formatNodes(char (&out)[NodesTextSize], uint64_t n) {
    if (n < 10000)
        std::snprintf(out, sizeof out, "%" PRIu64, n);
    else if (n > 9999999)
        std::snprintf(out, sizeof out, "%.2fM", double(n) * 1e-6);
    else
        std::snprintf(out, sizeof out, "%" PRIu64 "K", n / 1000);
}

std::string moveText(Move move, const Position& position) {
    char text[MoveTextSize + 4] = "";
    if (!moveToText(text, move, position, San)) return {};
    return std::string(text, strnlen(text, sizeof text));
}

// The window's lines become the report's lines that hold a move, as many as
// fit; false when none does.
bool takeReportLines(const SearchReport& report) {
    std::string text;
    int count = report.lineCount < MaxPvLines ? report.lineCount : MaxPvLines;
    for (int i = 0; i < count; i++) {
        if (!lineHoldsMove(report.lines[i])) continue;
        char score[ScoreTextSize], line[AnalysisTextSize];
        formatScore(score, sizeof score, report.lines[i].score, report.info.rootPosition, ScoreForm::Short);
        std::snprintf(line, sizeof line, "%d. [%d] %s   %s\r\n", i + 1, report.lines[i].depth, score,
                      pvText(report, i).c_str());
        if (text.size() + std::strlen(line) >= AnalysisTextSize) break;
        text += line;
    }
    if (text.empty()) return false;
    setAnalysisLines(text);
    return true;
}

void addAnalysisLine(const SearchReport& report) {
    char score[ScoreTextSize], time[8], nodes[NodesTextSize], line[StatusTextSize];
    formatScore(score, sizeof score, report.info.score, report.info.rootPosition, ScoreForm::Short);
    formatClockTime(time, report.info.seconds);
    formatNodes(nodes, report.info.nodes);
    std::snprintf(line, sizeof line, "[%d]  %s  %s  %s  %s", report.info.depth, score, time, nodes,
                  pvText(report, 0).c_str());
    addAnalysisRingLine(line);
}

void showReportArrows(const SearchReport& report) {
    int lines = report.lineCount < MaxArrows ? report.lineCount : MaxArrows;
    Move moves[MaxArrows];
    int count = 0;
    for (int i = 0; i < lines && lineHoldsMove(report.lines[i]); i++, count++) {
        moves[i] = report.lines[i].bestMove;
        formatScore(boardView.arrowLabels[i], ArrowLabelSize, report.lines[i].score, currentPosition,
                    ScoreForm::Short);
    }
    drawArrows(moves, count);
}

// What the window's text takes of a report, not yet shown; false when it
// takes nothing.
bool takeSearchReport(const SearchReport& report) {
    if (!interfaceVisible() || !searchInfoShown()) return false;
    if (report.lineCount > 1) return takeReportLines(report);
    addAnalysisLine(report);
    return true;
}

// The arrows of the newest report, unless the engine ponders.
void showNewestReportArrows(const SearchReport& report) {
    if (!interfaceVisible() || !searchInfoShown()) return;
    if (!engineWorksOn(engine, SearchMode::Ponder) && report.info.bestMove != NullMove) showReportArrows(report);
}

// However many reports a search sent since the last tick, each goes into the
// window's lines in turn, and the window shows the outcome once: setting the
// edit control's text for each report kept the window from answering input
// for seconds when a search ran through every depth at once.
void showPendingReports() {
    PendingReports pending = takePendingReports();
    // A search that starts empties the ring, also when it has not reported yet.
    bool changed = followSearchStarts(pending.searchStarts);
    const std::deque<SearchReport>& reports = pending.reports;
    bool newestMultiLine = !reports.empty() && reports.back().lineCount > 1;
    for (size_t i = 0; i < reports.size(); i++) {
        // A multi-line report that a newer multi-line report follows is stale.
        bool stale = reports[i].lineCount > 1 && i + 1 < reports.size() && newestMultiLine;
        if (!stale && takeSearchReport(reports[i])) changed = true;
    }
    if (changed) refreshAnalysisText();
    if (!reports.empty()) showNewestReportArrows(reports.back());
}

}  // namespace

void queueEngineResult(Move best, Move ponder, uint64_t rootKey) {
    std::lock_guard<std::mutex> lock(resultQueueMutex);
    bestMoveQueue.push_back(best);
    ponderMoveQueue.push_back(ponder);
    rootKeyQueue.push_back(rootKey);
}

void pollEngineResults() {
    showStatusMessage();
    showPendingReports();
    Move best, ponder;
    uint64_t rootKey;
    // A move found for another position is dropped: the board has changed
    // since the search began, or the move answers a second search of a
    // position whose first answer has been played already. So is one for a
    // side the engine no longer plays, or for a game that has ended.
    while (popEngineResult(best, ponder, rootKey))
        if (rootKey == positionKeyOf(currentPosition) && engineMoveMayBePlayed()) playEngineMove(best, ponder);
}

void showStatus(const std::string& text) {
    writeStatusControl(text);
    holdStatusMessage();
}

void showPostedMessage() {
    std::string text;
    if (takeStatusText(text)) showStatus(text);
}

void forgetPendingStatus() {
    std::lock_guard<std::mutex> lock(statusMutex);
    statusState = StatusShown;
}

std::string searchInfoText(const SearchInfo& info) {
    char nodes[NodesTextSize], score[ScoreTextSize], depth[64], time[8], text[StatusTextSize];
    uint64_t n = info.nodes;
    int qs = n ? int(info.qsearchNodes * 100 / n) : 0;
    if (n < 10000)
        std::snprintf(nodes, sizeof nodes, "Nodes:\n  %" PRIu64 "\n  %d%% qs", n, qs);
    else if (n <= 9999999)
        std::snprintf(nodes, sizeof nodes, "Nodes:\n  %" PRIu64 " K\n  %d%% qs", n / 1000, qs);
    else
        std::snprintf(nodes, sizeof nodes, "Nodes:\n  %" PRIu64 " M\n  %d%% qs", n / 1000000, qs);
    formatScore(score, sizeof score, info.score, info.rootPosition, ScoreForm::Long);
    std::snprintf(depth, sizeof depth, "%d  \t(max %d)", info.depth, info.selDepth);
    formatClockTime(time, info.seconds);
    int knps = info.seconds > 0 ? int(double(n / 1000) / info.seconds) : 0;
    std::snprintf(text, sizeof text,
                  "Eval: %s\nDepth: %s\nTime: %s\nHash: %d%%\nMove: %s\n      [%d.%d/%d] ( %s)\n%s\n  %d KN\\sec\n%s\n",
                  score, depth, time, info.hashFull / 10, moveText(info.bestMove, info.rootPosition).c_str(),
                  info.currMoveNumber, info.replyMoveNumber, info.rootMoveCount,
                  moveText(info.currMove, info.rootPosition).c_str(), nodes, knps, "");
    return text;
}

void showSearchInfoPanel(const SearchInfo& info) {
    if (!interfaceVisible() || !searchInfoShown()) return;
    guiHost()->setControlText(statusWindow(), IDC_STATUS_TEXT, searchInfoText(info).c_str());
    statusHold.figuresOnShow = true;
}

void clearSearchFigures() {
    hideStoppedSearch(searchesStarted());
    {
        std::lock_guard<std::mutex> lock(statusMutex);
        if (statusState == StatusSearchInfo) statusState = StatusShown;
    }
    if (statusHold.figuresOnShow) writeStatusControl("");
}

std::string pvText(const SearchReport& report, int line) {
    const PvLine& pv = report.lines[line];
    bool searched = line == report.pvIndex;
    Position copy = report.info.rootPosition;
    std::string text;
    int length = pv.pv.length < uint32_t(MaxPvMoves) ? int(pv.pv.length) : MaxPvMoves;
    for (int i = 0; i < length; i++) {
        Move move = pv.pv.moves[i];
        if (move == NullMove) break;
        char word[MoveTextSize + 4] = "";
        if (!moveToText(word, move, copy, San)) break;
        std::string piece(word, strnlen(word, sizeof word));
        if (text.size() + piece.size() + 6 >= PvTextSize) break;
        text += piece;
        if (searched && report.info.bound == 2 && i == 1) {
            text += "[--] ";
            break;
        }
        if (searched && report.info.bound == 1) {
            text += "[++] ";
            break;
        }
        text += ' ';
        if (move & 0x8000) break;
        makeMove(copy, move);
    }
    return text;
}

void showSearchReport(const SearchReport& report, bool lastOne) {
    if (takeSearchReport(report)) refreshAnalysisText();
    if (lastOne) showNewestReportArrows(report);
}
