/*
 * Posting overwrites the single shared text and marks it new, under statusMutex. Thread-local
 * counters track each thread's posts and its withholding guards.
 */
#include "common/run_mode.h"

RunMode runMode = Gui;
std::mutex statusMutex;
std::string statusText;
uint32_t statusState = StatusShown;

namespace {

thread_local uint32_t postedHere = 0;
// Guards nest: messages resume only when the thread's last guard ends.
thread_local int withheldHere = 0;

}  // namespace

void postStatusMessage(const std::string& text) {
    if (runMode != Gui || withheldHere > 0) return;
    std::lock_guard<std::mutex> lock(statusMutex);
    statusText = text;
    statusState = StatusNewMessage;
    postedHere++;
}

uint32_t statusMessagesPostedHere() { return postedHere; }

StatusMessagesWithheld::StatusMessagesWithheld() { withheldHere++; }
StatusMessagesWithheld::~StatusMessagesWithheld() { withheldHere--; }
