// The one reader of text lines, shared by every reader of text files: games,
// position lists, FEN lists, text weights, settings files and line counts; a
// text held in memory (a paste) is read by the same rules.
// A line ends at LF, at CR LF or at a lone CR, so files written on any system
// read the same; a UTF-8 byte-order mark at the start of a line is passed over
// (files saved with one and joined end to end carry it before later lines);
// a NUL byte reads as a blank, so that it neither ends its line's text early
// nor makes the rest of the line pass for the next one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Where a reader stands in its file: only at the start of a line can a
// byte-order mark stand. A reader that starts within a line, after bytes
// read elsewhere, starts with atLineStart false.
struct TextReadPlace {
    bool atLineStart = true;
    // The bytes of a mark that broke off are text, still to be read.
    unsigned char held[2] = {};
    unsigned char heldCount = 0, heldRead = 0;
};

// Reads the next piece of a line: at most size - 1 bytes, up to and with its
// line end, which is stored as '\n' whatever it was in the file. A piece that
// does not end with '\n' is the start of a longer line, or the file's last
// line. The piece is zero-terminated; the result is its length (0 at the end
// of the file).
size_t readLinePiece(std::FILE* file, TextReadPlace& place, char* piece, size_t size);

// A text in memory read as a file is, from `at` on.
struct TextInMemory {
    std::string_view bytes;
    size_t at = 0;
};
size_t readLinePiece(TextInMemory& text, TextReadPlace& place, char* piece, size_t size);

// Drops the rest of the line a piece was cut from, its line end included.
void skipRestOfLine(std::FILE* file, TextReadPlace& place);

// Reads a whole line, however long, without its line end. False at the end of
// the file, when no line is left.
bool readTextLine(std::FILE* file, TextReadPlace& place, std::string& line);
