// Protocol output and the debug log.
#include "engine/protocol_output.h"

#include <cstdio>
#include <mutex>

#include "platform/file_open.h"
#include "search/engine_state.h"

namespace {

constexpr const char* DebugLogFile = "testlog.txt";

// Entries from different threads must not interleave inside the file.
std::mutex debugLogMutex;

}  // namespace

void writeProtocolText(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void debugLog(const std::string& text) {
    if (!engine.debugLog || text.empty()) return;
    std::lock_guard<std::mutex> lock(debugLogMutex);
    std::FILE* file = platform::openFile(DebugLogFile, "a");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
