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
};

extern StatusHold statusHold;

// The message just shown in the status control is the user's.
void holdStatusMessage();
void endStatusHold();
// Whether a search snapshot may take the status control now; a hold whose
// time is up ends here.
bool snapshotMayShow();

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
