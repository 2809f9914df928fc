// Games and positions through the clipboard: the game as PGN text, the
// position as FEN, the analysis with its header, the paste of a game or a
// position, the undo of the last paste, and the rule that tells a Chess960
// game from a standard one.
#pragma once

#include <string>
#include <string_view>

#include "chess/position.h"

enum class ClipboardKind : int { Transcript = 0, Position = 1, Analysis = 2 };

// The game on the board as it is copied, whole however long it is.
std::string currentGameText();
// The header and lines that Copy puts on the clipboard for the analysis.
std::string analysisClipboardText();

void copyToClipboard(ClipboardKind kind);
// Transcript or Position; text that is not a game or a position is refused
// and the game on the board stays as it was.
// Answers whether it changed the board.
bool pasteFromClipboard(ClipboardKind kind);
// Starts a game from PGN or FEN-tagged text on the board as it is (the caller
// has started the new game); of a text with several games, the first, read as
// the first game of a file is. False for a text without a game, or whose FEN
// tag does not read.
bool pasteGameText(std::string_view text);
// A new game from the position (Paste Position, the set-up panel's Done). A
// pasted game goes on as after a move on the board: the engine starts when
// it is to move.
void showPastedPosition(const Position& position);
// A game or position that has just come onto the board ends as a move made on
// the board would end it: the game-over message, the result kept, the clocks
// stopped. end is the position after the game's last move.
void checkEnteredGameEnd(const Position& end);
// Whether the text's first game holds a FEN tag that reads or a move that
// plays, and is a game of chess (or Chess960).
bool isGameText(std::string_view text);

// Moves played past the game record's end are taken back, so that the board
// shows the record's last position, which the list and the game text reach;
// answers the line that says where the game was cut, empty when it was not.
std::string endGameAtRecordEnd();

// Sets chess960 for a game starting from the position: a Variant tag says so,
// or a castling right's rook stands elsewhere than on its corner.
void applyChess960Rule(const Position& start, const CastlingInfo& castling, bool variantTag);

// The menu's paste commands: the engine is stopped first, and asked to move
// in the new game when it is to move there.
void pasteTranscriptCommand();
void pastePositionCommand();
void undoPasteCommand();
// The game text stored by the last accepted paste.
const std::string& undoPasteText();
