// PGN in both directions: the game record written as tags and movetext to a
// file or a text buffer, games read one after another or found by number in a
// PGN file, their tags and movetext played into a game record, the result and
// variant that a game's tags give, and result texts recognised in any line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "chess/game_record.h"
#include "chess/pgn_look_ahead.h"
#include "chess/position.h"
#include "chess/text_lines.h"

constexpr int PgnLineSize = 4000;
constexpr size_t PgnMovetextSize = 100000;
constexpr int PgnTokenSize = 40;
constexpr int PgnCommentLimit = 256;

// Text fields hold at most their size - 1 characters and a terminating zero.
struct PgnHeader {
    char white[128];
    char black[128];
    char event[128];
    char result[32];
    char timeControl[64];
    char fen[256];
    char variant[64];     // the Variant tag's value when it names a game other than chess; empty for chess
    int32_t chess960;     // 1 after a Chess960 variant tag
    int32_t currentPly;   // "Current Ply" tag, -1 when absent
    int32_t round;        // -1 when absent
    int32_t plyCount;
    int32_t timeForfeit;  // 1 when the Termination tag speaks of time
};

// Appends currentGame with its tags; a negative round writes no Round tag.
// What a game file's header takes from outside the game: the players' names
// and the time control in force (TimeControl "base+increment"). The caller
// knows who played which side and which clock the game was played on.
struct PgnGameTags {
    std::string white;
    std::string black;
    int32_t baseSeconds = 0;
    double incrementSeconds = 0;
};

// A clock's base time given in minutes as the game file writes it: whole
// seconds, the fraction dropped.
int32_t wholeSecondsOfMinutes(double minutes);

bool appendGameToPgnFile(const char* path, int round, const PgnGameTags& tags);
// currentGame as movetext (with set-up tags when it starts elsewhere than the
// standard position); the text is zero-terminated within size bytes.
int gameToPgnText(char* buffer, int size);

// A tag pair at the line's start, blanks allowed before it and around its name.
bool isPgnTagLine(const char* line);

// One PGN file read game after game. A game's tag section is a run of lines
// that start with '[' (blanks before it allowed) holding a tag line
// (isPgnTagLine). A tag line after a game's movetext begins the next game
// (unless it stands in a comment that closes: the comment takes it, and every
// tag line it quotes), and so does a word after a game's termination marker:
// a game without tags. A game without a Result tag, or with "*" there, has
// the result of its termination marker. Escape lines ('%') and comment lines
// (';') among the tags are passed over, and so are blank lines before a tag
// line that repeats none of the game's tags (one that repeats one begins the
// next game). Reading a game reads ahead into the next game's start; the
// reader keeps it for it.
struct PgnGameReader {
    std::FILE* file = nullptr;
    TextInMemory text;           // read in place of a file when there is none
    TextReadPlace place;         // the file is read from its start
    bool atLineStart = true;     // the next piece read begins a line
    bool nextFound = false;      // the next game's tags are read and kept below
    PgnHeader next{};
    std::string nextFirstLine;   // the line that ended those tags; it begins a line
    size_t movetextLost = 0;     // bytes of the last game's movetext past the buffer
    // Pieces read ahead to see whether a comment closes; they are read again
    // before the file. They hold at most a movetext buffer's length and a piece.
    PgnLookAhead ahead;
};
// Reads the next game with all its tags into the header and its movetext into
// the buffer (capacity bytes; no buffer keeps none). A movetext longer than the
// buffer is cut between two words, and the bytes left out are counted in the
// reader. False when no game is left.
bool readNextPgnGame(PgnGameReader& reader, PgnHeader& header, char* movetext, size_t capacity);
// After a game was read: whether another follows it.
inline bool pgnGameFollows(const PgnGameReader& reader) { return reader.nextFound; }
// Reads from the file's current position up to game n (counted from 1): fills
// the header and copies game n's movetext into the buffer (capacity bytes),
// giving the bytes of it that did not fit where a place is given. Returns the
// number of games seen, so a result below n means no game n.
int readPgnGame(char* movetext, std::FILE* file, PgnHeader& header, int n, size_t capacity = PgnMovetextSize,
                size_t* movetextLost = nullptr);
// The first game of a text in memory (a paste), read as the first game of a
// file of that text is read. False when the text holds no game.
bool readFirstPgnGameOfText(std::string_view text, PgnHeader& header, std::string& movetext);
// Reads the tag section that starts with the line in the buffer; the line that
// ends the section is left in the buffer.
void readPgnTags(PgnHeader& header, char* line, std::FILE* file, int lineSize = PgnLineSize);
// A tag line as the writers write it: the value's quotes and backslashes
// escaped, so that the readers read the same value back.
std::string pgnTagLine(std::string_view name, std::string_view value);

// How far parseMovetext read a movetext. Moves are given with their numbers
// as "5. Kxe8" or "5... Kxe8".
struct MovetextRead {
    enum class End { Whole, UnplayableMove, UnclosedVariation, UnclosedComment, UnclosedBracket };
    End end = End::Whole;
    std::string unplayed;  // the move that cannot be played
    std::string lastMove;  // the last move played; empty before the first
};

// What of one game was not read: all of it, or the end of its movetext.
struct GameLoss {
    std::string variant;           // a game of another variant than chess: passed over
    bool startUnreadable = false;  // its FEN tag does not read: the game is passed over
    MovetextRead read;
    size_t movetextLimit = 0;  // the reader's buffer, in bytes of movetext
    size_t movetextLost = 0;   // bytes of movetext past it
    // Nothing of the game is played: it is of another variant, or its start does not read.
    bool passedOver() const { return !variant.empty() || startUnreadable; }
};
// The line that says what of a game was lost ("game" names it, as "game 2 in
// a.pgn"); empty when the game was read whole.
std::string gameLossText(const GameLoss& loss, const std::string& game);

// The games of one file not read whole - read up to a move that cannot be
// played, passed over for a start that does not read or for being of another
// variant, read up to a variation, comment or bracket that is not closed, or
// cut at the reader's buffer: the first ones
// are located one by one, so that the file can be mended, and then all of
// them are counted by what was lost.
struct GamesCutShort {
    static constexpr int Listed = 20;
    enum Kind { UnplayableMove, UnreadableStart, OtherVariant, UnclosedBlock, MovetextCut, Kinds };
    std::string path;
    int count = 0;
    int counts[Kinds] = {};
    int listed[Kinds] = {};

    // The line that locates this game; empty when it was read whole and once
    // the first ones are listed.
    std::string note(const GameLoss& loss, int game);
    // The lines that count them, one for each kind of loss there was.
    std::vector<std::string> summary() const;
};

// "1-0", "0-1" and "1/2-1/2" in the Result tag, looked for in that order;
// Running when none is there.
GameResult pgnResultCode(const PgnHeader& header);
// A game is played as Chess960 when its tags say so or when its castling rights
// are not exactly the four with rooks in the corners.
bool pgnGameIsChess960(const PgnHeader& header, const Position& start);

// Plays the movetext into the position and the record: moves with or without
// move numbers, up to the result that ends the game. Comments in braces or
// after ';' to the end of the line go to the last recorded move; variations,
// NAGs, bracket blocks and escape lines (a '%' that starts a line) are passed
// over. Stops at the first move that does not apply, says so in the graphical
// mode and returns false; so too when a variation, comment or bracket block is
// not closed (the rest of the text is inside it). How far it read goes where a place is given.
bool parseMovetext(GameRecord& record, const char* text, Position& pos, MovetextRead* read = nullptr);
// Steps one character forward and over any NAG, variation, bracket block,
// comment or escape line starting there; a comment goes to the last recorded move.
int skipPgnAnnotation(GameRecord& record, const char* text, int p, int length);
// Reads one token into the PgnTokenSize-byte buffer; returns the index after it.
int readMoveToken(GameRecord& record, char* token, const char* text, int p, int length);

// Finds a result marker in the text; value (1, 0.5, 0 from White's view) and
// code are stored where places are given.
bool parseGameResult(const char* text, float* value, GameResult* code);
