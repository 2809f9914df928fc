// Search reports: the snapshot's fields, reports of several lines, sums over the
// engine's threads, and silence outside the graphical mode.
#include <gtest/gtest.h>

#include "common/run_mode.h"
#include "search/search_reports.h"
#include "search/thread_counters.h"
#include "search_fixture.h"
#include "search_test_helpers.h"

namespace {

using searchtest::mv;

// Puts the run mode, the engine's request mode and line count back.
class ReportScope {
public:
    ReportScope() : runMode_(runMode), mode_(engine.current.mode), multiPv_(engine.multiPv), count_(engine.threadCount) {}
    ~ReportScope() {
        runMode = runMode_;
        engine.current.mode = mode_;
        engine.multiPv = multiPv_;
        engine.threadCount = count_;
        for (ThreadSlot& slot : engine.threads) slot.searchThread = nullptr;
    }

private:
    RunMode runMode_;
    SearchMode mode_;
    int32_t multiPv_;
    int32_t count_;
};

TEST(SearchReports, ReportOfTheThirdLineShowsThatLine) {
    ReportScope scope;
    engine.current.mode = SearchMode::Analyze;
    engine.multiPv = 3;
    Searcher s;
    Position root = searchPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    s.prepare(root);
    SearchThread& t = s.thread();
    const Move moves[3] = {mv("e1", "h1"), mv("d2", "d3"), mv("b1", "c3")};
    for (int i = 0; i < 3; i++) {
        t.pvLines[i].bestMove = moves[i];
        t.pvLines[i].score = 30 - 10 * i;
        t.pvLines[i].pv.moves[0] = moves[i];
        t.pvLines[i].pv.length = 1;
    }
    t.pvLines[4].pv.moves[0] = mv("a2", "a3");
    t.pvLines[4].pv.length = 1;
    t.pvIndex = 2;
    t.searchStartMs = nowMs();  // no time has passed

    SearchReport report;
    buildSearchReport(report, t, 1);
    EXPECT_EQ(report.pvIndex, 2);
    EXPECT_EQ(report.lineCount, 3);
    EXPECT_EQ(report.info.score, 10);
    EXPECT_EQ(report.info.bestMove, moves[2]);
    EXPECT_EQ(report.info.bound, 1u);
    EXPECT_GE(report.info.seconds, 0.000001f);
    EXPECT_EQ(report.lines[2].pv.length, 1u);
    EXPECT_EQ(report.lines[4].pv.length, 0u);  // lines past the count carry no moves

    // Outside analysis one line is reported.
    engine.current.mode = SearchMode::Think;
    buildSearchReport(report, t, 0);
    EXPECT_EQ(report.lineCount, 1);
}

TEST(SearchReports, CountersAreSummedOverTheEnginesThreads) {
    ReportScope scope;
    Searcher a, b, outsider;
    for (Searcher* s : {&a, &b, &outsider}) s->prepare(searchPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    a.thread().nodes = 100;
    b.thread().nodes = 20;
    b.thread().qsearchNodes = 7;
    b.thread().tbHits = 3;
    outsider.thread().nodes = 5000;
    engine.threads[0].searchThread = &a.thread();
    engine.threads[1].searchThread = &b.thread();
    engine.threadCount = 2;
    ThreadSums sums = sumThreadCounters(a.thread());
    EXPECT_EQ(sums.nodes, 120u);
    EXPECT_EQ(sums.qsearchNodes, 7u);
    EXPECT_EQ(sums.tbHits, 3u);
    // A reporter that holds no slot (the book check, a scoring job) counts itself.
    EXPECT_EQ(sumThreadCounters(outsider.thread()).nodes, 5120u);
    // Slots beyond the thread count are not summed.
    engine.threadCount = 1;
    EXPECT_EQ(sumThreadCounters(a.thread()).nodes, 100u);
}

TEST(SearchReports, NothingIsQueuedOrSnapshotOutsideTheGraphicalMode) {
    ReportScope scope;
    {
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        searchInfoQueue.clear();
    }
    Searcher s;
    s.prepare(searchPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    uint32_t stateBefore;
    {
        std::lock_guard<std::mutex> lock(statusMutex);
        stateBefore = statusState;
        searchInfoSnapshot.nodes = 4242;
    }
    for (RunMode mode : {Uci, WinBoard}) {
        runMode = mode;
        queueSearchReport(s.thread(), 0, false);
        showSearchInfo(s.thread());
    }
    // The graphical mode without the panel in Analyze or the display switch stays quiet too.
    runMode = Gui;
    queueSearchReport(s.thread(), 0, false);
    showSearchInfo(s.thread());
    std::lock_guard<std::mutex> lock(statusMutex);
    EXPECT_EQ(statusState, stateBefore);
    EXPECT_EQ(searchInfoSnapshot.nodes, 4242u);
    std::lock_guard<std::mutex> queueLock(searchInfoQueueMutex);
    EXPECT_TRUE(searchInfoQueue.empty());
}

}  // namespace
