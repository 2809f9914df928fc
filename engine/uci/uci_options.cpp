// The UCI handshake with its option list, and "setoption".
#include <cstdio>
#include <string>

#include "chess/make_move.h"
#include "engine/command_words.h"
#include "engine/engine_state.h"
#include "engine/engine_threads.h"
#include "engine/hash_size.h"
#include "engine/protocol_output.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/uci/uci.h"
#include "engine/winboard/winboard.h"
#include "tablebase/tablebase_registry.h"

namespace {

constexpr int MinHashOptionMB = 4;

std::string optionBlock() {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "option name Hash type spin default 64 min 4 max 65536\n"
                  "option name Clear Hash type button\n"
                  "option name Ponder type check\n"
                  "option name OwnBook type check default true\n"
                  "option name Debug Log type check default false\n"
                  "option name UCI_Chess960 type check default false\n"
                  "option name Threads type spin default 1 min 1 max %d\n"
                  "option name SyzygyPath type string\n"
                  "option name SyzygyProbeDepth type spin default %d min 1 max 16\n"
                  "option name MultiPV type spin default 1 min 1 max %d\n"
                  "option name ContemptMid type spin default %d min -50 max 50\n"
                  "option name ContemptEnd type spin default %d min -50 max 50\n",
                  MaxSearchThreads, engine.syzygyProbeDepth, MaxMultiPv, engine.contemptMid, engine.contemptEnd);
    return buffer;
}

// The option's name and value as "setoption name NAME value VALUE" gives them:
// the name is every word up to "value", the value the rest of the line.
struct OptionRequest {
    std::string name;
    std::string value;
    bool hasValue = false;
};

bool parseOptionRequest(std::string_view line, OptionRequest& out) {
    Words words = splitWords(line);
    if (words.size() < 3 || words[0] != "setoption" || words[1] != "name") return false;
    int valueIndex = findWord(words, "value", 2);
    out.name = joinWords(words, 2, valueIndex < 0 ? int(words.size()) : valueIndex);
    if (valueIndex >= 0) {
        out.hasValue = true;
        // The value keeps its inner blanks (a directory path may have them).
        const char* start = words[valueIndex].data() + words[valueIndex].size();
        std::string_view rest(start, size_t(line.data() + line.size() - start));
        size_t first = rest.find_first_not_of(" \t");
        rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
        size_t last = rest.find_last_not_of(" \t\r\n");
        out.value = std::string(last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1));
    }
    return true;
}

int32_t clampTo(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Check options take exactly "true" or "false"; anything else changes nothing.
bool readCheckValue(const OptionRequest& option, bool& value) {
    if (option.value == "true") value = true;
    else if (option.value == "false") value = false;
    else return false;
    return true;
}

void applySpinOption(const OptionRequest& option) {
    int32_t value = settingToInt(option.value);
    if (option.name == "Threads") {
        changeThreadCount(engine, clampTo(value, 1, MaxSearchThreads));
    } else if (option.name == "Hash") {
        if (value < MinHashOptionMB) return;
        setHashSize(engine, value);
    } else if (option.name == "MultiPV") {
        engine.multiPv = clampTo(value, 1, MaxMultiPv);
    } else if (option.name == "SyzygyProbeDepth") {
        engine.syzygyProbeDepth = value;
    } else if (option.name == "ContemptMid") {
        engine.contemptMid = clampContempt(value);
    } else if (option.name == "ContemptEnd") {
        engine.contemptEnd = clampContempt(value);
    }
}

void applyCheckOption(const OptionRequest& option) {
    bool on = false;
    if (!readCheckValue(option, on)) return;
    if (option.name == "OwnBook") setBoolSetting(activeSettings, "BookEnabled", on);
    else if (option.name == "Debug Log") engine.debugLog = on;
    else if (option.name == "Ponder") engine.ponderEnabled = on;
    else if (option.name == "UCI_Chess960") chess960 = on;
}

}  // namespace

std::string uciHandshakeText() {
    return std::string("id name ") + engineName + "\nid author Quarrinel\n" + optionBlock() + "uciok\n";
}

void sendUciHandshake() {
    writeProtocolText(std::string("id name ") + engineName + "\n");
    writeProtocolText("id author Quarrinel\n");
    writeProtocolText(optionBlock());
    writeProtocolText("uciok\n");
    postThinking = 1;
}

void uciSetOption(std::string_view line) {
    OptionRequest option;
    if (!parseOptionRequest(line, option)) return;
    // Every option changes something that a search reads (the table, the
    // threads, the tablebases, the limits and switches): a search that still
    // runs, or was posted and not yet taken, is stopped first and reports.
    stopSearch(engine, StopAndReport);
    if (option.name == "Clear Hash") {
        clearHash(engine);
        return;
    }
    if (!option.hasValue) return;
    if (option.name == "SyzygyPath") {
        if (option.value.empty()) return;
        engine.syzygyPath = option.value;
        initTablebases(engine.syzygyPath);
        return;
    }
    applySpinOption(option);
    applyCheckOption(option);
}
