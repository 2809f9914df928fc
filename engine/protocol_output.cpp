// Protocol output and the debug log.
#include "engine/protocol_output.h"

#include <cstdio>

#include "platform/file_append.h"
#include "search/engine_state.h"

namespace {

constexpr const char* DebugLogFile = "testlog.txt";

}  // namespace

void writeProtocolText(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Every entry goes in with one append, so the entries of this process's
// threads and of other copies of the program in the same folder never split
// or overwrite each other. Each entry is a line of its own, also after the
// half line of a copy stopped while it wrote. A log that cannot take an entry
// at once (a pipe without a reader) is passed over, as one that cannot be
// written is: the protocol never waits on its log.
void debugLog(const std::string& text) {
    if (!engine.debugLog || text.empty()) return;
    platform::SystemError ignored;
    platform::appendText(DebugLogFile, text, platform::AppendPlace::LineStart, ignored);
}
