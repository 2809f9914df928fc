// Move text output and input. Input never trusts the text: SAN and long
// algebraic are matched against the legal moves of the position.
#include "chess/move_text.h"

#include <cstdio>
#include <cstring>

#include "chess/attacks.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "common/run_mode.h"

namespace {

// Rows 0 and 7, the two back rows. A pawn reaching either of them promotes, and no colour test is
// needed because a pawn never reaches its own back row.
constexpr Bitboard LastRows = 0xFFULL | 0xFFULL << 56;

// Castling is stored as the king moving onto its own rook.
bool isCastlingMove(const Position& pos, Move move) {
    // The mover is tested against EmptySquare before its type is read. Castling is the one move
    // that lands a king on a rook of its own colour.
    PieceCode mover = pos.board[moveFrom(move)];
    return mover != EmptySquare && pieceTypeOf(mover) == King &&
           pos.board[moveTo(move)] == makePieceCode(colorOf(mover), Rook);
}

bool isPromotionMove(const Position& pos, Move move) {
    PieceCode mover = pos.board[moveFrom(move)];
    return mover != EmptySquare && pieceTypeOf(mover) == Pawn && (squareBit(moveTo(move)) & LastRows);
}

// A pawn landing on the en-passant square captures even though that square is empty. Castling also
// lands on an occupied square, so callers test isCastlingMove first.
bool isCaptureMove(const Position& pos, Move move) {
    PieceCode mover = pos.board[moveFrom(move)];
    int to = moveTo(move);
    return pos.board[to] != EmptySquare || (pieceTypeOf(mover) == Pawn && to == pos.enPassant);
}

// Appends characters to a fixed buffer, always leaving room for the final zero.
struct TextWriter {
    // Points to a caller-owned buffer of at least MoveTextSize bytes; length counts the characters
    // written so far.
    char* out;
    int length = 0;

    void put(char c) {
        // Characters beyond MoveTextSize - 1 (11) are dropped without notice, so finish always has
        // a byte left for the terminating zero.
        if (length < MoveTextSize - 1) out[length++] = c;
    }
    void put(const char* text) {
        while (*text) put(*text++);
    }
    void putSquare(int square) {
        put(char('a' + fileOf(square)));
        put(char(rankDigitOf(square)));
    }
    void finish() { out[length] = 0; }
};

void writeWord(char* buffer, const char* word) {
    TextWriter w{buffer};
    w.put(word);
    w.finish();
}

// Only moves with bit 15 set reach here. Their low four bits pick a marker word; any other value
// gives nullptr, and the move is then handled as an ordinary one.
const char* markerText(Move move) {
    switch (move & 15) {
    case 1: return "<tt>";
    case 2: return "<draw>";
    case 3: return "<table>";
    default: return nullptr;
    }
}

// '+' or '#' when the move gives check, nothing otherwise.
char checkMark(const Position& before, Move move) {
    // Plays the move on a copy, because makeMove works in place and the caller's position must
    // stay unchanged.
    Position after = before;
    makeMove(after, move);
    if (!after.checkers) return 0;
    return isCheckmate(after) ? '#' : '+';
}

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }
bool isCastlingLetter(char c) { return c == 'O' || c == 'o' || c == '0'; }

// The text must start with "O-O", and a further "-O" makes it queen side. "O-O-O" gives true with
// queenSide set, "O-O+" gives king side and "O-" gives false. The && order keeps every read inside
// a zero-terminated text.
bool parseCastlingText(const char* text, bool& queenSide) {
    if (!isCastlingLetter(text[0]) || text[1] != '-' || !isCastlingLetter(text[2])) return false;
    queenSide = text[3] == '-' && isCastlingLetter(text[4]);
    return true;
}

// The square the king lands on when castling with the rook of the given wing.
int castlingDestination(int kingSquare, int rookSquare) {
    // Example: a king on e1 with its rook on h1 (the higher square) lands on g1; with the rook on
    // a1 it lands on c1. Files 6 and 2 are the g and c files on the king's row.
    return makeSquare(rookSquare > kingSquare ? 6 : 2, rowOf(kingSquare));
}

// Only capital letters name pieces, so a lowercase b stays a file letter and "bxc6" is a pawn
// move. Empty means there is no piece letter, and nothing is consumed.
PieceType pieceTypeFromLetter(char c) {
    switch (c) {
    case 'P': case 'p': return Pawn;
    case 'K': return King;
    case 'N': return Knight;
    case 'B': return Bishop;
    case 'Q': return Queen;
    case 'R': return Rook;
    default: return Empty;
    }
}

// Any other character, including the terminating zero or a check mark, gives Queen, so a parsed
// move always names some promotion piece. Lowercase is accepted here because no square follows the
// letter.
PieceType promotionFromLetter(char c) {
    switch (c) {
    case 'P': case 'p': return Pawn;
    case 'K': return King;
    case 'N': case 'n': return Knight;
    case 'B': case 'b': return Bishop;
    case 'R': case 'r': return Rook;
    default: return Queen;
    }
}

// -1 stands for a coordinate left out; 0 to 7 are files or rows.
bool coordinateFits(int c) { return c >= -1 && c <= 7; }

// fromFile and fromRow are -1 when not given, to is a full square, and a pieceType of AnyPieceType
// accepts any mover.
struct SquareWish {
    int fromFile, fromRow, to;
    PieceType pieceType;

    bool fromGiven() const { return fromFile >= 0 && fromRow >= 0; }
};

bool moveMatches(const Position& pos, Move move, const SquareWish& wish) {
    int from = moveFrom(move), to = moveTo(move);
    // A castling move's stored target is its rook's square, so castling text, which names the
    // rook's file, matches here directly.
    bool toMatches = to == wish.to;
    if (!toMatches && isCastlingMove(pos, move)) {
        // e1g1 asks for castling; a king standing next to the square only steps there.
        int destination = castlingDestination(from, to);
        toMatches = wish.to == destination && !(kingAttacks[from] & squareBit(destination));
    }
    if (!toMatches) return false;
    // When both parts are given, only the exact from square counts. When just one part is given,
    // as the file in "Nbd2", only that part is compared.
    if (wish.fromGiven()) return from == makeSquare(wish.fromFile, wish.fromRow);
    if (wish.fromFile >= 0 && fileOf(from) != wish.fromFile) return false;
    if (wish.fromRow >= 0 && rowOf(from) != wish.fromRow) return false;
    return wish.pieceType == AnyPieceType || pieceTypeOf(pos.board[from]) == wish.pieceType;
}

// Only a pawn dragged by the user (from square given) asks; text input and the
// protocol modes take the queen.
PieceType choosePromotionPiece(const SquareWish& wish, PieceType promotion) {
    if (promotion != NoPromotionGiven) return promotion;
    if (wish.fromGiven() && runMode == Gui) return askPromotionPiece();
    return Queen;
}

}  // namespace

bool moveToText(char* buffer, Move move, const Position& before, MoveTextMode mode) {
    // Coordinate text is written even for an illegal move; the result only reports legality. Null
    // moves and moves with bit 15 set count as valid without a check.
    if (mode == Coordinate) {
        moveToCoordinateText(buffer, move, before, chess960 != 0);
        if (move == NullMove || (move & 0x8000)) return true;
        return isMoveLegal(before, move, true, KindAny);
    }
    if (move == NullMove) {
        writeWord(buffer, NullMoveText);
        return true;
    }
    // A flagged move whose low bits name no marker falls through to the legality check below.
    if (move & 0x8000) {
        if (const char* marker = markerText(move)) {
            writeWord(buffer, marker);
            return true;
        }
    }
    if (!isMoveLegal(before, move, true, KindAny)) {
        writeWord(buffer, "xx");
        return false;
    }

    TextWriter w{buffer};
    int from = moveFrom(move), to = moveTo(move);
    if (isCastlingMove(before, move)) {
        w.put(to > from ? "O-O" : "O-O-O");
    } else if (mode == San) {
        // moveToSan writes into the same buffer. Taking over its length lets the promotion and
        // check marks be appended after its text.
        w.length = moveToSan(buffer, before, move);
    } else {
        // Long algebraic names both squares, as in "Ng1-f3" or "e4xd5", with no letter for a pawn.
        PieceType type = pieceTypeOf(before.board[from]);
        if (type != Pawn) w.put(PieceLetters[type]);
        w.putSquare(from);
        w.put(isCaptureMove(before, move) ? 'x' : '-');
        w.putSquare(to);
    }
    if (isPromotionMove(before, move)) {
        w.put('=');
        // movePromotion indexes "QNRB", the same order as the coordinate letters q, n, r, b.
        w.put("QNRB"[movePromotion(move)]);
    }
    if (char mark = checkMark(before, move)) w.put(mark);
    // SAN ends with a single space. Long algebraic is padded to 7 characters, so "e2-e4" gets two
    // spaces and "Ng1-f3+" gets none.
    if (mode == San)
        w.put(' ');
    else
        while (w.length < 7) w.put(' ');
    w.finish();
    return true;
}

// The legality result is dropped, so an illegal move comes back as "xx".
std::string moveText(Move move, const Position& before, MoveTextMode mode) {
    char buffer[MoveTextSize];
    moveToText(buffer, move, before, mode);
    return buffer;
}

// Writes no terminating zero. It returns the length, and the caller finishes the text.
int moveToSan(char* buffer, const Position& pos, Move move) {
    TextWriter w{buffer};
    int from = moveFrom(move), to = moveTo(move);
    if (isCastlingMove(pos, move)) {
        w.put(to > from ? "O-O" : "O-O-O");
        return w.length;
    }
    PieceCode mover = pos.board[from];
    PieceType type = pieceTypeOf(mover);

    MoveList list;
    // Looks for other legal moves by the same piece code (same type and colour) to the same
    // square. If such a move shares the mover's file, the rank is needed; otherwise the file is.
    // Knights on b1 and f1 both reaching d2 give "Nbd2"; rooks on a1 and a5 reaching a3 give
    // "R1a3". The mover's own promotion entries are skipped by the from-square test.
    generatePseudoLegalMoves(pos, list, QueenKnight);
    bool needFile = false, needRank = false;
    for (int i = 0; i < list.count; i++) {
        Move other = list.moves[i];
        int otherFrom = moveFrom(other);
        if (moveTo(other) != to || otherFrom == from || pos.board[otherFrom] != mover) continue;
        if (leavesKingInCheck(pos, other)) continue;
        if (fileOf(otherFrom) == fileOf(from))
            needRank = true;
        else
            needFile = true;
    }

    bool capture = isCaptureMove(pos, move);
    // Only real piece types get a letter. A pawn capture names its from file instead, as in
    // "exd5".
    if (type != Pawn && type < Empty) w.put(PieceLetters[type]);
    if (needFile || (type == Pawn && capture)) w.put(char('a' + fileOf(from)));
    if (needRank) w.put(char(rankDigitOf(from)));
    if (capture) w.put('x');
    w.putSquare(to);
    return w.length;
}

void moveToCoordinateText(char* buffer, Move move, const Position& pos, bool chess960Flag) {
    // Null moves and other non-real moves give an empty text.
    if (!isRealMove(move)) {
        buffer[0] = 0;
        return;
    }
    int from = moveFrom(move), to = moveTo(move);
    PieceCode mover = pos.board[from];
    bool castling = pieceTypeOf(mover) == King && mover != EmptySquare &&
                    pos.board[to] == makePieceCode(colorOf(mover), Rook);
    // Outside Chess960, the stored king-onto-rook move is written as the king's two-file step from
    // the e-file: taking the h1 rook becomes "e1g1" and the a1 rook "e1c1". Chess960 keeps the
    // king-onto-rook form, as in "e1h1".
    if (castling && !chess960Flag) {
        from = makeSquare(4, rowOf(from));
        // moveFrom(move) is used because from already holds the e-file square.
        to = makeSquare(to > moveFrom(move) ? 6 : 2, rowOf(from));
    }
    const char* promotion = "";
    if (pieceTypeOf(mover) == Pawn && mover != EmptySquare && (rowOf(to) == 0 || rowOf(to) == 7)) {
        static const char* letters[4] = {"q", "n", "r", "b"};
        promotion = letters[movePromotion(move)];
    }
    // snprintf keeps the output within MoveTextSize bytes.
    std::snprintf(buffer, MoveTextSize, "%c%c%c%c%s", 'a' + fileOf(from), rankDigitOf(from), 'a' + fileOf(to),
                  rankDigitOf(to), promotion);
}

// Nothing is validated. A character out of range is not consumed and leaves the file or row at 0,
// so any text yields some move. "e2e4" reads file 4 and row '8' - '2' = 6, then file 4 and row 4.
// A missing or unknown promotion letter encodes the queen code.
Move parseCoordinateMove(const char* text) {
    int from = 0, to = 0, code = 0;
    const char* p = text;
    auto readSquare = [&p](int& square) {
        int file = 0, row = 0;
        if (*p >= 'a' && *p <= 'h') file = *p++ - 'a';
        if (*p >= '1' && *p <= '8') row = '8' - *p++;
        square = makeSquare(file, row);
    };
    readSquare(from);
    readSquare(to);
    if (*p == '=') p++;
    switch (*p) {
    case 'n': case 'N': code = PromoteKnight; break;
    case 'b': case 'B': code = PromoteBishop; break;
    case 'r': case 'R': code = PromoteRook; break;
    default: code = PromoteQueen;
    }
    return encodeMove(from, to, code);
}

void parseSanMove(const char* text, const Position& pos, int& fromFile, int& fromRow, int& toFile, int& toRow,
                  PieceType& pieceType, PieceType& promotion) {
    bool queenSide = false;
    // Castling text sets only the four coordinates. pieceType and promotion keep the caller's
    // values, so the caller must initialise them first.
    if (parseCastlingText(text, queenSide)) {
        Color us = pos.us();
        int king = pos.kingSquare[us];
        // Takes the rook of right us * 2 + wing, where wing 1 is the queen side. Without castling
        // info or a recorded rook, the h or a file is used.
        int rook = pos.castling ? pos.castling->rookSquare[us * 2 + (queenSide ? 1 : 0)] : NoSquare;
        fromFile = fileOf(king);
        fromRow = toRow = rowOf(king);
        toFile = rook < 64 ? fileOf(rook) : (queenSide ? 0 : 7);
        return;
    }

    // -1 marks a coordinate not read. A text without a capital piece letter is a pawn move.
    fromFile = fromRow = toFile = toRow = -1;
    pieceType = Pawn;
    const char* p = text;
    PieceType named = pieceTypeFromLetter(*p);
    if (named != Empty) {
        pieceType = named;
        p++;
    }
    auto skipSeparator = [&p] {
        if (*p == 'x' || *p == '-') p++;
    };
    // A second square read turns the first into the from square.
    skipSeparator();
    // Worked cases: "Nf3" sets only the target f3. In "exd5", e is first read as the target file,
    // then d moves it to fromFile. In "R1a3", the 1 is read as the target row and becomes fromRow
    // once the 3 follows.
    if (isFileLetter(*p)) toFile = *p++ - 'a';
    skipSeparator();
    if (isRankDigit(*p)) toRow = '8' - *p++;
    skipSeparator();
    if (isFileLetter(*p)) {
        fromFile = toFile;
        toFile = *p++ - 'a';
    }
    skipSeparator();
    if (isRankDigit(*p)) {
        fromRow = toRow;
        toRow = '8' - *p++;
    }

    if (*p == '=') p++;
    promotion = promotionFromLetter(*p);
}

bool isNullMoveText(const char* text) { return text && std::strcmp(text, NullMoveText) == 0; }

bool applyNullMove(Position& pos, GameRecord* game) {
    if (pos.checkers) return false;
    // The record entry is made from the position before the pass, so the copy is taken first.
    Position before = pos;
    makeNullMove(pos);
    if (game) appendMoveToRecord(*game, NullMove, before);
    return true;
}

bool applyTextMove(const char* text, Position& pos, bool record, GameRecord& game) {
    if (!text) return false;
    // The game record is passed on, and so written, only when record is true.
    if (isNullMoveText(text)) return applyNullMove(pos, record ? &game : nullptr);
    int fromFile, fromRow, toFile, toRow;
    // These starting values matter for castling text, which leaves both untouched: any moving
    // piece is accepted, and the queen is the promotion piece.
    PieceType pieceType = AnyPieceType, promotion = Queen;
    parseSanMove(text, pos, fromFile, fromRow, toFile, toRow, pieceType, promotion);
    return applyMoveFromSquares(pos, fromFile, fromRow, toFile, toRow, pieceType, record ? &game : nullptr, promotion);
}

bool applyMoveFromSquares(Position& pos, int fromFile, int fromRow, int toFile, int toRow, PieceType pieceType,
                          GameRecord* game, PieceType promotion) {
    // Values outside -1..7 are refused outright. The target needs both file and row, and a from
    // square equal to the target is refused.
    if (!coordinateFits(fromFile) || !coordinateFits(fromRow) || !coordinateFits(toFile) || !coordinateFits(toRow))
        return false;
    if (toFile < 0 || toRow < 0) return false;
    SquareWish wish{fromFile, fromRow, makeSquare(toFile, toRow), pieceType};
    if (wish.fromGiven() && makeSquare(fromFile, fromRow) == wish.to) return false;

    MoveList list;
    // The generator yields pseudo-legal moves, so each candidate is tested with leavesKingInCheck
    // before it is matched.
    generatePseudoLegalMoves(pos, list, QueenKnight);
    int chosen = -1;
    for (int i = 0; i < list.count; i++)
        if (!leavesKingInCheck(pos, list.moves[i]) && moveMatches(pos, list.moves[i], wish)) chosen = i;
    if (chosen < 0) return false;

    Move move = list.moves[chosen];
    // Non-promotions also get the queen code. When the list holds one entry per promotion piece
    // for the same pawn step, the last match may not be the wanted piece, so the move is rebuilt
    // with the chosen code.
    int code = PromoteQueen;
    if (isPromotionMove(pos, move)) code = promotionCodeOf(choosePromotionPiece(wish, promotion));
    move = encodeMove(moveFrom(move), moveTo(move), code);

    // The record receives the position as it was before the move, so it is copied before makeMove
    // changes pos in place. recomputeState runs after the move and before anything is recorded.
    Position before = pos;
    makeMove(pos, move);
    recomputeState(pos);
    if (game) appendMoveToRecord(*game, move, before);
    return true;
}
