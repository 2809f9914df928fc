// FEN reading works on a scratch position and a scratch castling record, so a
// text that fails changes neither the target position nor the game's record.
#include "chess/fen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chess/make_move.h"
#include "common/decimal_text.h"
#include "common/run_mode.h"

namespace {

// Fields are parted by spaces or tabs (position lists written by other
// programs use either).
bool isFieldBlank(char c) { return c == ' ' || c == '\t'; }
constexpr const char* FieldBlanks = " \t";

int pieceCodeOfLetter(char c) {
    const char* p = std::strchr("PNBRQK  pnbrqk", c);
    return (p && c != ' ') ? int(p - "PNBRQK  pnbrqk") : -1;
}

// What the board field held; fault names the first thing that is not FEN.
struct BoardRead {
    int filled = 0;
    std::string fault;
};

std::string quoted(char c) {
    if (c < ' ' || c > '~') {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", unsigned(static_cast<unsigned char>(c)));
        return code;
    }
    return std::string("'") + c + "'";
}

std::string rankFault(int row) {
    return std::string("Rank ") + char('8' - row) + " does not add up to eight squares.";
}

// Reads the board field up to 64 squares or its end at a space. Every rank must
// add up to eight squares; an empty rank field ("//") stands for an empty rank.
BoardRead readBoard(Position& pos, const char* text, size_t length, size_t& i, int kingSquare[2]) {
    BoardRead read;
    int square = 0, inRank = 0;
    for (; i < length && text[i] && square < 64; i++) {
        char c = text[i];
        if (c >= '1' && c <= '8') {
            if (inRank + (c - '0') > 8) {
                read.fault = rankFault(rowOf(square));
                return read;
            }
            square += c - '0';
            inRank += c - '0';
        } else if (c == '/' || isFieldBlank(c)) {
            if (inRank != 0 && inRank != 8) {
                read.fault = rankFault(rowOf(square));
                return read;
            }
            if (c != '/') break;  // the board field ends
            if (inRank == 0) square += 8;  // an empty rank field
            inRank = 0;
        } else if (int code = pieceCodeOfLetter(c); code >= 0) {
            if (inRank == 8) {
                read.fault = rankFault(rowOf(square) - 1);
                return read;
            }
            pos.board[square] = PieceCode(code);
            if ((code & 7) == King) kingSquare[code >> 3] = square;
            square++;
            inRank++;
        } else {
            read.fault = "Character " + quoted(c) + " is not allowed in the board.";
            return read;
        }
    }
    read.filled = square < 64 ? square : 64;
    return read;
}

// A letter for a file without a rook of that colour names no right: taking it
// for another rook's right would let that rook castle without one.
void setRookRight(Position& pos, Color c, int file, int kingSquare) {
    int row = c == White ? 7 : 0;
    int rookSq = makeSquare(file, row);
    if (pos.board[rookSq] != makePieceCode(c, Rook)) return;
    int right = c * 2 + (file > fileOf(kingSquare) ? 0 : 1);
    CastlingInfo& ci = *pos.castling;
    pos.castlingRights |= uint8_t(1 << right);
    ci.rookSquare[right] = uint8_t(rookSq);
    ci.rookMask |= squareBit(rookSq);
    ci.path[right] = castlingPath(makeSquare(fileOf(kingSquare), row), rookSq);
}

// "-" alone, or KQkq and rook-file letters.
std::string readCastling(Position& pos, std::string_view field, const int kingSquare[2]) {
    if (field == "-") return {};
    for (char c : field) {
        switch (c) {
        case 'K': pos.castlingRights |= WhiteKingSide; break;
        case 'Q': pos.castlingRights |= WhiteQueenSide; break;
        case 'k': pos.castlingRights |= BlackKingSide; break;
        case 'q': pos.castlingRights |= BlackQueenSide; break;
        default:
            if (c >= 'A' && c <= 'H')
                setRookRight(pos, White, c - 'A', kingSquare[White]);
            else if (c >= 'a' && c <= 'h')
                setRookRight(pos, Black, c - 'a', kingSquare[Black]);
            else
                return "Character " + quoted(c) + " is not allowed in the castling field.";
        }
    }
    return {};
}

std::string readSide(Position& pos, std::string_view field) {
    if (field != "w" && field != "b") return "The side to move must be w or b.";
    pos.sideToMove = field == "w" ? White : Black;
    pos.ply = field == "b" ? 1 : 0;
    return {};
}

std::string readEnPassant(Position& pos, std::string_view field) {
    if (field == "-") return {};
    if (field.size() != 2 || field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8')
        return "The en-passant field must be - or a square.";
    pos.enPassant = uint8_t(makeSquare(field[0] - 'a', '8' - field[1]));
    return {};
}

// In an EPD line the operations stand where the clock fields would be, so a
// field that does not start with a digit is left to them.
std::string readHalfMoveClock(Position& pos, std::string_view field) {
    pos.ply = 0;  // the full-move number is not used
    if (field.empty() || field[0] < '0' || field[0] > '9') return {};
    // A position line of four fields may end with its target, its game's
    // result or a score ("0.25", or "1e-05" as other programs write small
    // ones): the label readers read it, and it is no clock.
    if (field == "1-0" || field == "0-1" || field == "1/2-1/2") return {};
    if (field.find_first_of(".eE") != std::string_view::npos && wholeDecimalNumber(field)) return {};
    unsigned clock = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return "The half-move clock must be a number.";
        clock = std::min(clock * 10 + unsigned(c - '0'), unsigned(MaxHalfMoveClock));
    }
    pos.halfMoveClock = uint8_t(clock);
    return {};
}

// Keeps the en-passant square only where a double push could have left it:
// the pushed pawn in place, the squares it passed empty and a capturer ready.
void normaliseEnPassant(Position& pos) {
    int ep = pos.enPassant;
    if (ep >= 64) return;
    Color us = pos.us(), them = ~us;
    int epRow = us == White ? 2 : 5;
    int pushed = us == White ? ep + 8 : ep - 8, origin = us == White ? ep - 8 : ep + 8;
    bool possible = rowOf(ep) == epRow && pos.board[pushed] == makePieceCode(them, Pawn) &&
                    pos.board[ep] == EmptySquare && pos.board[origin] == EmptySquare &&
                    (pawnAttackers[us][ep] & pos.colors[us] & pos.pieces[Pawn]);
    if (!possible) pos.enPassant = NoSquare;
}

}  // namespace

namespace {

// A protocol line cannot hold the graphical mode's two-line message.
bool giveReason(const std::string& message, std::string* reason) {
    if (reason) {
        *reason = message;
        for (char& c : *reason)
            if (c == '\n') c = ' ';
    }
    return false;
}

bool refuse(const std::string& message, std::string* reason) {
    postStatusMessage(message);
    return giveReason(message, reason);
}

std::string invalid(const std::string& fault) { return "Not a valid Position\n(" + fault + ")"; }

}  // namespace

bool parseFen(Position& out, const char* text, size_t length, CastlingInfo& castling, std::string* reason) {
    CastlingInfo scratchCastling = castling;
    Position pos;
    std::memset(&pos, 0, sizeof pos);
    std::memset(pos.board, EmptySquare, sizeof pos.board);
    pos.enPassant = NoSquare;
    pos.castling = &scratchCastling;
    int kingSquare[2] = {60, 4};  // e1 and e8 until a king is placed
    bool sideRead = false;

    size_t i = 0;
    while (i < length && isFieldBlank(text[i])) i++;
    BoardRead board = readBoard(pos, text, length, i, kingSquare);
    if (!board.fault.empty()) return refuse(invalid(board.fault), reason);
    for (int r = 0; r < 4; r++) scratchCastling.rookSquare[r] = NoSquare;
    scratchCastling.rookMask = 0;
    if (i < length && text[i] == '/') i++;

    // The fields after the board, up to ';' or the end.
    size_t end = i;
    while (end < length && text[end] && text[end] != ';') end++;
    std::string_view rest(text + i, end - i);
    int fieldIndex = 0;
    while (!rest.empty() && fieldIndex < 4) {
        size_t start = rest.find_first_not_of(FieldBlanks);
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        size_t stop = rest.find_first_of(FieldBlanks);
        std::string_view field = rest.substr(0, stop);
        rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop);
        std::string fault;
        switch (fieldIndex++) {
        case 0:
            fault = readSide(pos, field);
            sideRead = fault.empty();
            break;
        case 1: fault = readCastling(pos, field, kingSquare); break;
        case 2: fault = readEnPassant(pos, field); break;
        case 3: fault = readHalfMoveClock(pos, field); break;
        }
        if (!fault.empty()) return refuse(invalid(fault), reason);
    }

    if (board.filled < 64 || !sideRead) return refuse("Not a valid Position, not enough squares", reason);
    std::string fault;
    if (!validatePosition(pos, &fault)) return giveReason(fault, reason);  // already shown
    normaliseEnPassant(pos);
    recomputeState(pos);
    castling = scratchCastling;
    pos.castling = &castling;
    out = pos;
    if (reason) reason->clear();
    return true;
}

bool parseFen(Position& out, std::string_view text, CastlingInfo& castling, std::string* reason) {
    return parseFen(out, text.data(), text.size(), castling, reason);
}

int writeFen(char* buffer, const Position& pos) {
    int n = 0;
    for (int row = 0; row < 8; row++) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            PieceCode code = pos.board[makeSquare(file, row)];
            if (code == EmptySquare) {
                empty++;
                continue;
            }
            if (empty) buffer[n++] = char('0' + empty);
            empty = 0;
            buffer[n++] = PieceLetters[code & 15];
        }
        if (empty) buffer[n++] = char('0' + empty);
        if (row < 7) buffer[n++] = '/';
    }
    buffer[n++] = ' ';
    buffer[n++] = pos.sideToMove == White ? 'w' : 'b';
    buffer[n++] = ' ';
    if (!pos.castlingRights) buffer[n++] = '-';
    for (int right = 0; right < 4; right++) {
        if (!(pos.castlingRights & (1 << right))) continue;
        // The record may be shared with positions of other boards (a loaded
        // list): the rook is the one this board castles with.
        int sq = castlingRook(pos, right);
        // "K" and "Q" read back as the outermost rook; any other rook needs its file.
        bool needsFile = sq < 64 && (chess960 || sq != outermostRook(pos, Color(right / 2), right & 1));
        if (needsFile)
            buffer[n++] = char((right < 2 ? 'A' : 'a') + fileOf(sq));
        else
            buffer[n++] = "KQkq"[right];
    }
    buffer[n++] = ' ';
    if (pos.enPassant < 64) {
        buffer[n++] = char('a' + fileOf(pos.enPassant));
        buffer[n++] = char(rankDigitOf(pos.enPassant));
    } else {
        buffer[n++] = '-';
    }
    n += std::snprintf(buffer + n, size_t(FenBufferSize - n), " %d %d", pos.halfMoveClock, pos.ply / 2 + 1);
    return n;
}

std::string fenOf(const Position& pos) {
    char buffer[FenBufferSize];
    int n = writeFen(buffer, pos);
    return std::string(buffer, size_t(n));
}
