// Protocol lines as words. A command is recognised by its first word only, and
// its parameters by whole words, so that a file path or a name that happens to
// contain a keyword never triggers anything.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using Words = std::vector<std::string_view>;

// Words separated by blanks, tabs and line ends.
Words splitWords(std::string_view line);
std::string_view firstWord(std::string_view line);
// The line without its trailing line end (CR and LF).
std::string_view withoutLineEnd(std::string_view line);
// The text after the first word and the blanks that follow it, line end removed.
std::string_view textAfterFirstWord(std::string_view line);

// Index of the word at or after `from`, or -1.
int findWord(const Words& words, std::string_view word, int from = 0);
bool hasWord(const Words& words, std::string_view word);
// Words from `first` up to the end, joined by single blanks.
std::string joinWords(const Words& words, int first, int end);

// A number at the start of the text, as the C library's scanf reads it with
// %d or %f: leading digits are enough, the rest is ignored. False when there is
// no number at all. Integers outside int32 saturate.
bool readInt(std::string_view text, int32_t& value);
bool readInt64(std::string_view text, int64_t& value);
bool readDouble(std::string_view text, double& value);
// The number in the word after the keyword (for example "wtime 1000").
bool readIntAfter(const Words& words, std::string_view keyword, int32_t& value);
bool readInt64After(const Words& words, std::string_view keyword, int64_t& value);
bool readDoubleAfter(const Words& words, std::string_view keyword, double& value);

// Longer lines are read to their end and then dropped whole: a line cut short
// could read as another command (a move list without its last moves).
constexpr size_t MaxProtocolLineLength = size_t(1) << 20;

enum class LineRead { End, Line, TooLong };

// Reads one line from the stream, without its line end (LF, CR LF). The text
// ends at a NUL byte: what follows it up to the line end is dropped, as a C
// string reads it, and the next line is still a line of its own. A line
// longer than MaxProtocolLineLength answers TooLong and keeps only its start,
// for the report. End at the end of input (a last line without line end
// still counts).
LineRead readProtocolLine(std::FILE* stream, std::string& line);
// The same without the length report: false only at the end of input.
bool readWholeLine(std::FILE* stream, std::string& line);
