// FEN positions read line by line, for the developer tool's and the test
// drivers' commands that answer one line per position on standard input.
#pragma once

#include <cstdio>
#include <string>

#include "chess/fen.h"
#include "chess/text_lines.h"

// Calls onPosition(pos, line) for every non-empty line of `in`, each read as a
// lone FEN with its own castling record. Stops at the first line that does
// not read, says so on standard error and answers false.
template <class OnPosition>
bool forEachFenLine(std::FILE* in, OnPosition onPosition) {
    std::string line;
    TextReadPlace place;
    while (readTextLine(in, place, line)) {
        if (line.empty()) continue;
        CastlingInfo castling{};
        Position pos{};
        if (!parseFen(pos, line, castling)) {
            std::fprintf(stderr, "invalid FEN: %s\n", line.c_str());
            return false;
        }
        onPosition(pos, line);
    }
    return true;
}
