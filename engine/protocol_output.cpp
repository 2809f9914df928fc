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
// or overwrite each other.
void debugLog(const std::string& text) {
    if (!engine.debugLog || text.empty()) return;
    platform::SystemError ignored;
    platform::appendText(DebugLogFile, text, platform::AppendPlace::AtEnd, ignored);
}
