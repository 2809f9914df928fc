// The game reader's look-ahead: pieces held in order with a running minimum
// of their brace balance, kept as the pieces come and go.
#include "chess/pgn_look_ahead.h"

#include <utility>

// Reads the piece once for its running brace balance and lowest point, then drops from the back of
// lows each entry at or above the new low. A later piece that is as low or lower is in every run
// of pieces those entries are in, so they can never be the lowest again. For example, lows (0, -1)
// and (1, 2) with a new low of 1 become (0, -1) and (2, 1).
void holdPiece(PgnLookAhead& ahead, std::string piece) {
    int64_t start = ahead.balance, balance = start, low = start;
    for (char c : piece) {
        balance += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (balance < low) low = balance;
    }
    // Serials stay consecutive as pieces leave the front, so the new piece's serial is the first
    // one held plus the count held.
    uint64_t serial = ahead.firstSerial + ahead.pieces.size();
    while (!ahead.lows.empty() && ahead.lows.back().low >= low) ahead.lows.pop_back();
    ahead.lows.push_back({serial, low});
    ahead.bytes += piece.size();
    ahead.balance = balance;
    ahead.pieces.push_back({std::move(piece), start, low});
}

bool takeHeldPiece(PgnLookAhead& ahead, std::string& piece) {
    if (ahead.pieces.empty()) return false;
    piece = std::move(ahead.pieces.front().text);
    ahead.pieces.pop_front();
    // The front low belongs to the leaving piece only when their serials match. Otherwise that low
    // was already dropped as dominated.
    if (!ahead.lows.empty() && ahead.lows.front().serial == ahead.firstSerial) ahead.lows.pop_front();
    ahead.firstSerial++;
    ahead.bytes -= piece.size();
    return true;
}

bool commentClosesInHeld(const PgnLookAhead& ahead, int depth) {
    if (ahead.pieces.empty()) return depth <= 0;
    // Lows are balances counted from where reading began. Subtracting the first piece's start
    // makes the lowest relative to the reader. For example, start 3, lowest 1 and depth 2 give -2
    // <= -2, so the comment closes.
    return ahead.lows.front().low - ahead.pieces.front().start <= -int64_t(depth);
}
