#include "common/run_mode.h"

RunMode runMode = Gui;
std::mutex statusMutex;
std::string statusText;
uint32_t statusState = StatusShown;

namespace {

thread_local uint32_t postedHere = 0;

}  // namespace

void postStatusMessage(const std::string& text) {
    if (runMode != Gui) return;
    std::lock_guard<std::mutex> lock(statusMutex);
    statusText = text;
    statusState = StatusNewMessage;
    postedHere++;
}

uint32_t statusMessagesPostedHere() { return postedHere; }
