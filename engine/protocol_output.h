// Standard output of the protocol modes and the debug log of their traffic.
// Several threads write (the protocol thread, the engine thread, the reporting
// search thread), so every reply leaves in one call and is flushed at once.
#pragma once

#include <string>

// Writes the text as it is and flushes.
void writeProtocolText(const std::string& text);

// Appends the text to "testlog.txt" in the working directory when the engine's
// debug logging is on; the file is opened and closed for every entry, which
// goes in whole even while other copies of the program log to the same file.
void debugLog(const std::string& text);
