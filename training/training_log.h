// The workbench's one log: a growing text that every training command writes
// to, shown whole in the tuner dialog's log control while the dialog is open.
// Written and shown on the workbench's worker thread; the dialog side
// registers where the text goes (and withdraws it when the dialog closes),
// and is shown what the log holds as it opens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The whole log text; lines end with "\r\n". Read it while no command
// writes to it.
const std::string& trainingLogText();

void logAppend(const std::string& text);
void logAppend(const char* text);
void logAppend(int64_t number);
// Appends each line indented, so that another program's output stands apart
// from the log's own lines.
void logAppendIndented(const std::vector<std::string>& lines);
// A run of another program that failed: the line saying what failed and why,
// then the last lines of its error output indented; the log is shown.
void logFailedRun(const std::string& line, const std::vector<std::string>& errorTail);
// 0 ends the line, 1 shows the log, 2 ends the line and shows the log.
void logEndLine(int mode);
// Empties the log and shows it.
void logClear();
// Shows the log followed by the text, which is not added to it.
void logShow(const std::string& text = {});

// Where logShow puts the text: the dialog's log control while the dialog is
// open, nothing (an empty function) otherwise.
void setTrainingLogDisplay(std::function<void(const std::string&)> display);
// The same for a dialog that opens, from its own thread: the display is shown
// the log at once, so that what a command reported while no dialog was open
// (a failed match, a failed training) is seen; a show of the worker at the
// same time never leaves an older text in it.
void openTrainingLogDisplay(std::function<void(const std::string&)> display);
