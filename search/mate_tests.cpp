// Mate tests on the bitboards: the move is applied to a scratch copy, the
// defender's evasions are ruled out with the move generator's mate test.
#include "search/mate_tests.h"

#include <cstdlib>

#include "chess/movegen.h"
#include "chess/zobrist.h"

namespace {

// Pieces that stand alone between the king of `defender` and a slider of the other colour.
Bitboard kingBlockers(const Position& p, Color defender) {
    // Snipers are the enemy rooks, bishops and queens on the king's lines, whatever stands in the
    // way; one of them makes a blocker only when exactly one occupied square lies between it and
    // the king, and that piece may be of either colour.
    int k = p.kingSquare[defender];
    Bitboard attackers = p.colors[~defender];
    Bitboard snipers = (rookRays[k] & attackers & (p.pieces[Rook] | p.pieces[Queen])) |
                       (bishopRays[k] & attackers & (p.pieces[Bishop] | p.pieces[Queen]));
    Bitboard blockers = 0;
    while (snipers) {
        Bitboard between = betweenSquares[k][popLowest(snipers)] & p.occupied;
        if (between && !moreThanOne(between)) blockers |= between;
    }
    return blockers;
}

void moveBits(Bitboard& b, Bitboard fromBit, Bitboard toBit) { b = (b & ~fromBit) | toBit; }

// Plays the move on the bitboards (and en-passant square) of the copy only.
template <Color Us>
void applyToBitboards(Position& p, Move move) {
    constexpr Color Them = ~Us;
    int from = moveFrom(move), to = moveTo(move);
    Bitboard fromBit = squareBit(from), toBit = squareBit(to);
    PieceType type = pieceTypeOf(p.board[from]);
    PieceCode victim = p.board[to];

    // Castling is recognised by the king landing on a rook of its own colour; a rook on a higher
    // square means the king goes to file 6 and the rook to file 5, otherwise to files 2 and 3.
    if (type == King && victim == makePieceCode(Us, Rook)) {
        // Castling is written as the king onto its own rook.
        int row = rowOf(from);
        Bitboard kingTo = squareBit(makeSquare(to > from ? 6 : 2, row));
        Bitboard rookTo = squareBit(makeSquare(to > from ? 5 : 3, row));
        p.pieces[King] = (p.pieces[King] & ~fromBit) | kingTo;
        p.pieces[Rook] = (p.pieces[Rook] & ~toBit) | rookTo;
        // Both origin squares are cleared before the targets are set, so a target that equals a
        // vacated square stays occupied.
        p.colors[Us] = (p.colors[Us] & ~fromBit & ~toBit) | kingTo | rookTo;
        p.enPassant = NoSquare;
    } else {
        if (victim != EmptySquare) {
            p.pieces[pieceTypeOf(victim)] &= ~toBit;
            p.colors[Them] &= ~toBit;
        }
        // The pawn taken en passant stands one row off the target square, which is empty, so the
        // victim test above removed nothing.
        if (type == Pawn && to == p.enPassant) {
            Bitboard captured = squareBit(Us == White ? to + 8 : to - 8);
            p.pieces[Pawn] &= ~captured;
            p.colors[Them] &= ~captured;
        }
        moveBits(p.pieces[type], fromBit, toBit);
        moveBits(p.colors[Us], fromBit, toBit);
        // The pawn is moved first and then swapped for the promoted piece on the same square.
        if (type == Pawn && (toBit & promotionRows)) {
            p.pieces[Pawn] &= ~toBit;
            p.pieces[promotionPieceType[movePromotion(move)]] |= toBit;
        }
        // A double push leaves the midway square as the en-passant square, for example from 52 to
        // 36 gives 44, so the defender may take the checking pawn en passant.
        p.enPassant = uint8_t(type == Pawn && std::abs(to - from) == 16 ? (from + to) / 2 : NoSquare);
    }
    // Only the bitboards and the en-passant square of the copy are brought up to date; its board
    // array and hash still show the position before the move.
    p.occupied = p.colors[White] | p.colors[Black];
}

template <Color Us>
bool findMatingCheckOf(const Position& pos, Move& out, const CheckSquares& cs) {
    MoveList list;
    list.clear(QueenOnly);
    generateChecks<Us>(pos, list, ~pos.colors[Us], cs, true);
    for (int i = 0; i < list.count; i++) {
        Move move = list.moves[i];
        // King moves are never tried as mating checks here.
        if (pieceTypeOf(pos.board[moveFrom(move)]) == King) continue;
        // A pinned piece leaving its line (or an en-passant capture that bares the king) is no move at all.
        if (leavesKingInCheck<Us>(pos, move)) continue;
        if (givesMate<Us>(move, pos, computeMoveCheckers(pos, move, cs))) {
            out = move;
            return true;
        }
    }
    out = NullMove;
    return false;
}

template <Color Us>
bool isMatingMoveToMove(const Position& pos, Move move) {
    // The legality test runs first, so any move word can be passed without harm to the mate test.
    if (!isMoveLegal<Us>(pos, move, true, KindAny)) return false;
    CheckSquares cs = computeCheckSquares(pos, Us);
    return givesMate<Us>(move, pos, computeMoveCheckers(pos, move, cs));
}

}  // namespace

template <Color Us>
bool givesMate(Move move, const Position& pos, Bitboard checkers) {
    // A move that gives no check never mates, even when the defender has no move left.
    if (!checkers) return false;
    Position scratch = pos;
    applyToBitboards<Us>(scratch, move);
    // The blockers are computed on the copy after the move, so pins created or released by the
    // move are counted.
    return hasNoEvasion<~Us>(scratch, checkers, kingBlockers(scratch, ~Us));
}
template bool givesMate<White>(Move, const Position&, Bitboard);
template bool givesMate<Black>(Move, const Position&, Bitboard);

bool findMatingCheck(const Position& pos, Move& out, const CheckSquares& checkSquares) {
    return pos.sideToMove == White ? findMatingCheckOf<White>(pos, out, checkSquares)
                                   : findMatingCheckOf<Black>(pos, out, checkSquares);
}

bool findMateInOne(Position& pos, Color side, Move& out) {
    if (pos.sideToMove == side) return findMatingCheck(pos, out, computeCheckSquares(pos, side));
    // The pass is made in place: the side key is toggled, the ply counted, and an en-passant right
    // is dropped together with its hash key.
    int savedEnPassant = pos.enPassant;
    pos.hash ^= zobrist.sideKey;
    pos.ply++;
    pos.sideToMove ^= 1;
    if (savedEnPassant < NoSquare) {
        pos.hash ^= zobrist.enPassantKeys[savedEnPassant];
        pos.enPassant = NoSquare;
    }
    bool found = findMatingCheck(pos, out, computeCheckSquares(pos, side));
    undoNullMove(pos, savedEnPassant);
    return found;
}

void undoNullMove(Position& pos, int savedEnPassant) {
    pos.hash ^= zobrist.sideKey;
    pos.ply--;
    pos.sideToMove ^= 1;
    pos.enPassant = uint8_t(savedEnPassant);
    // The en-passant key is put back only when a square was saved, as the null move removed it
    // only then.
    if (savedEnPassant < NoSquare) pos.hash ^= zobrist.enPassantKeys[savedEnPassant];
}

bool isMatingMove(Color mover, const Position& pos, Move move) {
    if (pos.sideToMove != mover) {
        // The other side passes: no en-passant right survives, and the mover's own checkers are recomputed.
        Position passed = pos;
        passed.sideToMove = uint8_t(mover);
        passed.enPassant = NoSquare;
        passed.checkers = checkersOf(passed);
        return mover == White ? isMatingMoveToMove<White>(passed, move) : isMatingMoveToMove<Black>(passed, move);
    }
    return mover == White ? isMatingMoveToMove<White>(pos, move) : isMatingMoveToMove<Black>(pos, move);
}
