// The analysis window: the strip below the board that lists the engine's
// lines while it searches, as a ring of the latest single-line reports or as
// the current MultiPV lines, with "+" and "-" for the number of lines, Copy
// and close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/dialog_host.h"

constexpr int AnalysisRingLines = 60;
constexpr int AnalysisLineSize = 1024;
// What the edit control is given at most, its terminating zero included.
constexpr size_t AnalysisEditSize = 63488;

struct AnalysisRing {
    char lines[AnalysisRingLines][AnalysisLineSize];
    int32_t count;  // 0..60
    int32_t head;   // the slot written next
};

extern AnalysisRing analysisRing;

// Empties the window's lines: the ring and any several lines on show.
void clearAnalysisRing();
// A game that replaces the one on the board takes nothing of the old game's
// analysis along: the ring, the window's text and the reports that wait.
void forgetAnalysis();
// The ring belongs to one search: a change of the number of search starts
// (counted where the report queue is emptied) empties it. Returns whether it
// did.
bool followSearchStarts(uint32_t searchStarts);
// The lines below change what the window should show without showing it:
// a search may send hundreds of reports within one timer tick, and setting
// the edit control's text for each would keep the window from answering for
// seconds. Whoever changes them calls refreshAnalysisText once afterwards.
// A line of a single-line report; a new search empties the ring first.
void addAnalysisRingLine(const char* line);
// The lines of a report with several lines: they take the window's text in
// place of the ring until a single line comes, the ring is emptied or the
// analysis is forgotten.
void setAnalysisLines(const std::string& lines);
// What the window shows, whole lines only, at most size - 1 characters: the
// several lines of the last such report, or else the ring newest first.
std::string collectAnalysisText(size_t size);
void refreshAnalysisText();

// Opens the window, or closes it when it is open and keepOpen is false.
void openAnalysisWindow(bool keepOpen);
void closeAnalysisWindow();

// What the window's buttons do.
class AnalysisWindowLogic final : public DialogLogic {
public:
    void onInit(DialogControls& dialog) override;
    bool onCommand(DialogControls& dialog, int id, int notification) override;
};
