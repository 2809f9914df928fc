// The workbench's searches run without reports to the interface: while one of
// these lives, the DisplayInfo flag of the interface's settings is off, and
// it is back to what it was however the work ends.
#pragma once

#include <cstdint>

#include "engine/settings.h"

class DisplayInfoOff {
public:
    DisplayInfoOff() : saved_(guiSettings.DisplayInfo.exchange(0)) {}
    ~DisplayInfoOff() { guiSettings.DisplayInfo = saved_; }
    DisplayInfoOff(const DisplayInfoOff&) = delete;
    DisplayInfoOff& operator=(const DisplayInfoOff&) = delete;

private:
    uint8_t saved_;
};
