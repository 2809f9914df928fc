// PGN in both directions: the game record written as tags and movetext to a
// file or a text buffer, games read one after another or found by number in a
// PGN file, their tags and movetext played into a game record, the result and
// variant that a game's tags give, and result texts recognised in any line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "chess/game_record.h"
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
    int32_t chess960;     // 1 after a Chess960 variant tag
    int32_t currentPly;   // "Current Ply" tag, -1 when absent
    int32_t round;        // -1 when absent
    int32_t plyCount;
    int32_t timeForfeit;  // 1 when the Termination tag speaks of time
};

// Appends currentGame with its tags; a negative round writes no Round tag.
// What a game file's header takes from outside the game: the players' names
// and the time control in force. The caller knows who played which side.
struct PgnGameTags {
    std::string white;
    std::string black;
    double minutes = 0;
    double incrementSeconds = 0;
};

bool appendGameToPgnFile(const char* path, int round, const PgnGameTags& tags);
// currentGame as movetext (with set-up tags when it starts elsewhere than the
// standard position); the text is zero-terminated within size bytes.
int gameToPgnText(char* buffer, int size);

bool isPgnTagLine(const char* line);

// One PGN file read game after game. A game's tag section is a run of lines
// that start with '[' holding a line that opens a game (isPgnTagLine), so the
// tags written before that line, a FEN tag first, stay with their game. Reading
// a game reads ahead into the next game's tags; the reader keeps them for it.
struct PgnGameReader {
    std::FILE* file = nullptr;
    TextReadPlace place;         // the file is read from its start
    bool atLineStart = true;     // the next piece read begins a line
    bool nextFound = false;      // the next game's tags are read and kept below
    PgnHeader next{};
    std::string nextFirstLine;   // the line that ended those tags
};
// Reads the next game with all its tags into the header and its movetext into
// the buffer (capacity bytes; no buffer keeps none). False when no game is left.
bool readNextPgnGame(PgnGameReader& reader, PgnHeader& header, char* movetext, size_t capacity);
// After a game was read: whether another follows it.
inline bool pgnGameFollows(const PgnGameReader& reader) { return reader.nextFound; }
// Reads from the file's current position up to game n (counted from 1): fills
// the header and copies game n's movetext into the buffer (capacity bytes).
// Returns the number of games seen, so a result below n means no game n.
int readPgnGame(char* movetext, std::FILE* file, PgnHeader& header, int n, size_t capacity = PgnMovetextSize);
// Reads the tag section that starts with the line in the buffer; the line that
// ends the section is left in the buffer.
void readPgnTags(PgnHeader& header, char* line, std::FILE* file, int lineSize = PgnLineSize);

// The games of one file read up to a move that cannot be played: the first
// ones are located one by one, so that the file can be mended, and then all
// of them are counted.
struct GamesCutShort {
    static constexpr int Listed = 20;
    std::string path;
    int count = 0;

    // The line that locates this game; empty once the first ones are listed.
    std::string note(const std::string& move, int game);
    // The line that counts them; empty when there were none.
    std::string summary() const;
};

// "1-0", "0-1" and "1/2-1/2" in the Result tag, looked for in that order;
// Running when none is there.
GameResult pgnResultCode(const PgnHeader& header);
// A game is played as Chess960 when its tags say so or when its castling rights
// are not exactly the four with rooks in the corners.
bool pgnGameIsChess960(const PgnHeader& header, const Position& start);

// Plays the movetext into the position and the record. Stops at the first move
// that does not apply, says so in the graphical mode and returns false; that
// move is given in unplayed with its number ("5. Kxe8", "5... Kxe8") when a
// place is given.
bool parseMovetext(GameRecord& record, const char* text, Position& pos, std::string* unplayed = nullptr);
// Steps one character forward and over any NAG, variation, bracket block or
// comment starting there; a comment goes to the last recorded move.
int skipPgnAnnotation(GameRecord& record, const char* text, int p, int length);
// Reads one token into the PgnTokenSize-byte buffer; returns the index after it.
int readMoveToken(GameRecord& record, char* token, const char* text, int p, int length);

// Finds a result marker in the text; value (1, 0.5, 0 from White's view) and
// code are stored where places are given.
bool parseGameResult(const char* text, float* value, GameResult* code);
