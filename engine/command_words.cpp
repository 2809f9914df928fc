// Splitting protocol lines into words and reading numbers from them.
#include "engine/command_words.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// strtoll and strtod need a terminated text; words are views into a line.
std::string terminated(std::string_view text) { return std::string(text); }

}  // namespace

// The words are views into the line, so the line must outlive them. For example, "  go  depth
// 5\r\n" gives "go", "depth" and "5", while an empty or all-blank line gives none.
Words splitWords(std::string_view line) {
    Words words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) i++;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) i++;
        // Only trailing blanks leave an empty span here, and it is not added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string_view firstWord(std::string_view line) {
    Words words = splitWords(line);
    return words.empty() ? std::string_view() : words[0];
}

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// For example, "setoption name Hash value 64\n" gives "name Hash value 64". Blanks inside the rest
// stay as they are.
std::string_view textAfterFirstWord(std::string_view line) {
    line = withoutLineEnd(line);
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) i++;
    while (i < line.size() && !isBlank(line[i])) i++;
    while (i < line.size() && isBlank(line[i])) i++;
    return line.substr(i);
}

int findWord(const Words& words, std::string_view word, int from) {
    // A negative start counts as 0, and a start past the end finds nothing.
    for (int i = from < 0 ? 0 : from; i < int(words.size()); i++)
        if (words[i] == word) return i;
    return -1;
}

bool hasWord(const Words& words, std::string_view word) { return findWord(words, word) >= 0; }

std::string joinWords(const Words& words, int first, int end) {
    std::string text;
    // The range is clamped to the words there are. For example, words 1 to 3 of "a b c d" give "b
    // c".
    for (int i = first < 0 ? 0 : first; i < end && i < int(words.size()); i++) {
        if (!text.empty()) text += ' ';
        text += words[i];
    }
    return text;
}

bool readInt64(std::string_view text, int64_t& value) {
    std::string s = terminated(text);
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // No digits at all answers false and leaves the value untouched. "12x" reads as 12.
    if (end == s.c_str()) return false;
    value = v;  // strtoll saturates on overflow
    return true;
}

bool readInt(std::string_view text, int32_t& value) {
    int64_t v = 0;
    if (!readInt64(text, v)) return false;
    // For example, "5000000000" reads as INT32_MAX.
    value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    return true;
}

bool readDouble(std::string_view text, double& value) {
    std::string s = terminated(text);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return false;
    value = v;
    return true;
}

namespace {

template <class T, class Read>
bool readAfter(const Words& words, std::string_view keyword, T& value, Read read) {
    int i = findWord(words, keyword);
    // A keyword that is the last word answers false. Only the first occurrence of the keyword is
    // tried.
    return i >= 0 && i + 1 < int(words.size()) && read(words[i + 1], value);
}

}  // namespace

bool readIntAfter(const Words& words, std::string_view keyword, int32_t& value) {
    return readAfter(words, keyword, value, [](std::string_view t, int32_t& v) { return readInt(t, v); });
}

bool readInt64After(const Words& words, std::string_view keyword, int64_t& value) {
    return readAfter(words, keyword, value, [](std::string_view t, int64_t& v) { return readInt64(t, v); });
}

bool readDoubleAfter(const Words& words, std::string_view keyword, double& value) {
    return readAfter(words, keyword, value, [](std::string_view t, double& v) { return readDouble(t, v); });
}

LineRead readProtocolLine(std::FILE* stream, std::string& line) {
    line.clear();
    bool readSomething = false, afterNul = false, tooLong = false;
    // readSomething separates an empty line (a lone LF) from the end of input.
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
        readSomething = true;
        if (c == '\n') break;
        // After a NUL, the bytes up to LF are read and dropped, so the next call starts at the
        // next line.
        if (c == '\0') afterNul = true;
        if (afterNul) continue;
        if (line.size() < MaxProtocolLineLength) line += char(c);
        else if (c != '\r') tooLong = true;
    }
    if (!readSomething) return LineRead::End;
    // CRs kept within the cap are stripped here.
    line.resize(withoutLineEnd(line).size());
    return tooLong ? LineRead::TooLong : LineRead::Line;
}

bool readWholeLine(std::FILE* stream, std::string& line) { return readProtocolLine(stream, line) != LineRead::End; }
