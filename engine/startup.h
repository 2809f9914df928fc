// Program start-up: the working directory, the run mode chosen from the first
// line of standard input, the settings files and command-line switches, and
// the protocol loop that follows.
#pragma once

#include <string>

// The version banner: UCI "id name", WinBoard "myname" and the PGN writer use it.
extern char engineName[4092];
// The current directory right after start-up; the interface's file dialogs go back to it.
extern char startDirectory[4196];

// Returns true in the graphical mode; the protocol modes end the process inside.
bool uciStartup(const char* commandLine);

// The value of a command-line switch such as "-TT512" or "-Threads 4": the
// integer right after the switch's name; false when the switch is absent or
// no number follows it.
bool readCommandLineSwitch(const std::string& commandLine, const char* name, int& value);
