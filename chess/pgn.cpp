// PGN writing and reading. Every reader is bounded by its buffer: long lines
// are read in pieces, tag values and comments are cut to their fields, a
// movetext past its buffer is cut between two words with the loss counted, and
// a movetext that does not apply stops the game instead of playing on out of
// step. What of a game could not be read is said in one way for every reader.
#include "chess/pgn.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/text_encoding.h"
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

std::string startTagLines(const GameRecord& game) {
    char fen[FenBufferSize];
    writeFen(fen, game.startPosition);
    return pgnTagLine("FEN", fen) + pgnTagLine("SetUp", "1");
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

int32_t wholeSecondsOfMinutes(double minutes) {
    double seconds = minutes * 60.0;
    if (std::isnan(seconds)) return 0;
    return int32_t(std::clamp(seconds, double(INT32_MIN), double(INT32_MAX)));
}

std::string pgnTagLine(std::string_view name, std::string_view value) {
    std::string line = "[";
    line.append(name).append(" \"");
    for (char c : value) {
        if (c == '"' || c == '\\') line += '\\';
        line += c;
    }
    return line + "\"]\n";
}

// The game is made whole first and goes into the file in one append: copies
// of the program that share a game file never split each other's games, and
// a game after the half of one that a stopped copy left starts a line of its
// own, so that its tags are read as tags.
bool appendGameToPgnFile(const char* path, int round, const PgnGameTags& tags) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (const std::tm* at = std::localtime(&now)) local = *at;

    std::string out = pgnTagLine("Event", "Velkin Chess Game");
    char value[160];
    std::snprintf(value, sizeof value, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    out += pgnTagLine("Date", value);
    if (round >= 0) out += pgnTagLine("Round", std::to_string(round));
    if (chess960) out += pgnTagLine("Variant", "fischerandom");
    std::snprintf(value, sizeof value, "%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
    out += pgnTagLine("Time", value);
    std::snprintf(value, sizeof value, "%d+%.1f", int(tags.baseSeconds), tags.incrementSeconds);
    out += pgnTagLine("TimeControl", value);
    out += pgnTagLine("Current Ply", std::to_string(currentPosition.ply));
    out += pgnTagLine("White", gameFileText(tags.white));
    out += pgnTagLine("Black", gameFileText(tags.black));
    out += pgnTagLine("Result", resultText(gameResult));
    if (!startsFromStandardPosition(currentGame)) out += startTagLines(currentGame);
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
        if (chess960) out += pgnTagLine("Variant", "fischerandom");
        out += startTagLines(currentGame) + "\n";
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

// Whatever its name, a tag opens a game: games of set-up positions (a FEN tag
// first) and lichess's variant games (a Variant tag alone) have none of the
// usual ones. The name may hold blanks ("Current Ply"); the value is not
// looked at, so a line cut within it still counts.
bool isPgnTagLine(const char* line) {
    if (!line) return false;
    while (*line == ' ' || *line == '\t') line++;
    if (*line++ != '[') return false;
    while (*line == ' ' || *line == '\t') line++;
    if (!std::isalnum((unsigned char)*line) && *line != '_') return false;
    while (*line && *line != '"' && *line != '[' && *line != ']' && *line != '\n' && *line != '\r') line++;
    return *line == '"';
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

bool isLineEndChar(char c) { return c == '\n' || c == '\r'; }

// One tag of a tag line: [Name "value"], the value read with its escapes.
struct TagPair {
    std::string name;
    std::string value;
    bool cut = false;  // the value runs past the piece of the line that was read
};

// The tags of a line in order, each a '[', a name and a quoted value, with
// blanks allowed around the name. In a value \" is a quote and \\ a
// backslash; a value without its closing quote runs to the line's end.
std::vector<TagPair> tagPairsOf(const char* line) {
    std::vector<TagPair> pairs;
    for (const char* p = std::strchr(line, '['); p; p = std::strchr(p, '[')) {
        p++;
        while (*p == ' ' || *p == '\t') p++;
        const char* nameStart = p;
        while (*p && *p != '"' && *p != '[' && *p != ']' && !isLineEndChar(*p)) p++;
        if (*p != '"') continue;
        const char* nameEnd = p;
        while (nameEnd > nameStart && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t')) nameEnd--;
        TagPair pair{std::string(nameStart, nameEnd), {}};
        for (p++; *p && *p != '"' && !isLineEndChar(*p); p++) {
            if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) p++;
            pair.value += *p;
        }
        pair.cut = *p == 0;
        if (*p == '"') p++;
        if (!pair.name.empty()) pairs.push_back(std::move(pair));
    }
    return pairs;
}

// A value too long for its field is cut between two characters.
void copyTagValue(char* field, size_t capacity, const std::string& value) {
    size_t n = utf8CutLength(value, capacity - 1);
    std::memcpy(field, value.data(), n);
    field[n] = 0;
}

// A number at the value's start; the field keeps its value when none is there.
void readTagNumber(int32_t& field, const std::string& value) {
    const char* text = value.c_str();
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (end == text) return;
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;
    field = int32_t(number);
}

// The Variant tag's value compared without case, blanks, hyphens and
// underscores: "Chess 960" and "chess960" are one variant.
std::string variantKey(const std::string& value) {
    std::string key;
    for (char c : value)
        if (c != ' ' && c != '\t' && c != '-' && c != '_') key += char(std::tolower((unsigned char)c));
    return key;
}

// Standard chess (from the start or from a set-up position) and Chess960 are
// played; any other variant is kept by its name, and its game is passed over.
void readVariantTag(PgnHeader& header, const std::string& value) {
    static const char* const Chess960[] = {"chess960", "fischerandom", "fischerrandom"};
    static const char* const Chess[] = {"", "standard", "chess", "normal", "fromposition"};
    std::string key = variantKey(value);
    auto named = [&key](const auto& names) {
        return std::find(std::begin(names), std::end(names), key) != std::end(names);
    };
    bool chess960Named = named(Chess960);
    if (chess960Named) header.chess960 = 1;
    if (chess960Named || named(Chess))
        header.variant[0] = 0;
    else
        copyTagValue(header.variant, sizeof header.variant, value);
}

// lichess writes "Time forfeit", cutechess "time forfeit".
bool speaksOfTime(const std::string& value) {
    std::string lower;
    for (char c : value) lower += char(std::tolower((unsigned char)c));
    return lower.find("time") != std::string::npos;
}

// Values are held as UTF-8, whichever encoding the file has; a value that
// runs past the piece read is judged without the character the piece cuts.
void readTag(PgnHeader& header, const TagPair& tag) {
    const std::string& name = tag.name;
    const std::string value = tag.cut ? utf8FromCutFileText(tag.value) : utf8FromFileText(tag.value);
    if (name == "White") copyTagValue(header.white, sizeof header.white, value);
    if (name == "Black") copyTagValue(header.black, sizeof header.black, value);
    if (name == "Result") copyTagValue(header.result, sizeof header.result, value);
    if (name == "Event") copyTagValue(header.event, sizeof header.event, value);
    if (name == "TimeControl") copyTagValue(header.timeControl, sizeof header.timeControl, value);
    if (name == "FEN") copyTagValue(header.fen, sizeof header.fen, value);
    if (name == "Variant") readVariantTag(header, value);
    if (name == "Termination") header.timeForfeit = speaksOfTime(value) ? 1 : 0;
    if (name == "Current Ply") readTagNumber(header.currentPly, value);
    if (name == "Round") readTagNumber(header.round, value);
    if (name == "PlyCount") readTagNumber(header.plyCount, value);
}

// The names of a game's tags so far: a section of many tags is looked up
// once a line, whatever its length.
using TagNames = std::unordered_set<std::string>;

// Reads the tags of one line into the header; their names go where a place is given.
void readTagLine(PgnHeader& header, const char* line, TagNames* names = nullptr) {
    for (const TagPair& tag : tagPairsOf(line)) {
        readTag(header, tag);
        if (names) names->insert(tag.name);
    }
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

// No Result tag (the header keeps its default), or "*" there: the game's
// termination marker gives its result, as for a game without tags. Every
// reader of games (the book builder, the workbench, Load PGN) takes the
// result from the header, so it is settled here once.
bool resultLeftOpen(const PgnHeader& header) {
    return std::strcmp(header.result, "X") == 0 || std::strcmp(header.result, "*") == 0;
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

    void append(const char* text) { append(std::string_view(text)); }
    void append(std::string_view text) {
        if (!buffer) return;
        size_t length = text.size();
        if (lost > 0) {
            lost += length;
            return;
        }
        size_t room = capacity > used + 1 ? capacity - 1 - used : 0;
        size_t n = std::min(length, room);
        std::memcpy(buffer + used, text.data(), n);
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

// The next piece of the file itself, or of the text when there is no file,
// past the pieces held; its length, 0 at the end.
size_t readFilePiece(PgnGameReader& reader, char* line, int lineSize) {
    return reader.file ? readLinePiece(reader.file, reader.place, line, size_t(lineSize))
                       : readLinePiece(reader.text, reader.place, line, size_t(lineSize));
}

// The next piece of the reader's file, or of its text when it has no file,
// and whether it begins a line; false at the end, with the line left empty.
bool readNextPiece(PgnGameReader& reader, char* line, int lineSize, bool& begins) {
    size_t read = 0;
    std::string held;
    if (takeHeldPiece(reader.ahead, held)) {
        read = std::min(held.size(), size_t(lineSize) - 1);
        std::memcpy(line, held.data(), read);
        line[read] = 0;
    } else {
        read = readFilePiece(reader, line, lineSize);
    }
    if (read == 0) {
        line[0] = 0;
        return false;
    }
    begins = reader.atLineStart;
    reader.atLineStart = lineIsComplete(line);
    return true;
}

// A line whose first mark is a bracket: a tag line, or a bracket block of the
// movetext. Tag lines may be indented.
bool startsBracketLine(const char* line) {
    while (*line == ' ' || *line == '\t') line++;
    return *line == '[';
}

bool isResultToken(const char* token);

// The words of the movetext as parseMovetext reads them, read piece by piece:
// what is inside a comment, variation, bracket block, escape line or
// rest-of-line comment is no word. A game's termination marker ends its
// movetext, and the next word after it begins a game without tags (the tag
// section of a game may be empty, as in pgn-extract's --notags output). A
// word is one that parseMovetext acts on: a move number, a move or a result;
// stray closing marks and NAGs begin nothing.
class MovetextWords {
  public:
    // ended: no game is open, so the first word begins one (before a file's
    // first tags).
    explicit MovetextWords(bool ended) : ended_(ended) {}
    // Reads a piece (begins: it begins a line); gives the offset in it of the
    // word that begins a game, or npos. A piece of a bracket run (reportStart
    // false) is read for its blocks and markers only: a word in it begins no
    // game, and stays with the game before it, if any.
    size_t read(const char* piece, bool begins, bool reportStart = true) {
        for (size_t i = 0; piece[i]; i++) {
            char c = piece[i];
            bool lineStart = i == 0 ? begins : isLineEndChar(piece[i - 1]);
            if (toLineEnd_) {
                if (isLineEndChar(c)) toLineEnd_ = false;
                continue;
            }
            if (braces_ > 0) {
                braces_ += c == '{' ? 1 : c == '}' ? -1 : 0;
                continue;
            }
            if (brackets_ > 0) {
                brackets_ += c == '[' ? 1 : c == ']' ? -1 : 0;
                continue;
            }
            if (variations_ > 0) {  // comments and escape lines inside count for nothing
                if (c == '{') braces_ = 1;
                if (c == ';' || (c == '%' && lineStart)) toLineEnd_ = true;
                variations_ += c == '(' ? 1 : c == ')' ? -1 : 0;
                continue;
            }
            if (isBlankOrControl(c) || c == '{' || c == '(' || c == '[' || c == ';' || (c == '%' && lineStart)) {
                endToken();
                braces_ = c == '{';
                variations_ = c == '(';
                brackets_ = c == '[';
                toLineEnd_ = c == ';' || c == '%';
                continue;
            }
            if (reportStart && tokenLength_ == 0 && ended_ && beginsGame(c)) {
                ended_ = false;
                return i;
            }
            if (tokenLength_ < sizeof token_ - 1) token_[tokenLength_] = c;
            tokenLength_++;
        }
        return std::string::npos;
    }

    // The end of the file ends the last word.
    void finish() { endToken(); }
    // How deep the comments are nested where the reading stands; 0 outside one.
    int commentDepth() const { return braces_; }
    // The marker that ended the game; empty before one.
    const std::string& result() const { return result_; }

  private:
    static bool beginsGame(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'Z') || c == '*' || c == '-';
    }
    // A result after a move number ("3. *") ends the game as well.
    void endToken() {
        if (tokenLength_ == 0) return;
        bool whole = tokenLength_ < sizeof token_;
        token_[std::min(tokenLength_, sizeof token_ - 1)] = 0;
        const char* word = token_;
        while (*word >= '0' && *word <= '9') word++;
        word = *word == '.' ? word + std::strspn(word, ".") : token_;
        if (whole && isResultToken(word) && !ended_) {
            ended_ = true;
            result_ = word;
        }
        tokenLength_ = 0;
    }

    bool ended_;
    int braces_ = 0, variations_ = 0, brackets_ = 0;
    bool toLineEnd_ = false;  // in a ';' comment or an escape line
    char token_[16] = {};     // the start of the word being read
    size_t tokenLength_ = 0;
    std::string result_;
};

// From a blank line that begins a line on, passes over whole blank lines:
// true when a line that is not blank follows them, and it is in the buffer.
bool passBlankLines(PgnGameReader& reader, char* line, int lineSize) {
    bool begins = true;
    while (lineIsBlank(line)) {
        if (!lineIsComplete(line) || !readNextPiece(reader, line, lineSize, begins)) return false;
    }
    return true;
}

// A line of tags none of which the game has yet: after blank lines, it goes
// on with the game's tags. One that repeats a tag begins the next game.
bool continuesTags(const char* line, const TagNames& names) {
    if (!startsBracketLine(line)) return false;
    std::vector<TagPair> pairs = tagPairsOf(line);
    for (const TagPair& pair : pairs)
        if (names.count(pair.name)) return false;
    return !pairs.empty();
}

// Reads on from a bracket line at a line start to the first line that is
// not one, which is left in the buffer ("" at the end of the file); it
// begins a line. The run may be movetext after all, so every piece of it goes
// to the sink and to the game's words; the tags of its lines go to tags. True
// when one of its lines opens a game; then blank lines among its tags do not end it.
bool readBracketRun(PgnGameReader& reader, char* line, int lineSize, MovetextSink& sink, MovetextWords& words,
                    PgnHeader& tags) {
    bool begins = true, opensGame = false;
    TagNames names;
    for (;;) {
        sink.append(line);
        words.read(line, begins, false);
        if (begins && startsBracketLine(line)) {
            readTagLine(tags, line, &names);
            opensGame = opensGame || isPgnTagLine(line);
        }
        if (!readNextPiece(reader, line, lineSize, begins)) return opensGame;
        if (!begins || startsBracketLine(line) || isPassedOverLine(line)) continue;
        if (!opensGame || !passBlankLines(reader, line, lineSize) || !continuesTags(line, names)) return opensGame;
    }
}

// Whether a comment at the given depth closes in the piece; the depth goes
// down as it would for the movetext's words.
bool closesComment(const char* piece, int& depth) {
    for (; *piece; piece++) {
        depth += *piece == '{' ? 1 : *piece == '}' ? -1 : 0;
        if (depth == 0) return true;
    }
    return false;
}

// A tag line in a comment that is still open: a comment that closes takes it,
// and every other tag line it quotes, however many lines on; otherwise the
// comment is not closed and the tag line begins the next game. The look goes
// at most a movetext buffer's length past the line given (and the rest of a
// piece): a comment that closes further on could not be kept whole in the
// buffer, and counts as not closed. The pieces read ahead are held for the
// reader with their brace balance, so each byte of the file is looked at
// ahead once, however many tag lines the comment quotes or however many
// games follow a comment that is never closed. The reading stands after the
// tags, at the line given (it begins a line).
bool commentClosesAhead(PgnGameReader& reader, const char* after, int depth) {
    if (depth == 0 || closesComment(after, depth)) return true;
    if (commentClosesInHeld(reader.ahead, depth)) return true;
    char piece[PgnLineSize];
    while (reader.ahead.bytes < PgnMovetextSize) {
        size_t read = readFilePiece(reader, piece, int(sizeof piece));
        if (read == 0) return false;
        holdPiece(reader.ahead, std::string(piece, read));
        if (commentClosesInHeld(reader.ahead, depth)) return true;
    }
    return false;
}

// Reads lines into the sink up to the next game, which the reader keeps: its
// tag section, or the word that begins a game without tags. False at the end
// of the file. The reading starts with the first line when one is given (a
// line already read, that begins a line). Only the first piece of a line
// longer than the buffer can start a tag line.
bool readToNextGame(PgnGameReader& reader, MovetextSink& sink, MovetextWords& words, const std::string& first = {}) {
    char line[PgnLineSize];
    bool pending = !lineIsBlank(first.c_str());
    if (pending) {
        size_t n = std::min(first.size(), sizeof line - 1);
        std::memcpy(line, first.data(), n);
        line[n] = 0;
    }
    bool begins = true;
    while (pending || readNextPiece(reader, line, int(sizeof line), begins)) {
        if (pending) begins = true;
        pending = false;
        if (!begins || !startsBracketLine(line)) {
            size_t start = words.read(line, begins);
            if (start == std::string::npos) {
                sink.append(line);
                continue;
            }
            sink.append(std::string_view(line, start));
            setHeaderDefaults(reader.next);
            reader.nextFirstLine = line + start;
            reader.nextFound = true;
            return true;
        }
        MovetextSink::Mark before = sink.mark();
        PgnHeader tags;
        setHeaderDefaults(tags);
        bool inComment = words.commentDepth() > 0;
        bool opensGame = readBracketRun(reader, line, sizeof line, sink, words, tags);
        if (opensGame && inComment && commentClosesAhead(reader, line, words.commentDepth())) opensGame = false;
        if (opensGame) {
            sink.cutBackTo(before);
            reader.next = tags;
            reader.nextFirstLine = line;
            reader.nextFound = true;
            return true;
        }
        // Bracket lines that open no game, or that a comment takes, stay in
        // the movetext, and the line after them is read as any other.
        pending = line[0] != 0;
    }
    return false;
}

}  // namespace

void readPgnTags(PgnHeader& header, char* line, std::FILE* file, int lineSize) {
    if (!line || !file || lineSize < 2) return;
    // The line in the buffer was read already; a mark may stand where the next one begins.
    TextReadPlace place{lineIsComplete(line)};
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
    if (!reader.nextFound) {
        MovetextSink skipped{nullptr, 0};
        MovetextWords beforeFirstGame(true);
        if (!readToNextGame(reader, skipped, beforeFirstGame)) return false;
    }
    header = reader.next;
    reader.nextFound = false;
    // Movetext that follows the tags without the empty separator line still
    // belongs to the game; a tag line that repeats one of its tags begins the next.
    std::string first = std::move(reader.nextFirstLine);
    reader.nextFirstLine.clear();
    MovetextWords words(false);
    readToNextGame(reader, sink, words, first);
    words.finish();
    if (!words.result().empty() && resultLeftOpen(header))
        copyTagValue(header.result, sizeof header.result, words.result());
    sink.endAtWholeWord();
    reader.movetextLost = sink.lost;
    return true;
}

// Lines never grow as they are read, so the whole text fits: nothing is cut.
bool readFirstPgnGameOfText(std::string_view text, PgnHeader& header, std::string& movetext) {
    PgnGameReader reader;
    reader.text.bytes = text;
    std::vector<char> buffer(text.size() + 1, 0);
    bool found = readNextPgnGame(reader, header, buffer.data(), buffer.size());
    movetext = found ? buffer.data() : "";
    return found;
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

// What a block that is left open is called.
const char* unclosedBlockName(MovetextRead::End end) {
    switch (end) {
    case MovetextRead::End::UnclosedVariation: return "variation";
    case MovetextRead::End::UnclosedBracket: return "bracket";
    default: return "comment";
    }
}

GamesCutShort::Kind lossKind(const GameLoss& loss) {
    using End = MovetextRead::End;
    if (!loss.variant.empty()) return GamesCutShort::OtherVariant;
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
    case GamesCutShort::OtherVariant:
        return "The variant of " + game + " is " + loss.variant + ", not chess; the game is passed over";
    case GamesCutShort::UnclosedBlock: {
        std::string where = read.lastMove.empty() ? "before the first move" : "after move " + read.lastMove;
        return std::string("A ") + unclosedBlockName(read.end) + " opened " + where + " of " + game +
               " is not closed; the game is read up to it";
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
        " passed over for a variant other than chess",
        " read up to a variation, comment or bracket that is not closed",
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

// "--" and "Z0" are the null moves that analysis programs write, "0000" the
// one of UCI and the programs that write its moves, "Null" the one that the
// game record keeps and the writer puts out.
bool isNullMoveToken(const char* token) {
    return std::strcmp(token, "--") == 0 || std::strcmp(token, "Z0") == 0 || std::strcmp(token, "0000") == 0 ||
           isNullMoveText(token);
}

// "0000" as a word of its own is the null move, not a move number.
bool startsZeroNullMove(const char* text, int p, int length) {
    if (p + 4 > length || std::strncmp(text + p, "0000", 4) != 0) return false;
    return p + 4 == length || (!isDigit(text[p + 4]) && text[p + 4] != '.');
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

// One movetext being scanned: the record that takes its comments (none when
// they are not kept), and the outermost variation, comment or bracket block
// that the text ends inside ('(', '{' or '[').
struct MovetextScan {
    GameRecord* record;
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
    if (n > 0 && s.record && s.record->plyCount > 0) s.record->comment[s.record->plyCount - 1].assign(text, size_t(n));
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
int skipBracketBlock(MovetextScan& s, int p) {
    int depth = 0;
    for (; p < s.length; p++) {
        if (s.text[p] == '[') depth++;
        if (s.text[p] == ']' && --depth == 0) return p + 1;
    }
    s.unclosed = '[';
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
    if (!isDigit(text[p]) || startsZeroCastling(text, p, length) || startsZeroNullMove(text, p, length)) return false;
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
    std::string block = unclosedBlockName(read.end);
    std::string where = read.lastMove.empty() ? "before the first move" : "after " + read.lastMove;
    postStatusMessage("Unclosed " + block + " in PGN " + where);
}

std::string numberedMoveText(int moveNumber, Color mover, const char* token) {
    return std::to_string(moveNumber) + (mover == Black ? "... " : ". ") + token;
}

}  // namespace

int skipPgnAnnotation(GameRecord& record, const char* text, int p, int length) {
    MovetextScan s{&record, text, length};
    return advance(s, p);
}

int readMoveToken(GameRecord& record, char* token, const char* text, int p, int length) {
    MovetextScan s{&record, text, length};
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
    MovetextScan s{&record, text, fullLength > size_t(INT_MAX) ? INT_MAX : int(fullLength)};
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
    out.end = s.unclosed == '('   ? MovetextRead::End::UnclosedVariation
              : s.unclosed == '[' ? MovetextRead::End::UnclosedBracket
                                  : MovetextRead::End::UnclosedComment;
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
