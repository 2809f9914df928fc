// doMove keeps every derived field up to date incrementally; recomputeState is
// the reference it must always agree with.
#include "chess/make_move.h"

#include <algorithm>
#include <cstring>

#include "chess/zobrist.h"
#include "common/run_mode.h"

CastlingInfo currentCastling = {{0, 0, 0, 0}, 0, {NoSquare, NoSquare, NoSquare, NoSquare}};
// Besides move play, writeFen reads this flag: when it is set, every castling right is written
// with its rook's file letter instead of K, Q, k or q.
uint8_t chess960 = 0;
Position currentPosition;

namespace {

// XOR toggles both squares in one step, so the piece's bit moves from `from` to `to`. This works
// only if `to` is clear in these bitboards, which is why doMove removes a captured piece's bits
// first.
void moveBits(Position& pos, Color c, PieceType t, int from, int to) {
    Bitboard change = squareBit(from) ^ squareBit(to);
    pos.pieces[t] ^= change;
    pos.colors[c] ^= change;
}

// Drops each right whose recorded rook square is `square`. doMove calls it for both ends of a
// move, so moving a rook or capturing it on its square ends that right; clearing an already clear
// right does nothing.
void clearRightsOf(Position& pos, int square) {
    const CastlingInfo& ci = *pos.castling;
    for (int i = 0; i < 4; i++)
        if (ci.rookSquare[i] == square) pos.castlingRights &= uint8_t(~(1 << i));
}

}  // namespace

// Spans the files of the king's start, the rook's start and both castled squares, minus the king
// and rook themselves. Example: king e1, rook h1 gives files {4,7,6,5}, so e..h less e and h: f1,
// g1. King b1, rook a1 (queenside) gives {1,0,2,3}, so a..d less a and b: c1, d1.
Bitboard castlingPath(int kingSquare, int rookSquare) {
    int row = rowOf(kingSquare);
    bool kingSide = rookSquare > kingSquare;
    int files[4] = {fileOf(kingSquare), fileOf(rookSquare), kingSide ? 6 : 2, kingSide ? 5 : 3};
    int lo = 7, hi = 0;
    for (int f : files) {
        lo = f < lo ? f : lo;
        hi = f > hi ? f : hi;
    }
    Bitboard path = 0;
    for (int f = lo; f <= hi; f++) path |= squareBit(makeSquare(f, row));
    return path & ~squareBit(kingSquare) & ~squareBit(rookSquare);
}

// The caller passes the checkers the move will give, and they are returned unchanged. Castling
// rights and their hash are settled before the board changes, then pieces, then en passant, then
// the derived sets.
Bitboard doMove(Position& pos, Move move, Bitboard newCheckers, const PrefetchTable* table) {
    Color us = pos.us(), them = ~us;
    int from = moveFrom(move), to = moveTo(move);
    PieceCode mover = pos.board[from];
    PieceType type = pieceTypeOf(mover);
    uint8_t oldRights = pos.castlingRights;
    uint8_t oldEnPassant = pos.enPassant;
    pos.ply++;
    // The clock's byte stays at 255 past it: any count from 100 on means the same.
    if (pos.halfMoveClock < MaxHalfMoveClock) pos.halfMoveClock++;

    bool castling = false;
    if (type == King) {
        // Castling is encoded as the king moving onto its own rook's square, and it is recognised
        // only while some right is still held.
        if (oldRights) {
            pos.castlingRights &= uint8_t(~(3 << (2 * us)));
            castling = pos.board[to] == makePieceCode(us, Rook);
        }
    }
    if (oldRights) {
        // A move that starts or ends on a recorded rook square ends that rook's right. The
        // castling key is swapped only when the rights actually changed.
        if (pos.castling->rookMask & (squareBit(from) | squareBit(to))) {
            clearRightsOf(pos, from);
            clearRightsOf(pos, to);
        }
        if (pos.castlingRights != oldRights)
            pos.hash ^= zobrist.castlingKeys[oldRights] ^ zobrist.castlingKeys[pos.castlingRights];
    }
    pos.hash ^= zobrist.sideKey;

    if (castling) {
        int row = rowOf(from);
        bool kingSide = to > from;
        int kingTo = makeSquare(kingSide ? 6 : 2, row), rookTo = makeSquare(kingSide ? 5 : 3, row);
        PieceCode rook = makePieceCode(us, Rook);
        // Both pieces are lifted before either is placed, because in Chess960 the king may land on
        // the rook's start square or the reverse.
        removePiece(pos, from, mover);
        removePiece(pos, to, rook);
        putPiece(pos, kingTo, mover);
        putPiece(pos, rookTo, rook);
        pos.pieces[King] ^= squareBit(from) ^ squareBit(kingTo);
        pos.pieces[Rook] ^= squareBit(to) ^ squareBit(rookTo);
        // The colour set is cleared, then set, rather than XORed. Overlapping squares (e.g. kingTo
        // equal to the rook's start) would otherwise cancel out.
        pos.colors[us] &= ~(squareBit(from) | squareBit(to));
        pos.colors[us] |= squareBit(kingTo) | squareBit(rookTo);
        pos.kingSquare[us] = uint8_t(kingTo);
    } else {
        PieceCode captured = pos.board[to];
        // The captured piece leaves the bitboards before moveBits runs, so the XOR there sets the
        // mover's bit on an empty square.
        if (captured != EmptySquare) {
            PieceType ct = pieceTypeOf(captured);
            pos.pieces[ct] ^= squareBit(to);
            pos.colors[them] ^= squareBit(to);
            pos.materialKey[them] = removeFromMaterialKey(pos.materialKey[them], ct, pos.piecesOf(them, ct));
            pos.material[them] = addMaterial(pos.material[them], -pieceValue[ct], ct == Pawn ? 0 : -1);
            removePiece(pos, to, captured);
            pos.halfMoveClock = 0;
        }
        removePiece(pos, from, mover);
        putPiece(pos, to, mover);
        moveBits(pos, us, type, from, to);
        if (type == King) pos.kingSquare[us] = uint8_t(to);
    }

    // The previous en-passant key always leaves the hash. A new one enters only after a double
    // push.
    if (oldEnPassant < NoSquare) pos.hash ^= zobrist.enPassantKeys[oldEnPassant];
    pos.enPassant = NoSquare;
    if (type == Pawn) {
        pos.halfMoveClock = 0;
        // Any pawn on the first or last row has promoted: validation refuses pawns on either row,
        // so a pawn never stands on its own back row.
        if (squareBit(to) & (0xFFULL | 0xFFULL << 56)) {
            PieceType promoted = promotionPieceType[movePromotion(move)];
            PieceCode code = makePieceCode(us, promoted);
            removePiece(pos, to, mover);
            putPiece(pos, to, code);
            pos.pieces[Pawn] ^= squareBit(to);
            pos.pieces[promoted] |= squareBit(to);
            // The pawn's share comes off the key as one unit, the same as the en-passant capture
            // below.
            pos.materialKey[us] = uint16_t(addToMaterialKey(pos.materialKey[us], promoted) - 1);
            pos.material[us] = addMaterial(pos.material[us], pieceValue[promoted] - pieceValue[Pawn], 1);
        } else if (to == oldEnPassant) {
            // to ^ 8 is the square one row back from the capture square. Example: White takes onto
            // e6 (20), and the captured pawn stands on e5 (28).
            int capturedSq = to ^ 8;
            PieceCode pawn = makePieceCode(them, Pawn);
            removePiece(pos, capturedSq, pawn);
            pos.colors[them] ^= squareBit(capturedSq);
            pos.pieces[Pawn] ^= squareBit(capturedSq);
            pos.materialKey[them] = uint16_t(pos.materialKey[them] - 1);
            pos.material[them] = addMaterial(pos.material[them], -pieceValue[Pawn], 0);
        } else if ((to ^ from) == 16) {
            int passed = to ^ 8;
            // The square is recorded only when an enemy pawn can take there, the same rule
            // normaliseEnPassant applies. Positions that differ only by a useless en-passant
            // square therefore hash alike.
            if (pawnAttackers[them][passed] & pos.colors[them] & pos.pieces[Pawn]) {
                pos.enPassant = uint8_t(passed);
                pos.hash ^= zobrist.enPassantKeys[passed];
            }
        }
    }

    // Starts loading the 64-byte bucket the new key maps to while the rest of the state is
    // finished.
    if (table) __builtin_prefetch(static_cast<const char*>(table->buckets) + (pos.hash & table->bucketMask) * 64);
    pos.occupied = pos.colors[White] | pos.colors[Black];
    updateBlockersAndPinners(pos);
    pos.checkers = newCheckers;
    pos.sideToMove = uint8_t(them);
    return newCheckers;
}

// Check squares are computed for the mover on the position before the move; computeMoveCheckers
// needs them to find the checks the move gives.
void makeMove(Position& pos, Move move) {
    CheckSquares cs = computeCheckSquares(pos, pos.us());
    doMove(pos, move, computeMoveCheckers(pos, move, cs));
}

// Only the side, the ply and en passant change. The half-move clock stays, and the checkers are
// recomputed for the new side.
void makeNullMove(Position& pos) {
    pos.hash ^= zobrist.sideKey;
    pos.ply++;
    pos.sideToMove ^= 1;
    if (pos.enPassant < NoSquare) pos.hash ^= zobrist.enPassantKeys[pos.enPassant];
    pos.enPassant = NoSquare;
    pos.checkers = checkersOf(pos);
}

// Walks from the king's file outward to the edge and keeps the last own rook it meets, so the
// farthest one wins. Wing 0 walks toward file h. Example: king e1, rooks f1 and h1 gives h1.
// Returns NoSquare when there is no rook.
int outermostRook(const Position& pos, Color c, int wing) {
    int king = pos.kingSquare[c];
    int row = c == White ? 7 : 0;
    int step = wing == 0 ? 1 : -1;
    int found = NoSquare;
    for (int f = fileOf(king) + step; f >= 0 && f < 8; f += step)
        if (pos.board[makeSquare(f, row)] == makePieceCode(c, Rook)) found = makeSquare(f, row);
    return found;
}

// Right index is colour * 2 + wing. The recorded square is trusted only when it lies on that
// colour's back row, on the right side of the king, and still holds that colour's rook; otherwise
// the outermost rook is taken.
int castlingRook(const Position& pos, int right) {
    Color c = Color(right / 2);
    int wing = right & 1;
    int king = pos.kingSquare[c];
    int recorded = pos.castling ? pos.castling->rookSquare[right] : NoSquare;
    // A record kept from an earlier game may name a rook on the other wing.
    bool onWing = recorded < 64 && rowOf(recorded) == (c == White ? 7 : 0) &&
                  (fileOf(recorded) - fileOf(king)) * (wing == 0 ? 1 : -1) > 0;
    return onWing && pos.board[recorded] == makePieceCode(c, Rook) ? recorded : outermostRook(pos, c, wing);
}

// Rook squares and paths are recorded for all four rights, held or not. rookMask is rebuilt from
// them so it never keeps a stale square.
void setupCastling(Position& pos) {
    CastlingInfo& ci = *pos.castling;
    if (pos.board[pos.kingSquare[White]] != makePieceCode(White, King) || rowOf(pos.kingSquare[White]) != 7)
        pos.castlingRights &= uint8_t(~(WhiteKingSide | WhiteQueenSide));
    if (pos.board[pos.kingSquare[Black]] != makePieceCode(Black, King) || rowOf(pos.kingSquare[Black]) != 0)
        pos.castlingRights &= uint8_t(~(BlackKingSide | BlackQueenSide));
    for (int c = 0; c < 2; c++) {
        int king = pos.kingSquare[c];
        int row = c == White ? 7 : 0;
        for (int wing = 0; wing < 2; wing++) {
            int right = c * 2 + wing;
            int found = castlingRook(pos, right);
            ci.rookSquare[right] = uint8_t(found);
            // The path follows from the two squares; deriving it again keeps it from going stale.
            ci.path[right] = found < 64 ? castlingPath(makeSquare(fileOf(king), row), found) : 0;
        }
    }
    ci.rookMask = 0;
    for (int i = 0; i < 4; i++)
        if (ci.rookSquare[i] < 64) ci.rookMask |= squareBit(ci.rookSquare[i]);
}

namespace {

int mostOfOneKind(const Position& pos, Color c) {
    int most = 0;
    for (int t = Knight; t <= Queen; t++) most = std::max(most, popCount(pos.piecesOf(c, PieceType(t))));
    return most;
}

// Pieces beyond the starting set can only come from promotions, one pawn each.
// More than seven of a kind is accepted only where promotions can explain it:
// that bounds what the move list and the material words must hold.
int promotedPieces(const Position& pos, Color c) {
    // Indexed by piece type from Pawn to Queen. Example: 3 queens and 2 knights count 2 promoted
    // pieces.
    constexpr int startCount[5] = {8, 2, 2, 2, 1};
    int promoted = 0;
    for (int t = Knight; t <= Queen; t++) {
        int n = popCount(pos.piecesOf(c, PieceType(t)));
        if (n > startCount[t]) promoted += n - startCount[t];
    }
    return promoted;
}

// Checks run in order and the first fault found is returned. A king the side to move could capture
// means the other side moved into check.
const char* findValidationFault(const Position& pos) {
    int kings[2] = {popCount(pos.piecesOf(White, King)), popCount(pos.piecesOf(Black, King))};
    if (kings[White] > 1 || kings[Black] > 1) return "Not a valid Position\n(Too many kings.)";
    if (!kings[White] || !kings[Black]) return "Not a valid Position\n(Missing king or kings.)";
    Color us = pos.us();
    bool capturable = us == White ? attackersBy<White>(pos, pos.kingSquare[Black], ~Bitboard(0))
                                  : attackersBy<Black>(pos, pos.kingSquare[White], ~Bitboard(0));
    if (capturable) return "Not a valid Position\n(King can be captured.)";
    if (popCount(pos.piecesOf(White, Pawn)) > 8 || popCount(pos.piecesOf(Black, Pawn)) > 8)
        return "Not a valid Position\n(Too many pawns.)";
    // Beyond this the move generator goes wrong.
    if (pos.pieces[Pawn] & (0xFFULL | 0xFFULL << 56)) return "Not a valid Position\n(Pawn on the first or last rank.)";
    for (int c = 0; c < 2; c++) {
        if (popCount(pos.colors[c] & ~(pos.pieces[Pawn] | pos.pieces[King])) > 15)
            return "Not a valid Position\n(Too many pieces.)";
        // Example: 8 queens, no pawns gives 7 + 0 = 7, which is accepted. 8 queens and 2 pawns
        // gives 9 > 8, which is refused.
        if (mostOfOneKind(pos, Color(c)) > 7 && promotedPieces(pos, Color(c)) + popCount(pos.piecesOf(Color(c), Pawn)) > 8)
            return "Not a valid Position\n(Too many pieces of one kind.)";
    }
    return nullptr;
}

}  // namespace

// The state is recomputed once so setupCastling sees correct king squares. Rights without their
// rook are dropped, and the state is recomputed again so the hash matches the final rights. The
// fault goes to the status line here; parseFen relies on that.
bool validatePosition(Position& pos, std::string* reason) {
    recomputeState(pos);
    setupCastling(pos);
    const CastlingInfo& ci = *pos.castling;
    for (int i = 0; i < 4; i++) {
        int sq = ci.rookSquare[i];
        if (sq >= 64 || pos.board[sq] != makePieceCode(Color(i / 2), Rook)) pos.castlingRights &= uint8_t(~(1 << i));
    }
    if (const char* fault = findValidationFault(pos)) {
        postStatusMessage(fault);
        if (reason) *reason = fault;
        return false;
    }
    recomputeState(pos);
    return true;
}

// Puts the piece on the n-th empty square of the row, counting from file a starting at 0. Nothing
// is placed when the row has fewer empty squares.
void placeOnFreeSquare(uint8_t board[64], PieceCode code, int n, int row) {
    for (int f = 0; f < 8; f++) {
        int sq = makeSquare(f, row);
        if (board[sq] != EmptySquare) continue;
        if (n-- == 0) {
            board[sq] = code;
            return;
        }
    }
}

// Example: 518 puts bishops on f (518 % 4 = 2) and c (129 % 4 = 1) and the queen on d (32 % 6 =
// 2). The knights go to b and g (k = 5), then rook a, king e, rook h: the usual start.
void setupChess960(Position& pos, int number) {
    clearPosition(pos);
    constexpr int KnightA[10] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3};
    constexpr int KnightB[10] = {0, 1, 2, 3, 1, 2, 3, 2, 3, 3};
    // A negative number is brought into 0..959 as well.
    int n = ((number % 960) + 960) % 960;
    for (int c = 0; c < 2; c++) {
        int row = c == White ? 7 : 0;
        auto code = [c](PieceType t) { return makePieceCode(Color(c), t); };
        pos.board[makeSquare(2 * (n % 4) + 1, row)] = code(Bishop);
        pos.board[makeSquare(2 * ((n / 4) % 4), row)] = code(Bishop);
        placeOnFreeSquare(pos.board, code(Queen), (n / 16) % 6, row);
        int k = n / 96;
        placeOnFreeSquare(pos.board, code(Knight), KnightA[k], row);
        // The second knight counts among the squares still free after the first.
        placeOnFreeSquare(pos.board, code(Knight), KnightB[k], row);
        placeOnFreeSquare(pos.board, code(Rook), 0, row);
        placeOnFreeSquare(pos.board, code(King), 0, row);
        placeOnFreeSquare(pos.board, code(Rook), 0, row);
        for (int f = 0; f < 8; f++) pos.board[makeSquare(f, c == White ? 6 : 1)] = code(Pawn);
    }
    validatePosition(pos);
}

void transformPosition(const Position& source, Position& out, int mode) {
    // Only mode 1, a colour flip, does anything; any other mode leaves out untouched.
    if (mode != 1) return;
    out.castling = source.castling;
    out.castlingRights = source.castlingRights;
    clearPosition(out);
    out.halfMoveClock = source.halfMoveClock;
    out.ply = 0;
    out.enPassant = NoSquare;
    // sq ^ 56 mirrors the rows, and ^ 8 swaps the colour bit of the piece code.
    for (int sq = 0; sq < 64; sq++)
        if (source.board[sq] != EmptySquare) out.board[sq ^ 56] = PieceCode(source.board[sq] ^ 8);
    out.sideToMove = uint8_t(source.sideToMove ^ 1);
    // White's two right bits and Black's two trade places.
    out.castlingRights = uint8_t((source.castlingRights & 3) << 2 | (source.castlingRights >> 2));
    recomputeState(out);
}
