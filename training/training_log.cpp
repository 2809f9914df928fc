// The training log and its display.
#include "training/training_log.h"

#include <mutex>

namespace {

std::string trainingLog;
// The display is set by the window thread and called on the worker thread.
std::mutex displayMutex;
std::function<void(const std::string&)> logDisplay;

}  // namespace

const std::string& trainingLogText() { return trainingLog; }

void logAppend(const std::string& text) { trainingLog += text; }
void logAppend(const char* text) { trainingLog += text; }
void logAppend(int64_t number) { trainingLog += std::to_string(number); }

void logAppendIndented(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) trainingLog += "    " + line + "\r\n";
}

void logFailedRun(const std::string& line, const std::vector<std::string>& errorTail) {
    trainingLog += line + "\r\n";
    logAppendIndented(errorTail);
    logShow();
}

void logEndLine(int mode) {
    if (mode == 0 || mode == 2) trainingLog += "\r\n";
    if (mode == 1 || mode == 2) logShow();
}

void logClear() {
    trainingLog.clear();
    logShow();
}

void logShow(const std::string& text) {
    // Called outside the lock: the display waits for the window thread, which
    // may itself be withdrawing the display as the dialog closes.
    std::function<void(const std::string&)> display;
    {
        std::lock_guard<std::mutex> lock(displayMutex);
        display = logDisplay;
    }
    if (display) display(trainingLog + text);
}

void setTrainingLogDisplay(std::function<void(const std::string&)> display) {
    std::lock_guard<std::mutex> lock(displayMutex);
    logDisplay = std::move(display);
}
