// Move generators. Moves are added lowest square first (pieces, then targets),
// which fixes the order that the search and the notation code rely on.
#include "chess/movegen.h"

namespace {

// Squares 0, 8, ..., 56 make up file a; FileH is the same column shifted to file 7.
constexpr Bitboard FileA = 0x0101010101010101ULL;
constexpr Bitboard FileH = FileA << 7;

// Capture steps seen from the target: the pawn that reaches `to` toward file a
// stands on to + towardA, toward file h on to + towardH.
template <Color Us>
constexpr int towardAOffset() {
    // White's back row is row 7, so White pawns move to lower squares. A white pawn capturing d3
    // (43) from e2 (52) stands on 43 + 9; capturing f3 (45), it stands on 45 + 7. For Black, e7
    // (12) reaches d6 (19) from 19 - 7 and f6 (21) from 21 - 9.
    return Us == White ? 9 : -7;
}
template <Color Us>
constexpr int towardHOffset() {
    return Us == White ? 7 : -9;
}
// Example: White pawn bits shifted right by 9 move e2 (52) to d3 (43). A negative offset shifts
// left instead.
template <Color Us>
constexpr Bitboard shiftBy(Bitboard b, int offsetFromTarget) {
    // Moves pawn squares to their targets: target = from - offset.
    return offsetFromTarget > 0 ? b >> offsetFromTarget : b << -offsetFromTarget;
}

template <Color Us>
bool enPassantAnswersCheck(const Position& pos, int king, int checker) {
    // There is no answer without an en-passant square. Example: Black just played d7-d5, so the
    // square is d6, and a checker on d5 is the pawn one white push beyond it. The other case is a
    // square lying between the king and a sliding checker, where the capture blocks.
    if (pos.enPassant >= NoSquare) return false;
    return checker == pos.enPassant - pushOffset<Us>() || (betweenSquares[king][checker] & squareBit(pos.enPassant));
}

// The promotion pieces each promotion mode adds, in order; -1 ends a row. At
// namespace scope, so that no call copies it onto the stack.
constexpr int PromotionOrder[3][4] = {
    {PromoteQueen, PromoteKnight, -1, -1},
    {PromoteQueen, -1, -1, -1},
    {PromoteQueen, PromoteKnight, PromoteBishop, PromoteRook},
};

// Targets are added lowest square first.
void addTargets(MoveList& list, int from, Bitboard targets) {
    while (targets) list.add(from, popLowest(targets));
}

template <Color Us>
void addPushes(const Position& pos, MoveList& list, Bitboard pawns, Bitboard targets) {
    // Singles are not masked by targets before the double push is derived. This lets e2-e4 block a
    // check on the fourth rank even though e3 is no target.
    Bitboard empty = ~pos.occupied;
    Bitboard single = shiftForward<Us>(pawns) & empty;
    Bitboard dbl = shiftForward<Us>(single & thirdRow<Us>()) & empty & targets;
    // fromOffset is minus the push, so from = to - push; a double push uses twice that.
    addPawnMoves(single & targets, list, -pushOffset<Us>());
    addPawnMoves(dbl, list, -2 * pushOffset<Us>());
}

}  // namespace

// Targets on row 0 or 7 become one move per piece in the list's promotion-mode row, queen first. A
// mode outside 0..2 uses row 0. The promotions of one call come before its plain pawn moves.
void addPawnMoves(Bitboard targets, MoveList& list, int fromOffset) {
    Bitboard promotions = targets & (0xFFULL | 0xFFULL << 56);
    Bitboard plain = targets & ~promotions;
    if (promotions) {
        const int* order = PromotionOrder[list.promotionMode >= 0 && list.promotionMode <= 2 ? list.promotionMode : 0];
        while (promotions) {
            int to = popLowest(promotions);
            for (int i = 0; i < 4 && order[i] >= 0; i++) list.add(to + fromOffset, to, order[i]);
        }
    }
    while (plain) {
        int to = popLowest(plain);
        list.add(to + fromOffset, to);
    }
}

void addKnightMoves(MoveList& list, Bitboard knights, Bitboard targets) {
    while (knights) {
        int s = popLowest(knights);
        addTargets(list, s, knightAttacks[s] & targets);
    }
}

// Each piece adds all its targets in one call, with pieces taken lowest square first.
void addBishopMoves(const Position& pos, MoveList& list, Bitboard pieces, Bitboard targets) {
    while (pieces) {
        int s = popLowest(pieces);
        addTargets(list, s, bishopAttacks(s, pos.occupied) & targets);
    }
}

void addRookMoves(const Position& pos, MoveList& list, Bitboard pieces, Bitboard targets) {
    while (pieces) {
        int s = popLowest(pieces);
        addTargets(list, s, rookAttacks(s, pos.occupied) & targets);
    }
}

void addQueenMoves(const Position& pos, MoveList& list, Bitboard pieces, Bitboard targets) {
    while (pieces) {
        int s = popLowest(pieces);
        addTargets(list, s, queenAttacks(s, pos.occupied) & targets);
    }
}

// The order is fixed: knights, bishops, rooks, queens, then the king. King steps are not tested
// for attacks here; such moves, like moves of pinned pieces, are removed by leavesKingInCheck in
// generateLegalMoves and in the notation code.
void addPieceMoves(const Position& pos, MoveList& list, Bitboard own, Bitboard targets) {
    addKnightMoves(list, own & pos.pieces[Knight], targets);
    addBishopMoves(pos, list, own & pos.pieces[Bishop], targets);
    addRookMoves(pos, list, own & pos.pieces[Rook], targets);
    addQueenMoves(pos, list, own & pos.pieces[Queen], targets);
    for (Bitboard king = own & pos.pieces[King]; king;) {
        int s = popLowest(king);
        addTargets(list, s, kingAttacks[s] & targets);
    }
}

template <Color Us>
void addPawnCaptures(const Position& pos, MoveList& list, Bitboard pawns, Bitboard targets, Bitboard mask) {
    // The targets are enemy pieces inside targets plus the en-passant square, which is empty and
    // so never in colors. mask then narrows the result: evasions pass the checker's square, and
    // generateChecks passes the pawn check squares.
    Bitboard captureTargets = pos.colors[~Us] & targets;
    if (pos.enPassant < NoSquare) captureTargets |= squareBit(pos.enPassant);
    captureTargets &= mask;
    constexpr int a = towardAOffset<Us>(), h = towardHOffset<Us>();
    // The file masks stop wrap-around: a white pawn on a2 (48) shifted by 9 would land on h4 (39).
    addPawnMoves(shiftBy<Us>(pawns & ~FileA, a) & captureTargets, list, a);
    addPawnMoves(shiftBy<Us>(pawns & ~FileH, h) & captureTargets, list, h);
}

template <Color Us>
void generateMoves(const Position& pos, MoveList& list, Bitboard fromMask, Bitboard targetMask) {
    // Pawn captures come first, then pushes, then pieces. The caller passes the complement of the
    // own colour as targets, so no move lands on an own piece.
    Bitboard own = pos.colors[Us] & fromMask;
    Bitboard pawns = own & pos.pieces[Pawn];
    addPawnCaptures<Us>(pos, list, pawns, targetMask, ~Bitboard(0));
    addPushes<Us>(pos, list, pawns, targetMask);
    addPieceMoves(pos, list, own, targetMask);
}

template <Color Us>
void generateCastling(const Position& pos, MoveList& list) {
    constexpr Color Them = ~Us;
    // Called only when the side is not in check, so the king's current square is not tested. Wing
    // w maps to right Us * 2 + w, the bit tested in castlingRights and the index into path and
    // rookSquare; wing 0, whose destination is the g file, is the king side.
    const CastlingInfo& ci = *pos.castling;
    int k = pos.kingSquare[Us];
    int row = Us == White ? 7 : 0;
    for (int wing = 0; wing < 2; wing++) {
        int right = Us * 2 + wing;
        if (!(pos.castlingRights & (1 << right)) || (ci.path[right] & pos.occupied)) continue;
        int rookSq = ci.rookSquare[right];
        if (rookSq >= 64) continue;
        int destination = makeSquare(wing == 0 ? 6 : 2, row);
        // Each square between king and destination is tested for attacks by Them, and the loop
        // stops at the first attacked one. The move is stored as the king moving onto its own
        // rook.
        Bitboard passed = wing == 0 ? betweenSquares[k][destination] : betweenSquares[destination][k];
        bool attacked = false;
        while (passed && !attacked) attacked = attackersBy<Them>(pos, popLowest(passed), ~Bitboard(0)) != 0;
        if (!attacked) list.add(k, rookSq);
    }
}

template <Color Us>
void generateEvasions(const Position& pos, MoveList& list) {
    constexpr Color Them = ~Us;
    int k = pos.kingSquare[Us];
    // Own pieces in blockers[Us] are left out of every reply except the king's own steps. In
    // double check only those king steps at the end remain.
    Bitboard movable = pos.colors[Us] & ~pos.blockers[Us];
    if (!moreThanOne(pos.checkers)) {
        int c = lowestSquare(pos.checkers);
        Bitboard capturers = attackersBy<Us>(pos, c, ~Bitboard(0)) & movable & ~pos.pieces[King];
        // A checker on the last row is taken by a pawn that promotes. Such pawns go through
        // addPawnCaptures with the checker square as both target and mask, which gives promotion
        // entries; they are then dropped from the plain captures.
        if (squareBit(c) & lastRow<Us>()) {
            Bitboard pawns = capturers & pos.pieces[Pawn];
            if (pawns) addPawnCaptures<Us>(pos, list, pawns, squareBit(c), squareBit(c));
            capturers &= ~pawns;
        }
        while (capturers) list.add(popLowest(capturers), c);

        // En passant takes the pawn that just double-pushed, or lands between king and checker.
        if (enPassantAnswersCheck<Us>(pos, k, c)) {
            Bitboard epPawns = pawnAttackers[Us][pos.enPassant] & pos.pieces[Pawn] & movable;
            while (epPawns) list.add(popLowest(epPawns), pos.enPassant);
        }

        // Blocks are pushes and piece moves onto the squares between king and checker; the king
        // itself never blocks.
        Bitboard between = betweenSquares[k][c];
        if (between) {
            Bitboard pawns = movable & pos.pieces[Pawn];
            addPushes<Us>(pos, list, pawns, between);
            addKnightMoves(list, movable & pos.pieces[Knight], between);
            addBishopMoves(pos, list, movable & pos.pieces[Bishop], between);
            addRookMoves(pos, list, movable & pos.pieces[Rook], between);
            addQueenMoves(pos, list, movable & pos.pieces[Queen], between);
        }
    }
    // King steps go to squares that are neither own nor attacked by Them; this runs in single and
    // double check alike.
    addTargets(list, k, kingAttacks[k] & ~pos.colors[Us] & ~attackedSquaresBy<Them>(pos, ~Bitboard(0)));
}

// Decides checkmate from bitboards without generating moves, returning true only when nothing
// could answer the check. In double check only a king step helps. Otherwise, a capture of the
// checker by a free non-king piece, an en-passant reply or a king step each mean false.
template <Color Us>
bool hasNoEvasion(const Position& pos, Bitboard checkers, Bitboard pinned) {
    constexpr Color Them = ~Us;
    int k = pos.kingSquare[Us];
    Bitboard free = ~pinned;
    bool kingCanMove = kingAttacks[k] & ~pos.colors[Us] & ~attackedSquaresBy<Them>(pos, ~Bitboard(0));
    if (moreThanOne(checkers)) return !kingCanMove;

    int c = lowestSquare(checkers);
    if (attackersBy<Us>(pos, c, ~Bitboard(0)) & ~pos.pieces[King] & free) return false;
    if (enPassantAnswersCheck<Us>(pos, k, c) && (pawnAttackers[Us][pos.enPassant] & pos.colors[Us] & pos.pieces[Pawn] & free))
        return false;
    if (kingCanMove) return false;
    // An adjacent checker, or one a knight's jump away, cannot be blocked, and capturing it was
    // already ruled out.
    if ((kingAttacks[k] | knightAttacks[k]) & squareBit(c)) return true;
    Bitboard between = betweenSquares[k][c];
    if (!between) return false;

    Bitboard own = pos.colors[Us] & free;
    // Blocks are judged by reach. The squares between are empty, so pawns count only single and
    // double pushes, and pieces use attack sets computed with Them's king taken off the board.
    Bitboard occ = pos.occupied & ~(pos.colors[Them] & pos.pieces[King]);
    Bitboard reach = 0;
    for (Bitboard n = own & pos.pieces[Knight]; n;) reach |= knightAttacks[popLowest(n)];
    for (Bitboard b = own & (pos.pieces[Bishop] | pos.pieces[Queen]); b;) reach |= bishopAttacks(popLowest(b), occ);
    for (Bitboard r = own & (pos.pieces[Rook] | pos.pieces[Queen]); r;) reach |= rookAttacks(popLowest(r), occ);
    Bitboard pawns = own & pos.pieces[Pawn];
    Bitboard single = shiftForward<Us>(pawns) & ~pos.occupied;
    reach |= single | (shiftForward<Us>(single & thirdRow<Us>()) & ~pos.occupied);
    // A free piece reaching any square between counts as a possible block.
    return !(reach & between);
}

template <Color Us>
void generateChecks(const Position& pos, MoveList& list, Bitboard targets, const CheckSquares& cs, bool withPawnCaptures) {
    constexpr Color Them = ~Us;
    Bitboard own = pos.colors[Us];
    // Direct checks come first: each piece type moves to cs[type], the squares from which it would
    // check Them's king, within targets.
    addQueenMoves(pos, list, own & pos.pieces[Queen], cs[Queen] & targets);
    addRookMoves(pos, list, own & pos.pieces[Rook], cs[Rook] & targets);
    addBishopMoves(pos, list, own & pos.pieces[Bishop], cs[Bishop] & targets);
    addKnightMoves(list, own & pos.pieces[Knight], cs[Knight] & targets);

    Bitboard pawns = own & pos.pieces[Pawn];
    if (withPawnCaptures) {
        Bitboard pawnTargets = cs[Pawn];
        // With queen-only promotion, a pawn promoting on a square from which a queen checks also
        // gives check, so those last-row squares join the pawn targets.
        if (list.promotionMode == QueenOnly) pawnTargets |= lastRow<Us>() & cs[Queen];
        addPushes<Us>(pos, list, pawns, targets & pawnTargets);
        addPawnCaptures<Us>(pos, list, pawns, targets, pawnTargets);
    } else {
        addPushes<Us>(pos, list, pawns, targets & cs[Pawn]);
    }

    int enemyKing = pos.kingSquare[Them];
    // Discovered checks: own pieces in blockers[Them] shield Them's king from our sliders, and
    // each one moves off that line. Targets already in cs[type] are removed, because those moves
    // were added above as direct checks.
    Bitboard discoverers = pos.blockers[Them] & own;
    while (discoverers) {
        int s = popLowest(discoverers);
        PieceType type = pieceTypeOf(pos.board[s]);
        Bitboard to = 0;
        switch (type) {
        case Pawn: {
            // For a pawn: diagonal captures of enemy pieces, plus the push unless the pawn shares
            // the king's file, minus squares between the king and the pawn. These moves go through
            // addPawnMoves so last-row targets get promotion entries, and continue skips the
            // generic add below.
            to = pawnAttackers[Them][s] & pos.colors[Them];
            Bitboard push = shiftForward<Us>(squareBit(s)) & ~pos.occupied;
            if (fileOf(s) != fileOf(enemyKing)) to |= push;
            to &= ~betweenSquares[enemyKing][s] & targets & ~cs[Pawn];
            while (to) {
                int t = popLowest(to);
                addPawnMoves(squareBit(t), list, s - t);
            }
            continue;
        }
        case Knight: to = knightAttacks[s]; break;
        case Bishop: to = bishopAttacks(s, pos.occupied); break;
        case Rook: to = rookAttacks(s, pos.occupied); break;
        case Queen: to = queenAttacks(s, pos.occupied); break;
        case King:
            // As a blocker the king only steps forward, and not when it shares the file of Them's
            // king.
            if (fileOf(s) != fileOf(enemyKing)) to = shiftForward<Us>(squareBit(s)) & ~pos.occupied;
            to &= ~betweenSquares[enemyKing][s];
            break;
        default: break;
        }
        addTargets(list, s, to & targets & ~cs[type]);
    }
}

void generatePseudoLegalMoves(const Position& pos, MoveList& list, int promotionMode) {
    // clear stores the promotion mode that addPawnMoves reads. In check only evasions are
    // generated, never castling, and the moves may still leave the king in check.
    list.clear(promotionMode);
    if (pos.sideToMove == White) {
        if (pos.checkers)
            generateEvasions<White>(pos, list);
        else {
            generateMoves<White>(pos, list, ~Bitboard(0), ~pos.colors[White]);
            generateCastling<White>(pos, list);
        }
    } else {
        if (pos.checkers)
            generateEvasions<Black>(pos, list);
        else {
            generateMoves<Black>(pos, list, ~Bitboard(0), ~pos.colors[Black]);
            generateCastling<Black>(pos, list);
        }
    }
}

void generateLegalMoves(const Position& pos, MoveList& list, int promotionMode) {
    generatePseudoLegalMoves(pos, list, promotionMode);
    // Compacts the list in place and keeps generation order.
    int kept = 0;
    for (int i = 0; i < list.count; i++)
        if (!leavesKingInCheck(pos, list.moves[i])) list.moves[kept++] = list.moves[i];
    list.count = kept;
}

// The templates are defined only in this file and explicitly instantiated for both colours, so
// other files can call them through declarations alone.
#define VELKIN_INSTANTIATE_MOVEGEN(C)                                                                   \
    template void addPawnCaptures<C>(const Position&, MoveList&, Bitboard, Bitboard, Bitboard);         \
    template void generateMoves<C>(const Position&, MoveList&, Bitboard, Bitboard);                     \
    template void generateCastling<C>(const Position&, MoveList&);                                      \
    template void generateEvasions<C>(const Position&, MoveList&);                                      \
    template bool hasNoEvasion<C>(const Position&, Bitboard, Bitboard);                                 \
    template void generateChecks<C>(const Position&, MoveList&, Bitboard, const CheckSquares&, bool);
VELKIN_INSTANTIATE_MOVEGEN(White)
VELKIN_INSTANTIATE_MOVEGEN(Black)
