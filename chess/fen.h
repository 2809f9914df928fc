// FEN, X-FEN and Shredder-FEN reading (EPD lines too: reading stops at ';';
// fields may be parted by tabs) and FEN writing. A text that does not read
// leaves the target untouched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "chess/position.h"

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int FenBufferSize = 128;

// A refused text leaves out unchanged; when reason is given it receives why,
// on one line (cleared on success).
bool parseFen(Position& out, const char* text, size_t length, CastlingInfo& castling, std::string* reason = nullptr);
bool parseFen(Position& out, std::string_view text, CastlingInfo& castling, std::string* reason = nullptr);
// Writes the FEN and a terminating zero (FenBufferSize bytes suffice); returns its length.
int writeFen(char* buffer, const Position& pos);
std::string fenOf(const Position& pos);
