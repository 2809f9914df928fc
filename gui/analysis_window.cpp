// The analysis window: its ring of report lines, its text, opening and
// closing it within the main window's layout, and its buttons.
#include "gui/analysis_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "chess/make_move.h"
#include "engine/engine_threads.h"
#include "gui/board_view.h"
#include "gui/clipboard.h"
#include "gui/layout.h"
#include "gui/main_window.h"
#include "gui/panel_mode.h"
#include "gui/resource_ids.h"
#include "search/search_reports.h"

AnalysisRing analysisRing{};

namespace {

AnalysisWindowLogic analysisLogic;
uint32_t searchStartsSeen = 0;
// The lines of the last report with several lines while they are on show;
// empty while the window shows the ring.
std::string severalLines;

// Near the bitmaps' own size the window grows for the strip instead of the
// board shrinking under it.
bool boardAtNaturalSize() { return std::abs(boardView.squareSize - 64) < 3; }

bool engineBusy() {
    std::lock_guard<std::mutex> lock(engine.mutex);
    return engine.current.pending != 0;
}

void changeLineCount(int step) {
    bool analyzing = panelMode.load() == PanelAnalyze;
    if (!analyzing && engineBusy()) return;
    int lines = engine.multiPv + step;
    if (lines >= 1 && lines <= MaxMultiPv) {
        // The engine thread reads the count while it searches.
        if (analyzing) stopSearch(engine, StopAbort);
        engine.multiPv = lines;
        if (analyzing) startSearch(engine, currentPosition, SearchMode::Analyze);
        char text[16];
        std::snprintf(text, sizeof text, "%d", lines);
        if (interfaceVisible()) guiHost()->setControlText(GuiWindow::Analysis, IDC_ANALYSIS_LINES, text);
    }
    if (interfaceVisible()) guiHost()->focusMainWindow();
}

// Whole lines of the text from its start, at most size - 1 characters.
std::string wholeLinesWithin(const std::string& text, size_t size) {
    if (text.size() < size) return text;
    size_t end = size < 2 ? std::string::npos : text.rfind('\n', size - 2);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

void clearAnalysisRing() {
    analysisRing.count = 0;
    analysisRing.head = 0;
    severalLines.clear();
}

void forgetAnalysis() {
    {
        // Reports of the old game's search may still wait for the timer.
        std::lock_guard<std::mutex> lock(searchInfoQueueMutex);
        searchInfoQueue.clear();
    }
    clearAnalysisRing();
    refreshAnalysisText();
}

bool followSearchStarts(uint32_t searchStarts) {
    if (searchStarts == searchStartsSeen) return false;
    searchStartsSeen = searchStarts;
    clearAnalysisRing();
    return true;
}

void addAnalysisRingLine(const char* line) {
    severalLines.clear();
    char* slot = analysisRing.lines[analysisRing.head];
    // The edit control breaks lines at CR LF only.
    std::snprintf(slot, AnalysisLineSize, "%.*s\r\n", AnalysisLineSize - 3, line ? line : "");
    analysisRing.head = (analysisRing.head + 1) % AnalysisRingLines;
    if (analysisRing.count < AnalysisRingLines) analysisRing.count++;
}

void setAnalysisLines(const std::string& lines) { severalLines = lines; }

std::string collectAnalysisText(size_t size) {
    std::string text;
    if (size == 0) return text;
    if (!severalLines.empty()) return wholeLinesWithin(severalLines, size);
    for (int i = 0; i < analysisRing.count; i++) {
        int slot = ((analysisRing.head - 1 - i) % AnalysisRingLines + AnalysisRingLines) % AnalysisRingLines;
        const char* line = analysisRing.lines[slot];
        size_t length = strnlen(line, AnalysisLineSize);
        if (text.size() + length > size - 1) break;
        text.append(line, length);
    }
    return text;
}

void refreshAnalysisText() {
    if (!mainWindowState.analysisOpen || !interfaceVisible()) return;
    guiHost()->setControlText(GuiWindow::Analysis, IDC_ANALYSIS_TEXT, collectAnalysisText(AnalysisEditSize).c_str());
}

void openAnalysisWindow(bool keepOpen) {
    if (mainWindowState.analysisOpen) {
        if (!keepOpen) closeAnalysisWindow();
        return;
    }
    if (!interfaceVisible()) return;
    GuiHost& host = *guiHost();
    if (!host.openChildDialog(GuiWindow::Analysis, RES_DIALOG_ANALYSIS, analysisLogic)) return;
    mainWindowState.analysisOpen = true;
    if (boardAtNaturalSize()) sizeWindowToDefault();
    layoutWindow();
    host.invalidateMain();
    refreshAnalysisText();
    // It opens below the side panel's foot and any open set-up panel.
    host.raiseWindow(GuiWindow::Analysis);
    host.showChildDialog(GuiWindow::Analysis);
    host.checkMenuItem(IDM_ANALYSIS_WINDOW, true);
}

void closeAnalysisWindow() {
    if (!mainWindowState.analysisOpen) return;
    mainWindowState.analysisOpen = false;
    GuiHost* host = guiHost();
    if (host) host->closeChildDialog(GuiWindow::Analysis);
    if (boardAtNaturalSize()) sizeWindowToDefault();
    layoutWindow();
    if (host) {
        host->invalidateMain();
        host->checkMenuItem(IDM_ANALYSIS_WINDOW, false);
        // Its Close button or Escape may have held the focus, which the
        // closed window would leave nowhere.
        host->focusMainWindow();
    }
}

void AnalysisWindowLogic::onInit(DialogControls&) {}

bool AnalysisWindowLogic::onCommand(DialogControls&, int id, int) {
    switch (id) {
    case DialogIdOk:
    case DialogIdCancel:
    case IDC_ANALYSIS_CLOSE:
        // Closing destroys the window; nothing of it is used afterwards.
        closeAnalysisWindow();
        return true;
    case IDC_ANALYSIS_MORE: changeLineCount(+1); return true;
    case IDC_ANALYSIS_FEWER: changeLineCount(-1); return true;
    case IDC_ANALYSIS_COPY:
        copyToClipboard(ClipboardKind::Analysis);
        if (interfaceVisible()) guiHost()->focusMainWindow();
        return true;
    }
    return false;
}
