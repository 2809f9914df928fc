// Labels of scored position lines. The check and the value come from one
// reading of the line, so that what passes the check is what is stored.
#include "training/epd_labels.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "chess/pgn.h"
#include "common/decimal_text.h"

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

// The text of an operand: up to the ';' that ends its operation or the line's
// end, without the blanks before it.
std::string operandText(std::string_view line, size_t start) {
    size_t end = std::min(line.find(';', start), line.size());
    while (end > start && isBlank(line[end - 1])) end--;
    return std::string(line.substr(start, end - start));
}

// A label written bare after the position's fields ("... 0 1 0.55", also in
// brackets, "[0.55]") starts as a number or a result text does; an operation
// starts with its opcode, a letter.
bool startsBareLabel(char c) { return (c >= '0' && c <= '9') || c == '[' || c == '-' || c == '+' || c == '.'; }

std::optional<float> resultTextValue(std::string_view text) {
    if (text == "1-0") return 1.0f;
    if (text == "0-1") return 0.0f;
    if (text == "1/2-1/2") return 0.5f;
    return std::nullopt;
}

// The operand of the line's c9 operation; a "c9" inside another operation's
// quoted text ("id \"c9 1-0\"") is none.
std::optional<std::string> c9Operand(std::string_view line, size_t operations) {
    bool quoted = false;
    for (size_t at = operations; at + 1 < line.size(); at++) {
        if (line[at] == '"') quoted = !quoted;
        if (quoted || line.compare(at, 2, "c9") != 0 || !opensC9(line, at, operations)) continue;
        return operandText(line, skipBlanks(line, at + 2));
    }
    return std::nullopt;
}

// The label as written (quotes and brackets included); none when the line has
// no label. A c9 operation gives it; else what stands in the result's place,
// after the four fields and the clocks or in the clock's place. A result
// word there is read as a word, whatever follows it (a comment, the clocks:
// "... 0-1 0 1"); a number is read with all up to the operation's end.
std::optional<std::string> labelText(std::string_view line) {
    size_t operations = operationsStart(line);
    if (std::optional<std::string> c9 = c9Operand(line, operations)) return c9;
    if (operations < line.size() && line[operations] == '"') {
        size_t close = line.find('"', operations + 1);
        return std::string(line.substr(operations, close == std::string_view::npos ? close : close - operations + 1));
    }
    if (operations < line.size() && startsBareLabel(line[operations])) {
        std::string_view word = line.substr(operations, skipField(line, operations) - operations);
        if (resultTextValue(word)) return std::string(word);
        return operandText(line, operations);
    }
    return std::nullopt;
}

// The line without the quoted text of its operations, which may hold any
// words ("id \"after 1-0\"").
std::string withoutQuotedText(std::string_view line) {
    std::string out;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (!quoted) out += c;
    }
    return out;
}

bool isExpectedScore(double value) { return value >= 0.0 && value <= 1.0; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number is a label only when it starts with a digit, as the scoring writes
// it ("-0.5" is out of range, not the draw it contains); quotes are the usual
// form, but a bare number or result text, after c9 or after the position's
// fields, is read the same, and so is one in brackets. A quote or bracket that
// does not close leaves the label unfinished.
EpdLabel readLabelText(const std::string& label) {
    EpdLabel read;
    parseGameResult(label.c_str(), nullptr, &read.code);
    std::string_view inner = label;
    bool quoted = !inner.empty() && inner.front() == '"';
    bool bracketed = !inner.empty() && inner.front() == '[';
    if (quoted || bracketed) {
        if (inner.size() < 2 || inner.back() != (quoted ? '"' : ']')) return {LabelFault::NotANumber};
        inner = inner.substr(1, inner.size() - 2);
    }
    if (std::optional<float> result = resultTextValue(inner)) {
        read.value = *result;
        return read;
    }
    std::optional<double> number = wholeDecimalNumber(inner);
    if (!number) return {LabelFault::NotANumber};
    if (!isExpectedScore(*number)) return {LabelFault::OutOfRange};
    if (!isDigit(inner.front())) return {LabelFault::NotANumber};
    read.value = float(*number);
    return read;
}

}  // namespace

EpdLabel readEpdLabel(const char* line, LabelNeed need) {
    std::string_view text = line ? line : "";
    if (std::optional<std::string> label = labelText(text)) return readLabelText(*label);
    // Result texts written elsewhere in the line ("...; 1-0") are labels too,
    // but not those in another operation's quoted text.
    EpdLabel read;
    if (parseGameResult(withoutQuotedText(text).c_str(), &read.value, &read.code)) {
        if (!isExpectedScore(read.value)) return {LabelFault::OutOfRange};
        return read;
    }
    if (need == LabelNeed::Required) return {LabelFault::Missing};
    return read;
}

LabelFault labelFault(const char* line, LabelNeed need) { return readEpdLabel(line, need).fault; }
