// The hold of the user's message in the status control.
#include "gui/status_hold.h"

#include "common/run_mode.h"
#include "gui/engine_results.h"
#include "gui/main_window.h"

StatusHold statusHold;

namespace {

uint64_t timeNow() {
    GuiHost* host = guiHost();
    return host ? host->timeMs() : 0;
}

}  // namespace

void holdStatusMessage() {
    statusHold.shownCount++;
    statusHold.on = true;
    statusHold.sinceMs = timeNow();
}

void endStatusHold() { statusHold.on = false; }

bool snapshotMayShow() {
    if (statusHold.on && timeNow() - statusHold.sinceMs >= StatusHoldMs) statusHold.on = false;
    return !statusHold.on;
}

void hideStoppedSearch(uint32_t starts) {
    statusHold.stoppedSearchHidden = true;
    statusHold.stoppedSearchStarts = starts;
}

bool searchMayShow(uint32_t starts) {
    return !statusHold.stoppedSearchHidden || starts != statusHold.stoppedSearchStarts;
}

UserAction::UserAction() : postedBefore(statusMessagesPostedHere()), shownBefore(statusHold.shownCount) {
    endStatusHold();
}

UserAction::~UserAction() {
    // Messages of the engine's threads, and those posted beside one shown at
    // once, keep their way through the timer.
    if (statusMessagesPostedHere() != postedBefore && statusHold.shownCount == shownBefore) showPostedMessage();
}
