// How long a message that the user's own action showed keeps the search's
// snapshots out of the status control. While the engine ponders or analyses a
// snapshot arrives several times a second and would replace the message before
// anyone could read it; the next action of the user ends the hold at once.
#pragma once

#include <cstdint>

constexpr uint64_t StatusHoldMs = 3000;

// Window thread only.
struct StatusHold {
    bool on = false;
    uint64_t sinceMs = 0;
    // Messages shown at once so far.
    uint32_t shownCount = 0;
    // The status control shows a search's figures.
    bool figuresOnShow = false;
    // The figures of a stopped search are kept out until the next search
    // starts (searchInfoQueueStarts moves on).
    bool stoppedSearchHidden = false;
    uint32_t stoppedSearchStarts = 0;
};

extern StatusHold statusHold;

// The message just shown in the status control is the user's.
void holdStatusMessage();
void endStatusHold();
// Whether a search snapshot may take the status control now; a hold whose
// time is up ends here.
bool snapshotMayShow();
// The search counted by searchInfoQueueStarts `starts` has been stopped.
void hideStoppedSearch(uint32_t starts);
// Whether snapshots of the search counted so may show.
bool searchMayShow(uint32_t starts);

// Brackets one input of the user (a command, a key, a click on the board or
// the side panel): it ends the hold of the previous message. When the input
// showed nothing at once but the window thread posted a message while handling
// it, that message is shown at the end and held like one shown at once.
class UserAction {
public:
    UserAction();
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;

private:
    uint32_t postedBefore;
    uint32_t shownBefore;
};
