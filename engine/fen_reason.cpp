// Reading a FEN with the reason of a refusal, taken from the reader's own
// status message.
#include "engine/fen_reason.h"

#include <algorithm>

#include "chess/fen.h"
#include "common/run_mode.h"

bool readFenWithReason(Position& out, std::string_view text, CastlingInfo& castling, std::string& reason) {
    std::string message;
    bool read = false;
    {
        StatusMessageCapture capture(message);
        read = parseFen(out, text, castling);
    }
    if (read) return true;
    reason = message.empty() ? "Not a valid Position" : message;
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return false;
}
