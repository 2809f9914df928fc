// The run mode chosen once at start-up, and the one status message that carries
// text from any thread to the graphical interface.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

enum RunMode : int { Gui = 0, WinBoard = 1, Uci = 2 };

// Written once before any other thread exists; read everywhere without a lock.
extern RunMode runMode;

enum StatusState : uint32_t { StatusSearchInfo = 0, StatusNewMessage = 1, StatusShown = 2 };

extern std::mutex statusMutex;
extern std::string statusText;
extern uint32_t statusState;

// Shows the text in the graphical mode; the protocol modes stay silent, and
// so does a thread that withholds its messages.
void postStatusMessage(const std::string& text);
// While one lives, the status messages of its thread are dropped: the training
// workbench's threads report through their own log, and the status speaks only
// of the game on the board.
class StatusMessagesWithheld {
public:
    StatusMessagesWithheld();
    ~StatusMessagesWithheld();
    StatusMessagesWithheld(const StatusMessagesWithheld&) = delete;
    StatusMessagesWithheld& operator=(const StatusMessagesWithheld&) = delete;
};
// How many messages the calling thread has posted so far: the interface tells
// by it the messages of its own commands from those of the engine's threads.
uint32_t statusMessagesPostedHere();
