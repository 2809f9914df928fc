// Book probing with the game's repetition filter, and the random choice of a
// book move among the candidates that do not favour the opponent.
#include "book/book_probe.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/movegen.h"

JsfRandom bookRandom;

void warmUpBookRandom() {
    for (int i = 0; i < BookRandomWarmUpRounds; i++) bookRandom.next();
}

namespace {

// Runs after bookRandom is constructed: both are defined in this file.
const bool bookRandomWarmedUp = (warmUpBookRandom(), true);

// Compares only with keys of positions the game has actually had: slots from
// its start up to its last recorded move. Slots beyond that hold keys of some
// earlier game.
bool repeatsGamePosition(uint64_t key, int ply, int halfMoveClock) {
    const GameRecord& game = currentGame;
    int lowest = std::max({ply - halfMoveClock, 0, int(game.startPosition.ply)});
    int highest = std::min<int>(game.plyCount, 2 * GameRecordSlots) - 1;
    int k = ply - 2;
    while (k > highest) k -= 2;
    for (; k >= lowest; k -= 2)
        if (game.keyHistory[k] == key) return true;
    return false;
}

bool favoursSideToMove(const Position& pos, int16_t value) {
    return pos.sideToMove == White ? value >= 0 : value <= 0;
}

int drawIndex(JsfRandom& random, int count) { return int(uint32_t(random.next()) % uint32_t(count)); }

int stirStepsFromClock() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return int(ms.count() % 128);
}

}  // namespace

int probeBook(const OpeningBook& book, const Position& pos, Move moves[], int16_t values[], int capacity) {
    MoveList list;
    generateLegalMoves(pos, list, AllPromotions);
    int count = 0;
    for (int i = 0; i < list.count && count < capacity; i++) {
        Position next = pos;
        makeMove(next, list.moves[i]);
        uint64_t key = bookKeyOf(next);
        const BookEntry* entry = findBookEntry(book, key);
        if (!entry || repeatsGamePosition(key, next.ply, next.halfMoveClock)) continue;
        moves[count] = list.moves[i];
        values[count] = entry->value;
        count++;
    }
    return count;
}

Move chooseBookMoveFrom(const OpeningBook& book, JsfRandom& random, int stirSteps, Move& move, const Position& pos,
                        BookMoveLine& line, int* count) {
    Move moves[MaxMoves];
    int16_t values[MaxMoves];
    int found = probeBook(book, pos, moves, values, MaxMoves);
    int candidates = 0;
    for (int i = 0; i < found; i++) {
        if (!favoursSideToMove(pos, values[i])) continue;
        moves[candidates] = moves[i];
        values[candidates] = values[i];
        candidates++;
    }
    move = NullMove;
    if (candidates == 0) return NullMove;

    for (int i = 0; i < stirSteps; i++) random.next();
    // Weak moves (|value| below 2) get a second draw, and a neutral one drawn
    // again a third.
    int chosen = drawIndex(random, candidates);
    if (std::abs(values[chosen]) < 2) chosen = drawIndex(random, candidates);
    if (values[chosen] == 0) chosen = drawIndex(random, candidates);

    int value = values[chosen];
    line.bestMove = moves[chosen];
    line.score = value >= 0 ? value + 1 : value;
    if (count) *count = candidates;
    move = moves[chosen];
    return move;
}

Move chooseBookMove(Move& move, const Position& pos, BookMoveLine& line, int* count) {
    move = NullMove;
    if (!openingBook) return NullMove;
    return chooseBookMoveFrom(*openingBook, bookRandom, stirStepsFromClock(), move, pos, line, count);
}
