// Labels of scored position lines. The value is read by the one result reader
// that every loader uses, so that what passes the check is what is stored.
#include "training/epd_labels.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "chess/pgn.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t skipBlanks(std::string_view line, size_t i) {
    while (i < line.size() && isBlank(line[i])) i++;
    return i;
}

size_t skipField(std::string_view line, size_t i) {
    while (i < line.size() && !isBlank(line[i]) && line[i] != ';') i++;
    return i;
}

bool isNumberField(std::string_view field) {
    return !field.empty() && field.find_first_not_of("0123456789") == std::string_view::npos;
}

// After the board, side, castling and en-passant fields and the clock fields
// when they are there.
size_t operationsStart(std::string_view line) {
    size_t i = 0;
    for (int field = 0; field < 4; field++) i = skipField(line, skipBlanks(line, i));
    for (int clock = 0; clock < 2; clock++) {
        size_t start = skipBlanks(line, i), end = skipField(line, start);
        if (!isNumberField(line.substr(start, end - start))) break;
        i = end;
    }
    return skipBlanks(line, i);
}

bool opensC9(std::string_view line, size_t at, size_t operations) {
    bool starts = at == operations || isBlank(line[at - 1]) || line[at - 1] == ';';
    size_t after = at + 2;
    return starts && (after == line.size() || isBlank(line[after]) || line[after] == '"' || line[after] == ';');
}

// The label as written (quotes included); none when the line has no label.
std::optional<std::string> labelText(std::string_view line) {
    size_t operations = operationsStart(line);
    if (operations < line.size() && line[operations] == '"') {
        size_t close = line.find('"', operations + 1);
        return std::string(line.substr(operations, close == std::string_view::npos ? close : close - operations + 1));
    }
    for (size_t at = line.find("c9", operations); at != std::string_view::npos; at = line.find("c9", at + 1)) {
        if (!opensC9(line, at, operations)) continue;
        size_t start = skipBlanks(line, at + 2);
        size_t end = std::min(line.find(';', start), line.size());
        while (end > start && isBlank(line[end - 1])) end--;
        return std::string(line.substr(start, end - start));
    }
    return std::nullopt;
}

bool isExpectedScore(double value) { return value >= 0.0 && value <= 1.0; }

// The label without its quotes, when the whole of it is a number.
std::optional<double> wholeNumber(const std::string& label) {
    std::string inner = label;
    if (!inner.empty() && inner.front() == '"') inner.erase(0, 1);
    if (!inner.empty() && inner.back() == '"') inner.pop_back();
    const char* start = inner.c_str();
    char* end = nullptr;
    double number = std::strtod(start, &end);
    if (end == start || *end != 0) return std::nullopt;
    return number;
}

// A number is checked as a number: the result reader would take "-0.5" for
// the draw it contains. A number that reader does not take as written (no
// quotes, no leading digit) is not a label the program can use.
LabelFault faultOfLabel(const std::string& label) {
    float read = 0.5f;
    bool isRead = parseGameResult(label.c_str(), &read, nullptr);
    if (std::optional<double> number = wholeNumber(label)) {
        if (!isExpectedScore(*number)) return LabelFault::OutOfRange;
        return isRead && read == float(*number) ? LabelFault::None : LabelFault::NotANumber;
    }
    if (!isRead) return LabelFault::NotANumber;
    return isExpectedScore(read) ? LabelFault::None : LabelFault::OutOfRange;
}

}  // namespace

LabelFault labelFault(const char* line, LabelNeed need) {
    std::string_view text = line ? line : "";
    if (std::optional<std::string> label = labelText(text)) return faultOfLabel(*label);
    // Result texts written elsewhere in the line ("... 1-0") are labels too.
    float value = 0.5f;
    if (parseGameResult(line, &value, nullptr)) return isExpectedScore(value) ? LabelFault::None : LabelFault::OutOfRange;
    return need == LabelNeed::Required ? LabelFault::Missing : LabelFault::None;
}
