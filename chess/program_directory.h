// The directory of the running program, where every data file is looked up,
// and the short text form of a clock time.
#pragma once

#include <string>

extern const char* const TrainingNetFolder;

std::string programDirectory();
// The path without its last element and without a trailing separator.
std::string directoryOfPath(const std::string& path);
// At most 7 characters and a terminating zero.
void formatClockTime(char buffer[8], float seconds);
