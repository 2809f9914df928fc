// The training log and its display.
#include "training/training_log.h"

#include <mutex>

namespace {

// The worker writes the text; the window thread reads it when a dialog opens.
std::mutex textMutex;
std::string trainingLog;
// The display is set by the window thread and called on the worker thread.
std::mutex displayMutex;
std::function<void(const std::string&)> logDisplay;
// One show at a time, each taking its text as it starts: the display never
// gets an older text after a newer one.
std::mutex showMutex;

void append(const std::string& text) {
    std::lock_guard<std::mutex> lock(textMutex);
    trainingLog += text;
}

std::string textToShow(const std::string& text) {
    std::lock_guard<std::mutex> lock(textMutex);
    return trainingLog + text;
}

void setDisplay(std::function<void(const std::string&)> display) {
    std::lock_guard<std::mutex> lock(displayMutex);
    logDisplay = std::move(display);
}

}  // namespace

const std::string& trainingLogText() { return trainingLog; }

void logAppend(const std::string& text) { append(text); }
void logAppend(const char* text) { append(text); }
void logAppend(int64_t number) { append(std::to_string(number)); }

void logAppendIndented(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) append("    " + line + "\r\n");
}

void logFailedRun(const std::string& line, const std::vector<std::string>& errorTail) {
    append(line + "\r\n");
    logAppendIndented(errorTail);
    logShow();
}

void logEndLine(int mode) {
    if (mode == 0 || mode == 2) append("\r\n");
    if (mode == 1 || mode == 2) logShow();
}

void logClear() {
    {
        std::lock_guard<std::mutex> lock(textMutex);
        trainingLog.clear();
    }
    logShow();
}

void logShow(const std::string& text) {
    // The display is called outside displayMutex: the window thread may be
    // withdrawing it as the dialog closes.
    std::lock_guard<std::mutex> show(showMutex);
    std::function<void(const std::string&)> display;
    {
        std::lock_guard<std::mutex> lock(displayMutex);
        display = logDisplay;
    }
    if (display) display(textToShow(text));
}

void setTrainingLogDisplay(std::function<void(const std::string&)> display) { setDisplay(std::move(display)); }

void openTrainingLogDisplay(std::function<void(const std::string&)> display) {
    std::lock_guard<std::mutex> show(showMutex);
    setDisplay(display);
    if (display) display(textToShow({}));
}
