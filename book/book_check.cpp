// The book check: a walk over every book line with a shallow search at each
// book position, the en-passant key repair in a private copy of the book, and
// the repaired copy written out.
#include "book/book_check.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "book/book_check_search.h"
#include "book/book_file.h"
#include "book/book_probe.h"
#include "book/opening_book.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "common/run_mode.h"

namespace {

struct BookCheck {
    std::unique_ptr<OpeningBook> repaired = std::make_unique<OpeningBook>();
    // Every position already checked. Lines that transpose into one of them
    // are not followed again: its search, its repairs and everything below it
    // are done, and the walk stays linear in the number of book positions.
    // It also stops lines that cycle back into their own path.
    std::unordered_set<uint64_t> checked;
    std::vector<Move> line;
    std::vector<std::vector<Move>> suspiciousLines;
};

// Whether a pawn of the side to move can legally take on the en-passant square.
bool enPassantUsable(const Position& pos) {
    MoveList list;
    generateLegalMoves(pos, list, QueenOnly);
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i];
        if (moveTo(m) == pos.enPassant && pieceTypeOf(pos.board[moveFrom(m)]) == Pawn) return true;
    }
    return false;
}

void moveToPlainKey(OpeningBook& book, const Position& reached, int16_t value) {
    uint64_t key = bookKeyOf(reached);
    removeBookKey(book, key, true);
    addBookEntry(book, key ^ zobrist.enPassantKeys[reached.enPassant], value, uint8_t(reached.sideToMove ^ 1), true);
}

void checkBookPosition(BookCheck& check, const Position& pos) {
    check.checked.insert(bookKeyOf(pos));
    int score = bookCheckSearchScore(pos);
    if (score != NoScore && score > SuspiciousBookScore) check.suspiciousLines.push_back(check.line);

    Move moves[MaxMoves];
    int16_t values[MaxMoves];
    int count = probeBook(*openingBook, pos, moves, values, MaxMoves);
    for (int i = 0; i < count; i++) {
        Position next = pos;
        makeMove(next, moves[i]);
        if (next.enPassant < 64 && !enPassantUsable(next)) moveToPlainKey(*check.repaired, next, values[i]);
        if (check.checked.count(bookKeyOf(next)) || int(check.line.size()) >= BookCheckLineLimit) continue;
        check.line.push_back(moves[i]);
        checkBookPosition(check, next);
        check.line.pop_back();
    }
}

// The interface shows the outcome in its analysis window or side panel once it
// exists; until then it is the status message.
void showBookCheckResult(int suspicious) {
    if (suspicious == 0) postStatusMessage("Book Check Success!");
    else postStatusMessage("Found possible bad book moves : " + std::to_string(suspicious));
}

}  // namespace

BookCheckSummary checkBook(const Position& position) {
    if (!openingBook) createOpeningBook();
    BookCheck check;
    beginBookCheckSearches(position);
    copyOpeningBook(*openingBook, *check.repaired);
    checkBookPosition(check, position);
    endBookCheckSearches();
    BookCheckSummary summary;
    summary.suspicious = int(check.suspiciousLines.size());
    summary.positionsChecked = int(check.checked.size());
    summary.suspiciousLines = std::move(check.suspiciousLines);
    // A failed save leaves its own message standing.
    if (saveBook(*check.repaired, BookCheckOutputFile, 0, 0.0f, 0.0f)) showBookCheckResult(summary.suspicious);
    return summary;
}
