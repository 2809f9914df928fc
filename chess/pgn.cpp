// PGN writing and reading. Every reader is bounded by its buffer: long lines
// are read in pieces, tag values and comments are cut to their fields, and a
// movetext that does not apply stops the game instead of playing on out of step.
#include "chess/pgn.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/text_lines.h"
#include "common/run_mode.h"
#include "platform/file_write.h"

namespace {

// ---------------------------------------------------------------- writing

const char* resultText(GameResult result) {
    switch (result) {
    case WhiteWins: return "1-0";
    case BlackWins: return "0-1";
    case Draw: return "1/2-1/2";
    default: return "*";
    }
}

// The derived fields that depend on evaluation tables (piece-square sum) and
// the castling record are left out: two positions with the same pieces, side,
// rights and clocks are the same start.
bool samePosition(const Position& a, const Position& b) {
    return std::memcmp(a.board, b.board, sizeof a.board) == 0 && std::memcmp(a.pieces, b.pieces, sizeof a.pieces) == 0 &&
           std::memcmp(a.colors, b.colors, sizeof a.colors) == 0 && a.occupied == b.occupied && a.hash == b.hash &&
           a.kingSquare[0] == b.kingSquare[0] && a.kingSquare[1] == b.kingSquare[1] && a.ply == b.ply &&
           a.sideToMove == b.sideToMove && a.castlingRights == b.castlingRights && a.enPassant == b.enPassant &&
           a.halfMoveClock == b.halfMoveClock;
}

bool startsFromStandardPosition(const GameRecord& game) {
    CastlingInfo scratchCastling{};
    Position standard{};
    if (!parseFen(standard, StartFen, std::strlen(StartFen), scratchCastling)) return false;
    return samePosition(game.startPosition, standard);
}

std::string startFenOf(const GameRecord& game) {
    char fen[FenBufferSize];
    writeFen(fen, game.startPosition);
    return fen;
}

void appendFormatted(std::string& out, const char* format, int value) {
    char piece[32];
    std::snprintf(piece, sizeof piece, format, value);
    out += piece;
}

// Slots below the start position's ply are never filled (a start read without
// clock fields with Black to move begins at slot 1), so the moves begin there.
// A move number goes before the first move and before every White move, which
// keeps the numbers right for games that start with Black to move.
void appendMovetext(std::string& out, const GameRecord& game, size_t limit) {
    int first = game.startPosition.ply;
    Color side = game.startPosition.us();
    int number = 1;
    for (int i = first; i < game.plyCount && i < GameRecordSlots; i++) {
        if (out.size() + 14 >= limit) break;
        if (i == first || side == White) appendFormatted(out, "%d. ", number++);
        const char* text = game.moveText[i];
        out.append(text, strnlen(text, MoveTextSize));
        out += ' ';
        if (i & 1) out += '\n';
        side = ~side;
    }
}

}  // namespace

// A game goes into the file whole or not at all, so the next game never
// follows a partial one.
bool appendGameToPgnFile(const char* path, int round, const PgnGameTags& tags) {
    platform::FileWrite file(path, platform::WriteKind::Append, platform::WriteContent::Text);
    if (!file.isOpen()) {
        postStatusMessage("Cannot Open File.");
        return false;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (const std::tm* at = std::localtime(&now)) local = *at;

    std::string out = "[Event \"Velkin Chess Game\"]\n";
    char line[160];
    std::snprintf(line, sizeof line, "[Date \"%d/%d/%d\"]\n", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    out += line;
    if (round >= 0) appendFormatted(out, "[Round \"%d\"]\n", round);
    if (chess960) out += "[Variant \"fischerandom\"]\n";
    std::snprintf(line, sizeof line, "[Time \"%.2d:%.2d:%.2d\"]\n", local.tm_hour, local.tm_min, local.tm_sec);
    out += line;
    std::snprintf(line, sizeof line, "[TimeControl \"%d+%.1f\"]\n", int(tags.minutes * 60.0),
                  tags.incrementSeconds);
    out += line;
    appendFormatted(out, "[Current Ply \"%d\"]\n", currentPosition.ply);
    out += "[White \"" + tags.white + "\"]\n";
    out += "[Black \"" + tags.black + "\"]\n";
    out += std::string("[Result \"") + resultText(gameResult) + "\"]\n";
    if (!startsFromStandardPosition(currentGame)) out += "[FEN \"" + startFenOf(currentGame) + "\"]\n[SetUp \"1\"]\n";
    out += "\n";

    appendMovetext(out, currentGame, size_t(-1));
    out += "\n\n";
    file.write(out.data(), out.size());
    return file.commit();
}

int gameToPgnText(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string out;
    if (!startsFromStandardPosition(currentGame)) {
        if (chess960) out += "[Variant \"fischerandom\"]\n";
        out += "[FEN \"" + startFenOf(currentGame) + "\"]\n[SetUp \"1\"]\n\n";
    }
    appendMovetext(out, currentGame, size_t(size));
    size_t length = out.size() < size_t(size) ? out.size() : size_t(size) - 1;
    std::memcpy(buffer, out.data(), length);
    buffer[length] = 0;
    return int(length);
}

// ---------------------------------------------------------------- tags

GameResult pgnResultCode(const PgnHeader& header) {
    if (std::strstr(header.result, "1-0")) return WhiteWins;
    if (std::strstr(header.result, "0-1")) return BlackWins;
    if (std::strstr(header.result, "1/2-1/2")) return Draw;
    return Running;
}

namespace {

// The castling rook squares of the four rights are the standard corners.
bool hasStandardCastling(const Position& pos) {
    constexpr uint8_t corners[4] = {63, 56, 7, 0};  // h1, a1, h8, a8
    for (int right = 0; right < 4; right++) {
        if (!(pos.castlingRights & (1 << right))) return false;
        if (pos.castling->rookSquare[right] != corners[right]) return false;
    }
    return true;
}

}  // namespace

bool pgnGameIsChess960(const PgnHeader& header, const Position& start) {
    return header.chess960 || !hasStandardCastling(start);
}

bool isPgnTagLine(const char* line) {
    static const char* const Tags[] = {"[Event", "[Site",   "[Date", "[Round",    "[White",
                                       "[Black", "[Result", "[ECO",  "[PlyCount", "[EventDate"};
    for (const char* tag : Tags)
        if (std::strncmp(line, tag, std::strlen(tag)) == 0) return true;
    return false;
}

namespace {

bool lineIsComplete(const char* line) {
    size_t n = std::strlen(line);
    return n == 0 || line[n - 1] == '\n';
}

bool lineIsBlank(const char* line) {
    for (; *line; line++)
        if (*line != ' ' && *line != '\t' && *line != '\r' && *line != '\n') return false;
    return true;
}

void copyTagValue(char* field, size_t capacity, const char* value) {
    size_t n = 0;
    while (n + 1 < capacity && value[n] && value[n] != '"' && value[n] != '\n' && value[n] != '\r') {
        field[n] = value[n];
        n++;
    }
    field[n] = 0;
}

// A number after the tag's opening quote; the field keeps its value when none follows.
void readTagNumber(int32_t& field, const char* value) {
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    if (end == value) return;
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;
    field = int32_t(number);
}

bool readTextTag(PgnHeader& header, const char* line) {
    struct TextTag {
        const char* key;
        char* field;
        size_t capacity;
    };
    const TextTag tags[] = {
        {"White \"", header.white, sizeof header.white},
        {"Black \"", header.black, sizeof header.black},
        {"Result \"", header.result, sizeof header.result},
        {"Event \"", header.event, sizeof header.event},
        {"TimeControl \"", header.timeControl, sizeof header.timeControl},
        {"FEN \"", header.fen, sizeof header.fen},
    };
    for (const TextTag& tag : tags) {
        if (const char* at = std::strstr(line, tag.key)) {
            copyTagValue(tag.field, tag.capacity, at + std::strlen(tag.key));
            return true;
        }
    }
    return false;
}

// Chess960 games carry the variant as "fischerandom" or as "Chess960".
bool isChess960VariantTag(const char* line) {
    return std::strstr(line, "Variant \"fischerandom\"") || std::strstr(line, "Variant \"Chess960\"") ||
           std::strstr(line, "Variant \"chess960\"");
}

void readTagLine(PgnHeader& header, const char* line) {
    if (const char* at = std::strstr(line, "Current Ply \"")) readTagNumber(header.currentPly, at + 13);
    readTextTag(header, line);
    if (isChess960VariantTag(line)) header.chess960 = 1;
    if (std::strstr(line, "Termination \"")) header.timeForfeit = std::strstr(line, "time") ? 1 : 0;
    if (const char* at = std::strstr(line, "Round \"")) readTagNumber(header.round, at + 7);
    if (const char* at = std::strstr(line, "PlyCount \"")) readTagNumber(header.plyCount, at + 10);
}

void setHeaderDefaults(PgnHeader& header) {
    header = PgnHeader{};
    header.currentPly = -1;
    header.round = -1;
    std::strcpy(header.white, "X");
    std::strcpy(header.black, "X");
    std::strcpy(header.result, "X");
    std::strcpy(header.timeControl, "X");
}

// A game's movetext as it is read: kept within capacity - 1 bytes and
// zero-terminated, or not kept at all without a buffer.
struct MovetextSink {
    char* buffer;
    size_t capacity;
    size_t used = 0;

    void append(const char* text) {
        if (!buffer || used + 1 >= capacity) return;
        size_t n = std::min(std::strlen(text), capacity - 1 - used);
        std::memcpy(buffer + used, text, n);
        used += n;
        buffer[used] = 0;
    }
    void cutBackTo(size_t length) {
        if (!buffer || length >= used) return;
        used = length;
        buffer[used] = 0;
    }
};

// Reads on from a line that starts with '[' at a line start to the first line
// that does not, which is left in the buffer ("" at the end of the file). The
// run may be movetext after all, so every piece of it goes to the sink; the
// tags of its lines go to tags. True when one of its lines opens a game.
bool readBracketRun(PgnGameReader& reader, char* line, int lineSize, MovetextSink& sink, PgnHeader& tags) {
    bool opensGame = false;
    bool begins = true;
    for (;;) {
        sink.append(line);
        if (begins) {
            readTagLine(tags, line);
            opensGame = opensGame || isPgnTagLine(line);
        }
        if (!readLinePiece(reader.file, reader.place, line, size_t(lineSize))) {
            line[0] = 0;
            return opensGame;
        }
        begins = reader.atLineStart;
        reader.atLineStart = lineIsComplete(line);
        if (begins && line[0] != '[') return opensGame;
    }
}

// Reads lines into the sink up to the next game's tag section, which the
// reader keeps; false at the end of the file. Only the first piece of a line
// longer than the buffer can start a tag line.
bool readToNextTagSection(PgnGameReader& reader, MovetextSink& sink) {
    char line[PgnLineSize];
    while (readLinePiece(reader.file, reader.place, line, sizeof line)) {
        bool begins = reader.atLineStart;
        reader.atLineStart = lineIsComplete(line);
        if (!begins || line[0] != '[') {
            sink.append(line);
            continue;
        }
        size_t before = sink.used;
        PgnHeader tags;
        setHeaderDefaults(tags);
        if (readBracketRun(reader, line, sizeof line, sink, tags)) {
            sink.cutBackTo(before);
            reader.next = tags;
            reader.nextFirstLine = line;
            reader.nextFound = true;
            return true;
        }
        sink.append(line);  // bracket lines that open no game stay in the movetext
    }
    return false;
}

}  // namespace

void readPgnTags(PgnHeader& header, char* line, std::FILE* file, int lineSize) {
    if (!line || !file || lineSize < 2) return;
    TextReadPlace place{false};  // the line in the buffer was read already
    while (line[0] == '[') {
        readTagLine(header, line);
        if (!lineIsComplete(line)) skipRestOfLine(file, place);
        if (!readLinePiece(file, place, line, size_t(lineSize))) {
            line[0] = 0;
            return;
        }
    }
}

bool readNextPgnGame(PgnGameReader& reader, PgnHeader& header, char* movetext, size_t capacity) {
    setHeaderDefaults(header);
    MovetextSink sink{movetext, capacity};
    if (movetext && capacity > 0) movetext[0] = 0;
    if (!reader.file) return false;
    if (!reader.nextFound) {
        MovetextSink skipped{nullptr, 0};
        if (!readToNextTagSection(reader, skipped)) return false;
    }
    header = reader.next;
    reader.nextFound = false;
    // Movetext that follows the tags without the empty separator line still
    // belongs to the game.
    if (!lineIsBlank(reader.nextFirstLine.c_str())) sink.append(reader.nextFirstLine.c_str());
    readToNextTagSection(reader, sink);
    return true;
}

int readPgnGame(char* movetext, std::FILE* file, PgnHeader& header, int n, size_t capacity) {
    setHeaderDefaults(header);
    if (!movetext || capacity == 0) return 0;
    movetext[0] = 0;
    if (!file || n < 1) return 0;
    PgnGameReader reader;
    reader.file = file;
    PgnHeader skipped;
    for (int seen = 0; seen < n - 1; seen++)
        if (!readNextPgnGame(reader, skipped, nullptr, 0)) return seen;
    return readNextPgnGame(reader, header, movetext, capacity) ? n : n - 1;
}

std::string GamesCutShort::note(const std::string& move, int game) {
    if (++count > Listed) return {};
    return "Cannot play move " + move + " of game " + std::to_string(game) + " in " + path +
           "; the game is read up to it";
}

std::string GamesCutShort::summary() const {
    if (count == 0) return {};
    return std::to_string(count) + (count == 1 ? " game" : " games") + " of " + path +
           " read up to a move that cannot be played" +
           (count > Listed ? " (the first " + std::to_string(Listed) + " are listed)" : "");
}

// ---------------------------------------------------------------- movetext

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlankOrControl(char c) { return c == ' ' || (unsigned char)c < 14; }

// Castling written with zeros would otherwise read as a move number.
bool startsZeroCastling(const char* text, int p, int length) {
    return p + 2 < length && text[p] == '0' && text[p + 1] == '-' && text[p + 2] == '0';
}

// "--" and "Z0" are the null moves that analysis programs write, "Null" the
// one that the game record keeps and the writer puts out.
bool isNullMoveToken(const char* token) {
    return std::strcmp(token, "--") == 0 || std::strcmp(token, "Z0") == 0 || isNullMoveText(token);
}

// "e.p." after an en-passant capture belongs to that capture.
bool isEnPassantSuffix(const char* token) { return std::strcmp(token, "e.p.") == 0; }

bool isMoveToken(const char* token) {
    char c = token[0];
    return (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'Z') || (c == '0' && token[1] == '-' && token[2] == '0') ||
           isNullMoveToken(token);
}

// Returns the index after the bracket that closes the one at p, or length.
int skipBalanced(const char* text, int p, int length, char open, char close) {
    int depth = 0;
    for (; p < length; p++) {
        if (text[p] == open) depth++;
        if (text[p] == close && --depth == 0) return p + 1;
    }
    return length;
}

int readComment(GameRecord& record, const char* text, int p, int length) {
    char kept[PgnCommentLimit];
    int n = 0, depth = 0;
    for (; p < length; p++) {
        char c = text[p];
        if (c == '{' && depth++ == 0) continue;
        if (c == '}') {
            if (--depth == 0) {
                p++;
                break;
            }
            continue;
        }
        if (n < PgnCommentLimit) kept[n++] = c;
    }
    if (n > 0 && record.plyCount > 0) record.comment[record.plyCount - 1].assign(kept, size_t(n));
    return p;
}

bool startsAnnotation(char c) { return c == '$' || c == '(' || c == '[' || c == '{'; }

// Annotations written back to back ("{a}{b}", "(...)(...)") are all passed over,
// so none of them is mistaken for a move token.
int skipAnnotationsAt(GameRecord& record, const char* text, int p, int length) {
    while (p < length && startsAnnotation(text[p])) {
        if (text[p] == '$') {
            p++;
            while (p < length && isDigit(text[p])) p++;
        } else {
            if (text[p] == '(') p = skipBalanced(text, p, length, '(', ')');
            if (p < length && text[p] == '[') p = skipBalanced(text, p, length, '[', ']');
        }
        if (p < length && text[p] == '{') p = readComment(record, text, p, length);
    }
    return p;
}

// Spaces, a move number such as "12..." and spaces again before a move token.
int skipToToken(GameRecord& record, const char* text, int p, int length) {
    while (p < length && isBlankOrControl(text[p])) p = skipPgnAnnotation(record, text, p, length);
    while (p < length && (isDigit(text[p]) || text[p] == '.') && !startsZeroCastling(text, p, length))
        p = skipPgnAnnotation(record, text, p, length);
    while (p < length && isBlankOrControl(text[p])) p = skipPgnAnnotation(record, text, p, length);
    return p;
}

void reportUnplayableMove(const char* token) { postStatusMessage(std::string("Illegal move in PGN: ") + token); }

// Numbers beyond this are not move numbers of a game and are not read on.
constexpr int MaxShownMoveNumber = 1000000;

std::string numberedMoveText(int moveNumber, Color mover, const char* token) {
    return std::to_string(moveNumber) + (mover == Black ? "... " : ". ") + token;
}

}  // namespace

int skipPgnAnnotation(GameRecord& record, const char* text, int p, int length) {
    p++;
    if (p < 0) p = 0;
    return skipAnnotationsAt(record, text, p, length);
}

int readMoveToken(GameRecord& record, char* token, const char* text, int p, int length) {
    int n = 0;
    if (p >= 0 && p < length && text[p] != ' ') {
        while (p < length && (unsigned char)text[p] >= 14 && n < PgnTokenSize - 1) {
            token[n++] = text[p];
            p = skipPgnAnnotation(record, text, p, length);
            if (p >= length || text[p] == ' ') break;
        }
    }
    token[n] = 0;
    return p;
}

bool parseMovetext(GameRecord& record, const char* text, Position& pos, std::string* unplayed) {
    if (!text) return true;
    size_t fullLength = std::strlen(text);
    int length = fullLength > size_t(INT_MAX) ? INT_MAX : int(fullLength);
    int p = skipPgnAnnotation(record, text, -1, length);
    char token[PgnTokenSize];
    int moveNumber = 0;
    while (p < length) {
        if (startsZeroCastling(text, p, length)) {
            // A move without a move number before it is not read, as any other.
            p = readMoveToken(record, token, text, p, length);
            continue;
        }
        if (!isDigit(text[p])) {
            p = skipPgnAnnotation(record, text, p, length);
            continue;
        }
        moveNumber = 0;
        while (p < length && isDigit(text[p])) {
            moveNumber = std::min(moveNumber * 10 + (text[p] - '0'), MaxShownMoveNumber);
            p = skipPgnAnnotation(record, text, p, length);
        }
        while (p < length && text[p] == '.') p = skipPgnAnnotation(record, text, p, length);
        int tokens = pos.us() == Black ? 1 : 2;
        for (int i = 0; i < tokens && p < length; i++) {
            p = skipToToken(record, text, p, length);
            p = readMoveToken(record, token, text, p, length);
            if (isEnPassantSuffix(token)) {
                i--;  // the move slot is still open
                continue;
            }
            if (!isMoveToken(token)) continue;
            bool applied = isNullMoveToken(token) ? applyNullMove(pos, &record) : applyTextMove(token, pos, true, record);
            if (!applied) {
                reportUnplayableMove(token);
                if (unplayed) *unplayed = numberedMoveText(moveNumber, pos.us(), token);
                return false;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- results

namespace {

// The number after the first double quote that a digit follows, unless it opens
// a result text such as "1/2-1/2" or "1-0" (those are read from their markers).
bool quotedNumber(const char* text, float& value) {
    for (const char* q = std::strchr(text, '"'); q; q = std::strchr(q + 1, '"')) {
        if (!isDigit(q[1])) continue;
        char* end = nullptr;
        double number = std::strtod(q + 1, &end);
        if (*end == '/' || *end == '-') return false;
        value = float(number);
        return true;
    }
    return false;
}

bool containsAny(const char* text, const char* a, const char* b, const char* c) {
    return std::strstr(text, a) || std::strstr(text, b) || std::strstr(text, c);
}

}  // namespace

bool parseGameResult(const char* text, float* value, GameResult* code) {
    float v = 0.5f;
    GameResult result = Running;
    bool found = false;
    if (text) {
        if (containsAny(text, "1/2-1/2", "|Draw", "0.5")) v = 0.5f, result = Draw, found = true;
        if (containsAny(text, "0-1", "|Black", "0.0")) v = 0.0f, result = BlackWins, found = true;
        if (containsAny(text, "1-0", "|White", "1.0")) v = 1.0f, result = WhiteWins, found = true;
        if (quotedNumber(text, v)) found = true;
    }
    if (!found) v = 0.5f;
    if (value) *value = v;
    if (code) *code = result;
    return found;
}
