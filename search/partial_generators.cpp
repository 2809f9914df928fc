// Stage generators built from the chess core's piece-wise adders.
#include <initializer_list>
#include "search/partial_generators.h"

namespace {

// Shifts every pawn of Us one row forward and keeps only empty squares on the last row. The offset
// passed is the negated push, so each target square maps back to the pawn that moves.
template <Color Us>
void addPromotionPushes(const Position& pos, MoveList& list) {
    Bitboard pawns = pos.colors[Us] & pos.pieces[Pawn];
    addPawnMoves(shiftForward<Us>(pawns) & ~pos.occupied & lastRow<Us>(), list, -pushOffset<Us>());
}

}  // namespace

template <Color Us>
void generateCaptures(const Position& pos, MoveList& list, Bitboard fromMask, Bitboard targets) {
    // fromMask limits which pieces may move. Pawn captures get an all-squares last mask here,
    // where generateCheckerCaptures narrows it to the checker's square.
    Bitboard own = pos.colors[Us] & fromMask;
    addPawnCaptures<Us>(pos, list, own & pos.pieces[Pawn], targets, ~Bitboard(0));
    addPieceMoves(pos, list, own, targets);
}

template <Color Us>
void generateQuiets(const Position& pos, MoveList& list, Bitboard fromMask, Bitboard targets) {
    Bitboard own = pos.colors[Us] & fromMask;
    Bitboard empty = ~pos.occupied;
    // A double push needs both squares empty: a single push must land on the third row and then
    // step onto an empty square. For White, e2 reaches e4 only when e3 and e4 are both empty.
    Bitboard single = shiftForward<Us>(own & pos.pieces[Pawn]) & empty;
    Bitboard dbl = shiftForward<Us>(single & thirdRow<Us>()) & empty;
    // Single pushes onto the last row are left out, so promotions never come from this function.
    // targets filters single and double destinations alike.
    addPawnMoves(single & targets & ~lastRow<Us>(), list, -pushOffset<Us>());
    addPawnMoves(dbl & targets, list, -2 * pushOffset<Us>());
    addPieceMoves(pos, list, own, targets);
}

template <Color Us>
void generateCheckerCaptures(const Position& pos, MoveList& list) {
    constexpr Color Them = ~Us;
    // With no checker or with two checkers it adds nothing, so lowestSquare below always sees
    // exactly one bit.
    if (!pos.checkers || moreThanOne(pos.checkers)) return;
    int checker = lowestSquare(pos.checkers);
    Bitboard checkerBit = squareBit(checker);
    // Pieces in blockers[Us] are left out of every capture of the checker.
    Bitboard free = pos.colors[Us] & ~pos.blockers[Us];
    addPawnCaptures<Us>(pos, list, free & pos.pieces[Pawn], checkerBit, checkerBit);
    // The king is masked out here because its captures need the defence test further down. Pawns
    // were handled above.
    Bitboard capturers = attackersBy<Us>(pos, checker, ~Bitboard(0)) & free & ~pos.pieces[Pawn] & ~pos.pieces[King];
    for (PieceType type : {Knight, Bishop, Rook, Queen})
        for (Bitboard b = capturers & pos.pieces[type]; b;) list.add(popLowest(b), checker);

    // The king takes a neighbour only when nothing defends it, sliders seeing through the king.
    int k = pos.kingSquare[Us];
    Bitboard withoutKing = ~squareBit(k);
    for (Bitboard t = kingAttacks[k] & pos.colors[Them]; t;) {
        int s = popLowest(t);
        if (!attackersBy<Them>(pos, s, withoutKing)) list.add(k, s);
    }
}

// Picks the colour template at run time from the side to move.
void generatePromotionPushes(const Position& pos, MoveList& list) {
    pos.sideToMove == White ? addPromotionPushes<White>(pos, list) : addPromotionPushes<Black>(pos, list);
}

// Instantiates the three templates for both colours, because their bodies live only in this file
// while the header's wrappers call them.
#define VELKIN_INSTANTIATE_PARTIAL_GENERATORS(C)                                    \
    template void generateCaptures<C>(const Position&, MoveList&, Bitboard, Bitboard); \
    template void generateQuiets<C>(const Position&, MoveList&, Bitboard, Bitboard);   \
    template void generateCheckerCaptures<C>(const Position&, MoveList&);
VELKIN_INSTANTIATE_PARTIAL_GENERATORS(White)
VELKIN_INSTANTIATE_PARTIAL_GENERATORS(Black)
