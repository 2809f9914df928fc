// A FEN text from an interface, read with the reason of its refusal: the
// protocols must tell the interface why a position was not taken.
#pragma once

#include <string>
#include <string_view>

#include "chess/position.h"

// parseFen with the same result; on a refusal, reason holds the message that
// the graphical mode shows for it, on one line.
bool readFenWithReason(Position& out, std::string_view text, CastlingInfo& castling, std::string& reason);
