// The UCI handshake with its option list, and "setoption".
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chess/make_move.h"
#include "engine/command_words.h"
#include "search/engine_state.h"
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
// The contempt options' advertised range, inside what the settings files hold.
constexpr int MaxContemptOption = 50;
static_assert(MaxContemptOption <= MaxContempt);

std::string optionBlock() {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "option name Hash type spin default 64 min %d max %d\n"
                  "option name Clear Hash type button\n"
                  "option name Ponder type check\n"
                  "option name OwnBook type check default true\n"
                  "option name Debug Log type check default false\n"
                  "option name UCI_Chess960 type check default false\n"
                  "option name Threads type spin default 1 min 1 max %d\n"
                  "option name SyzygyPath type string\n"
                  "option name SyzygyProbeDepth type spin default %d min 1 max 16\n"
                  "option name MultiPV type spin default 1 min 1 max %d\n"
                  "option name ContemptMid type spin default %d min %d max %d\n"
                  "option name ContemptEnd type spin default %d min %d max %d\n",
                  MinHashOptionMB, MaxHashMB, MaxSearchThreads, engine.syzygyProbeDepth, MaxMultiPv,
                  engine.contemptMid, -MaxContemptOption, MaxContemptOption, engine.contemptEnd,
                  -MaxContemptOption, MaxContemptOption);
    return buffer;
}

// The names of the options advertised above, as the handlers compare them.
constexpr std::string_view OptionNames[] = {
    "Hash", "Clear Hash", "Ponder", "OwnBook", "Debug Log", "UCI_Chess960",
    "Threads", "SyzygyPath", "SyzygyProbeDepth", "MultiPV", "ContemptMid", "ContemptEnd"};

bool sameLetters(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Option names are not case sensitive in UCI: a name given in any case becomes
// the advertised spelling. An unknown name stays as it was given.
std::string advertisedName(const std::string& name) {
    for (std::string_view known : OptionNames)
        if (sameLetters(name, known)) return std::string(known);
    return name;
}

// The option's name and value as "setoption name NAME value VALUE" gives them:
// the name is every word up to "value", the value the rest of the line.
struct OptionRequest {
    std::string name;
    std::string value;
};

bool parseOptionRequest(std::string_view line, OptionRequest& out) {
    Words words = splitWords(line);
    if (words.size() < 3 || words[0] != "setoption" || words[1] != "name") return false;
    int valueIndex = findWord(words, "value", 2);
    out.name = advertisedName(joinWords(words, 2, valueIndex < 0 ? int(words.size()) : valueIndex));
    if (valueIndex >= 0) {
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

bool isSpinOption(const std::string& name) {
    static constexpr std::string_view names[] = {"Threads", "Hash", "MultiPV", "SyzygyProbeDepth", "ContemptMid",
                                                 "ContemptEnd"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// A spin value is a whole number and nothing else: read leniently, "1e12"
// would be 1 and "abc" 0. Numbers beyond 64 bits saturate.
bool readSpinValue(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    long long read = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return false;
    value = read;
    return true;
}

void refuseOptionValue(const OptionRequest& option, const std::string& why) {
    writeProtocolText("info string Option " + option.name + ": value \"" + option.value + "\" " + why +
                      "; nothing changed\n");
}

// A value outside the advertised range is refused with the range, as the
// interface that sent it can then tell the user; nothing changes.
bool withinOptionRange(const OptionRequest& option, int64_t number, int64_t low, int64_t high) {
    if (number >= low && number <= high) return true;
    refuseOptionValue(option, "is outside " + std::to_string(low) + " to " + std::to_string(high));
    return false;
}

void applySpinOption(const OptionRequest& option) {
    if (!isSpinOption(option.name)) return;
    int64_t number = 0;
    if (!readSpinValue(option.value, number)) {
        refuseOptionValue(option, "is not a whole number");
        return;
    }
    int32_t value = int32_t(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
    if (option.name == "Threads") {
        changeThreadCount(engine, clampTo(value, 1, MaxSearchThreads));
    } else if (option.name == "Hash") {
        if (withinOptionRange(option, number, MinHashOptionMB, MaxHashMB)) setHashSize(engine, value);
    } else if (option.name == "MultiPV") {
        engine.multiPv = clampTo(value, 1, MaxMultiPv);
    } else if (option.name == "SyzygyProbeDepth") {
        engine.syzygyProbeDepth = value;
    } else if (option.name == "ContemptMid") {
        if (withinOptionRange(option, number, -MaxContemptOption, MaxContemptOption)) engine.contemptMid = value;
    } else if (option.name == "ContemptEnd") {
        if (withinOptionRange(option, number, -MaxContemptOption, MaxContemptOption)) engine.contemptEnd = value;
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
    if (option.name == "SyzygyPath") {
        if (option.value.empty()) return;
        engine.syzygyPath = option.value;
        initTablebases(engine.syzygyPath);
        return;
    }
    applySpinOption(option);
    applyCheckOption(option);
}
