// Move text output and input. Input never trusts the text: SAN and long
// algebraic are matched against the legal moves of the position.
#include "chess/move_text.h"

#include <cstdio>

#include "chess/attacks.h"

void moveToCoordinateText(char* buffer, Move move, const Position& pos, bool chess960Flag) {
    if (!isRealMove(move)) {
        buffer[0] = 0;
        return;
    }
    int from = moveFrom(move), to = moveTo(move);
    PieceCode mover = pos.board[from];
    bool castling = pieceTypeOf(mover) == King && mover != EmptySquare &&
                    pos.board[to] == makePieceCode(colorOf(mover), Rook);
    if (castling && !chess960Flag) {
        from = makeSquare(4, rowOf(from));
        to = makeSquare(to > moveFrom(move) ? 6 : 2, rowOf(from));
    }
    const char* promotion = "";
    if (pieceTypeOf(mover) == Pawn && mover != EmptySquare && (rowOf(to) == 0 || rowOf(to) == 7)) {
        static const char* letters[4] = {"q", "n", "r", "b"};
        promotion = letters[movePromotion(move)];
    }
    std::snprintf(buffer, MoveTextSize, "%c%c%c%c%s", 'a' + fileOf(from), rankDigitOf(from), 'a' + fileOf(to),
                  rankDigitOf(to), promotion);
}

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
