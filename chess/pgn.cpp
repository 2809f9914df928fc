// PGN writing and reading. Every reader is bounded by its buffer: long lines
// are read in pieces, tag values and comments are cut to their fields, a
// movetext past its buffer is cut between two words with the loss counted, and
// a movetext that does not apply stops the game instead of playing on out of
// step. What of a game could not be read is said in one way for every reader.
#include "chess/pgn.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/text_lines.h"
#include "common/decimal_text.h"
#include "common/run_mode.h"
#include "platform/file_append.h"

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

// The game is made whole first and goes into the file in one append: copies
// of the program that share a game file never split each other's games, and
// a game after the half of one that a stopped copy left starts a line of its
// own, so that its tags are read as tags.
bool appendGameToPgnFile(const char* path, int round, const PgnGameTags& tags) {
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
    platform::SystemError error;
    platform::AppendResult appended = platform::appendText(path, out, platform::AppendPlace::LineStart, error);
    if (appended == platform::AppendResult::NotOpened) postStatusMessage("Cannot Open File.");
    return appended == platform::AppendResult::Appended;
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

bool isBlankOrControl(char c) { return c == ' ' || (unsigned char)c < 14; }

// A game's movetext as it is read: kept within capacity - 1 bytes and
// zero-terminated, or not kept at all without a buffer. What does not fit is
// counted, and nothing after it is kept, so the text never skips a part.
struct MovetextSink {
    char* buffer;
    size_t capacity;
    size_t used = 0;
    size_t lost = 0;
    bool cutInWord = false;  // the first byte left out continues a word

    struct Mark {
        size_t used, lost;
    };

    void append(const char* text) {
        if (!buffer) return;
        size_t length = std::strlen(text);
        if (lost > 0) {
            lost += length;
            return;
        }
        size_t room = capacity > used + 1 ? capacity - 1 - used : 0;
        size_t n = std::min(length, room);
        std::memcpy(buffer + used, text, n);
        used += n;
        buffer[used] = 0;
        if (n < length) {
            lost = length - n;
            cutInWord = !isBlankOrControl(text[n]);
        }
    }
    Mark mark() const { return {used, lost}; }
    // Takes back what was appended after the mark, lost bytes included.
    void cutBackTo(Mark at) {
        if (!buffer || at.used > used) return;
        used = at.used;
        lost = at.lost;
        if (lost == 0) cutInWord = false;
        buffer[used] = 0;
    }
    // A word cut by the buffer's end is left out whole: its first part would
    // read as another move, or as none.
    void endAtWholeWord() {
        if (!buffer || lost == 0 || !cutInWord) return;
        size_t end = used;
        while (end > 0 && !isBlankOrControl(buffer[end - 1])) end--;
        lost += used - end;
        used = end;
        buffer[used] = 0;
        cutInWord = false;
    }
};

// An escape line ('%') or a comment line (';') among the tags is passed over
// without ending them.
bool isPassedOverLine(const char* line) { return line[0] == '%' || line[0] == ';'; }

// Reads on from a line that starts with '[' at a line start to the first line
// that does not, which is left in the buffer ("" at the end of the file). The
// run may be movetext after all, so every piece of it goes to the sink; the
// tags of its lines go to tags. True when one of its lines opens a game.
bool readBracketRun(PgnGameReader& reader, char* line, int lineSize, MovetextSink& sink, PgnHeader& tags) {
    bool opensGame = false;
    bool begins = true;
    for (;;) {
        sink.append(line);
        if (begins && line[0] == '[') {
            readTagLine(tags, line);
            opensGame = opensGame || isPgnTagLine(line);
        }
        if (!readLinePiece(reader.file, reader.place, line, size_t(lineSize))) {
            line[0] = 0;
            return opensGame;
        }
        begins = reader.atLineStart;
        reader.atLineStart = lineIsComplete(line);
        if (begins && line[0] != '[' && !isPassedOverLine(line)) return opensGame;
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
        MovetextSink::Mark before = sink.mark();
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
    sink.endAtWholeWord();
    reader.movetextLost = sink.lost;
    return true;
}

int readPgnGame(char* movetext, std::FILE* file, PgnHeader& header, int n, size_t capacity, size_t* movetextLost) {
    setHeaderDefaults(header);
    if (movetextLost) *movetextLost = 0;
    if (!movetext || capacity == 0) return 0;
    movetext[0] = 0;
    if (!file || n < 1) return 0;
    PgnGameReader reader;
    reader.file = file;
    PgnHeader skipped;
    for (int seen = 0; seen < n - 1; seen++)
        if (!readNextPgnGame(reader, skipped, nullptr, 0)) return seen;
    if (!readNextPgnGame(reader, header, movetext, capacity)) return n - 1;
    if (movetextLost) *movetextLost = reader.movetextLost;
    return n;
}

namespace {

GamesCutShort::Kind lossKind(const GameLoss& loss) {
    using End = MovetextRead::End;
    if (loss.startUnreadable) return GamesCutShort::UnreadableStart;
    // A move that cannot be played comes before the buffer's end; a block left
    // open at that end is the cut's doing.
    if (loss.read.end == End::UnplayableMove) return GamesCutShort::UnplayableMove;
    if (loss.movetextLost > 0) return GamesCutShort::MovetextCut;
    if (loss.read.end != End::Whole) return GamesCutShort::UnclosedBlock;
    return GamesCutShort::Kinds;
}

std::string gamesOf(int count, const std::string& path) {
    return std::to_string(count) + (count == 1 ? " game" : " games") + " of " + path;
}

}  // namespace

std::string gameLossText(const GameLoss& loss, const std::string& game) {
    const MovetextRead& read = loss.read;
    switch (lossKind(loss)) {
    case GamesCutShort::UnplayableMove:
        return "Cannot play move " + read.unplayed + " of " + game + "; the game is read up to it";
    case GamesCutShort::UnreadableStart:
        return "The FEN tag of " + game + " does not read; the game is passed over";
    case GamesCutShort::UnclosedBlock: {
        const char* block = read.end == MovetextRead::End::UnclosedVariation ? "A variation" : "A comment";
        std::string where = read.lastMove.empty() ? "before the first move" : "after move " + read.lastMove;
        return std::string(block) + " opened " + where + " of " + game + " is not closed; the game is read up to it";
    }
    case GamesCutShort::MovetextCut:
        return "The movetext of " + game + " is longer than " + std::to_string(loss.movetextLimit) +
               " bytes: its last " + std::to_string(loss.movetextLost) + " bytes are lost, and " +
               (read.lastMove.empty() ? std::string("no move of it is read")
                                      : "the last move read is " + read.lastMove);
    default: return {};
    }
}

std::string GamesCutShort::note(const GameLoss& loss, int game) {
    Kind kind = lossKind(loss);
    if (kind == Kinds) return {};
    counts[kind]++;
    if (++count > Listed) return {};
    listed[kind]++;
    return gameLossText(loss, "game " + std::to_string(game) + " in " + path);
}

std::vector<std::string> GamesCutShort::summary() const {
    static const char* const What[Kinds] = {
        " read up to a move that cannot be played",
        " passed over for a FEN tag that does not read",
        " read up to a variation or comment that is not closed",
        " cut at the reader's buffer",
    };
    std::vector<std::string> lines;
    for (int kind = 0; kind < Kinds; kind++) {
        if (counts[kind] == 0) continue;
        std::string line = gamesOf(counts[kind], path) + What[kind];
        if (listed[kind] == 0)
            line += " (none of them is listed)";
        else if (listed[kind] < counts[kind])
            line += " (the first " + std::to_string(listed[kind]) + " are listed)";
        lines.push_back(line);
    }
    return lines;
}

// ---------------------------------------------------------------- movetext

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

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

// The game termination markers end the movetext: what follows them is not the game's.
bool isResultToken(const char* token) {
    return std::strcmp(token, "1-0") == 0 || std::strcmp(token, "0-1") == 0 || std::strcmp(token, "1/2-1/2") == 0 ||
           std::strcmp(token, "*") == 0;
}

// One movetext being scanned: the record that takes its comments, and the
// outermost variation or comment that the text ends inside ('(' or '{').
struct MovetextScan {
    GameRecord& record;
    const char* text;
    int length;
    char unclosed = 0;
};

bool atLineStart(const MovetextScan& s, int p) { return p == 0 || isLineEnd(s.text[p - 1]); }

int skipToLineEnd(const MovetextScan& s, int p) {
    while (p < s.length && !isLineEnd(s.text[p])) p++;
    return p;
}

void keepComment(MovetextScan& s, const char* text, int n) {
    n = std::min(n, PgnCommentLimit);
    if (n > 0 && s.record.plyCount > 0) s.record.comment[s.record.plyCount - 1].assign(text, size_t(n));
}

// A comment in braces, nested braces counted; kept for the last move when asked.
int readBraceComment(MovetextScan& s, int p, bool keep) {
    char kept[PgnCommentLimit];
    int n = 0, depth = 0;
    for (; p < s.length; p++) {
        char c = s.text[p];
        if (c == '{' && depth++ == 0) continue;
        if (c == '}') {
            if (--depth == 0) {
                if (keep) keepComment(s, kept, n);
                return p + 1;
            }
            continue;
        }
        if (n < PgnCommentLimit) kept[n++] = c;
    }
    if (keep) keepComment(s, kept, n);
    s.unclosed = '{';
    return p;
}

// A ';' comment runs to the end of its line.
int readLineComment(MovetextScan& s, int p, bool keep) {
    int end = skipToLineEnd(s, p + 1);
    if (keep) keepComment(s, s.text + p + 1, end - p - 1);
    return end;
}

// Returns the index after the ')' that closes the '(' at p. Comments and
// escape lines inside are passed over whole, so a bracket in them counts for nothing.
int skipVariation(MovetextScan& s, int p) {
    int depth = 0;
    while (p < s.length) {
        char c = s.text[p];
        if (c == '{') {
            p = readBraceComment(s, p, false);
            continue;
        }
        if (c == ';' || (c == '%' && atLineStart(s, p))) {
            p = skipToLineEnd(s, p);
            continue;
        }
        if (c == '(') depth++;
        if (c == ')' && --depth == 0) return p + 1;
        p++;
    }
    s.unclosed = '(';
    return p;
}

// Returns the index after the bracket that closes the one at p, or length.
int skipBracketBlock(const MovetextScan& s, int p) {
    int depth = 0;
    for (; p < s.length; p++) {
        if (s.text[p] == '[') depth++;
        if (s.text[p] == ']' && --depth == 0) return p + 1;
    }
    return s.length;
}

bool startsAnnotation(const MovetextScan& s, int p) {
    char c = s.text[p];
    return c == '$' || c == '(' || c == '[' || c == '{' || c == ';' || (c == '%' && atLineStart(s, p));
}

// Annotations written back to back ("{a}{b}", "(...)(...)") are all passed over,
// so none of them is mistaken for a move token.
int skipAnnotationsAt(MovetextScan& s, int p) {
    while (p < s.length && startsAnnotation(s, p)) {
        switch (s.text[p]) {
        case '$':
            p++;
            while (p < s.length && isDigit(s.text[p])) p++;
            break;
        case '(': p = skipVariation(s, p); break;
        case '[': p = skipBracketBlock(s, p); break;
        case '{': p = readBraceComment(s, p, true); break;
        case ';': p = readLineComment(s, p, true); break;
        default: p = skipToLineEnd(s, p);  // an escape line
        }
    }
    return p;
}

int advance(MovetextScan& s, int p) {
    p++;
    if (p < 0) p = 0;
    return skipAnnotationsAt(s, p);
}

int readToken(MovetextScan& s, char* token, int p) {
    int n = 0;
    if (p >= 0 && p < s.length && s.text[p] != ' ') {
        while (p < s.length && (unsigned char)s.text[p] >= 14 && n < PgnTokenSize - 1) {
            token[n++] = s.text[p];
            p = advance(s, p);
            if (p >= s.length || s.text[p] == ' ') break;
        }
    }
    token[n] = 0;
    return p;
}

// Digits that are not a result ("1-0", "1/2-1/2") nor castling with zeros:
// a move number, with or without its dots.
bool startsMoveNumber(const char* text, int p, int length) {
    if (!isDigit(text[p]) || startsZeroCastling(text, p, length)) return false;
    while (p < length && isDigit(text[p])) p++;
    return p >= length || (text[p] != '-' && text[p] != '/');
}

// Numbers beyond this are not move numbers of a game and are not read on.
constexpr int MaxShownMoveNumber = 1000000;

int readMoveNumber(MovetextScan& s, int p, int& number) {
    number = 0;
    while (p < s.length && isDigit(s.text[p])) {
        number = std::min(number * 10 + (s.text[p] - '0'), MaxShownMoveNumber);
        p = advance(s, p);
    }
    while (p < s.length && s.text[p] == '.') p = advance(s, p);
    return p;
}

void reportUnplayableMove(const char* token) { postStatusMessage(std::string("Illegal move in PGN: ") + token); }

void reportUnclosedBlock(const MovetextRead& read) {
    std::string block = read.end == MovetextRead::End::UnclosedVariation ? "variation" : "comment";
    std::string where = read.lastMove.empty() ? "before the first move" : "after " + read.lastMove;
    postStatusMessage("Unclosed " + block + " in PGN " + where);
}

std::string numberedMoveText(int moveNumber, Color mover, const char* token) {
    return std::to_string(moveNumber) + (mover == Black ? "... " : ". ") + token;
}

}  // namespace

int skipPgnAnnotation(GameRecord& record, const char* text, int p, int length) {
    MovetextScan s{record, text, length};
    return advance(s, p);
}

int readMoveToken(GameRecord& record, char* token, const char* text, int p, int length) {
    MovetextScan s{record, text, length};
    return readToken(s, token, p);
}

// Tokens are read one after another: a move number sets the number that the
// notes give, and a move needs none before it. The number goes on after
// Black's moves, for the moves written without one.
bool parseMovetext(GameRecord& record, const char* text, Position& pos, MovetextRead* read) {
    MovetextRead unused;
    MovetextRead& out = read ? *read : unused;
    out = MovetextRead{};
    if (!text) return true;
    size_t fullLength = std::strlen(text);
    MovetextScan s{record, text, fullLength > size_t(INT_MAX) ? INT_MAX : int(fullLength)};
    int p = advance(s, -1);
    char token[PgnTokenSize];
    int moveNumber = 1;
    while (p < s.length) {
        if (isBlankOrControl(text[p])) {
            p = advance(s, p);
            continue;
        }
        if (startsMoveNumber(text, p, s.length)) {
            p = readMoveNumber(s, p, moveNumber);
            continue;
        }
        p = readToken(s, token, p);
        if (isResultToken(token)) break;
        if (isEnPassantSuffix(token) || !isMoveToken(token)) continue;
        Color mover = pos.us();
        bool applied = isNullMoveToken(token) ? applyNullMove(pos, &record) : applyTextMove(token, pos, true, record);
        if (!applied) {
            reportUnplayableMove(token);
            out.end = MovetextRead::End::UnplayableMove;
            out.unplayed = numberedMoveText(moveNumber, mover, token);
            return false;
        }
        out.lastMove = numberedMoveText(moveNumber, mover, token);
        if (mover == Black) moveNumber = std::min(moveNumber + 1, MaxShownMoveNumber);
    }
    if (s.unclosed == 0) return true;
    out.end = s.unclosed == '(' ? MovetextRead::End::UnclosedVariation : MovetextRead::End::UnclosedComment;
    reportUnclosedBlock(out);
    return false;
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

// A label written bare as the text's last word ("... 0 1 0.55", also "[0.05]"),
// read whole: the markers above would take "0.55" for the draw it starts
// with. Only a word with a decimal point is a label; a whole number there is
// the position's move number.
bool bareNumber(const char* text, float& value) {
    std::string_view word = text;
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == ';' ||
                             word.back() == '\r' || word.back() == '\n'))
        word.remove_suffix(1);
    size_t start = word.find_last_of(" \t;");
    word.remove_prefix(start == std::string_view::npos ? 0 : start + 1);
    if (word.size() >= 2 && word.front() == '[' && word.back() == ']') word = word.substr(1, word.size() - 2);
    if (word.empty() || !isDigit(word.front()) || word.find('.') == std::string_view::npos) return false;
    std::optional<double> number = wholeDecimalNumber(word);
    if (!number) return false;
    value = float(*number);
    return true;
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
        if (quotedNumber(text, v) || bareNumber(text, v)) found = true;
    }
    if (!found) v = 0.5f;
    if (value) *value = v;
    if (code) *code = result;
    return found;
}
