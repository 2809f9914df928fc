// Program start-up: the working directory, the run mode chosen from the first
// line of standard input, and the protocol loop that follows.
#pragma once

#include <string>

extern char engineName[4092];

// Returns true in the graphical mode; the protocol modes end the process inside.
bool uciStartup(const char* commandLine);
