// The clipboard's texts: copying the game, the position and the analysis,
// pasting a game or a position, and undoing the last paste. Text that comes
// from the clipboard is anyone's: it is read only within its length, and it
// changes the board only once it has been found to be a game or a position.
#include "gui/clipboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/pgn.h"
#include "common/run_mode.h"
#include "engine/engine_threads.h"
#include "engine/game_end.h"
#include "engine/new_game.h"
#include "engine/startup.h"
#include "gui/analysis_window.h"
#include "gui/board_view.h"
#include "gui/engine_results.h"
#include "gui/game_clock.h"
#include "gui/main_window.h"
#include "gui/move_list.h"
#include "gui/side_panel.h"
#include "platform/platform.h"

namespace {

// The size the analysis copy is held to.
constexpr size_t CopyBufferSize = 20000;

// The game on the board before the last accepted paste; until a paste there
// is nothing to undo, and the game on the board is not thrown away.
std::string undoPasteBuffer;
bool undoPasteStored = false;

// The corners of the rights K, Q, k and q (a8 is square 0).
constexpr int StandardRookSquares[4] = {63, 56, 7, 0};

std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The first game of a pasted text, read as the first game of a file is; of a
// text of several games only the first is pasted.
struct PastedGame {
    bool found = false;
    PgnHeader header{};
    std::string movetext;
};

PastedGame firstGameOf(std::string_view text) {
    PastedGame game;
    game.found = readFirstPgnGameOfText(text, game.header, game.movetext);
    return game;
}

// Its FEN tag, or the standard start when it has none; false when the tag does not read.
bool readPastedStart(const PastedGame& game, Position& start, CastlingInfo& castling) {
    return parseFen(start, game.header.fen[0] ? game.header.fen : NewGameFen, castling);
}

// Why the game cannot be pasted; empty when it can: its FEN tag reads, or a
// move of it plays from the standard start. A game of another variant than
// chess is not pasted.
std::string pasteRefusal(const PastedGame& game) {
    if (!game.found) return "No game on the clipboard.";
    GameLoss loss;
    loss.variant = game.header.variant;
    Position start{};
    CastlingInfo castling{};
    loss.startUnreadable = loss.variant.empty() && !readPastedStart(game, start, castling);
    if (loss.passedOver()) return gameLossText(loss, "the game on the clipboard");
    if (game.header.fen[0]) return {};
    auto record = std::make_unique<GameRecord>();
    record->plyCount = 0;
    record->startPosition = start;
    {
        // A trial reading: what it would say is the refusal's to say.
        StatusMessagesWithheld trial;
        parseMovetext(*record, game.movetext.c_str(), start);
    }
    return record->plyCount > 0 ? std::string() : "No game on the clipboard.";
}

// Plays the game onto the board, on which the caller has started a new game;
// a game longer than the record ends at the record's last move, and note says so.
bool pasteGame(const PastedGame& game, std::string* note = nullptr) {
    bool variantTag = game.header.chess960 != 0;
    if (game.header.fen[0]) {
        Position start{};
        CastlingInfo castling{};
        if (!readPastedStart(game, start, castling)) return false;
        currentCastling = castling;
        start.castling = &currentCastling;
        applyChess960Rule(start, currentCastling, variantTag);
        newGame(0, &start);
        updateMoveInfo(currentPosition, false);
        fillMoveList(currentGame);
        showStatus("Position Pasted.");
    } else {
        // The caller has set up the standard start; a tag may still say Chess960.
        applyChess960Rule(currentPosition, currentCastling, variantTag);
    }
    parseMovetext(currentGame, game.movetext.c_str(), currentPosition);
    std::string cut = endGameAtRecordEnd();
    if (note) *note = cut;
    return true;
}

// Outside text may carry a zero byte; nothing after it is text.
std::string_view upToZero(const std::string& text) { return std::string_view(text.c_str()); }

void refreshAfterPaste() {
    fillMoveList(currentGame);
    syncMoveList(false);
    updateMoveInfo(currentPosition, false);
}

// A pasted, set-up or restored game goes on as after a move on the board: a
// paste starts a new game, through which the clocks keep running, so the
// engine is asked at once when it is to move. Left waiting for a Move that
// nobody presses, it would lose on time without having been asked.
void goOnWithEnteredGame() {
    checkEnteredGameEnd(currentPosition);
    if (gameResult == Running) startEngineMoveIfDue();
}

bool pasteTranscript(std::string_view text) {
    PastedGame game = firstGameOf(text);
    std::string refusal = pasteRefusal(game);
    if (!refusal.empty()) {
        showStatus(refusal);
        return false;
    }
    newGame(0, nullptr);
    std::string note;
    pasteGame(game, &note);
    refreshAfterPaste();
    showStatus(note.empty() ? std::string("Transcript Pasted") : "Transcript Pasted\n" + note);
    goOnWithEnteredGame();
    return true;
}

bool pastePosition(std::string_view text) {
    CastlingInfo castling{};
    Position position{};
    std::string reason;
    if (!parseFen(position, trimmed(text), castling, &reason)) {
        showStatus(reason.empty() ? "No position on the clipboard." : reason);
        return false;
    }
    currentCastling = castling;
    position.castling = &currentCastling;
    applyChess960Rule(position, currentCastling, false);
    showPastedPosition(position);
    syncMoveList(false);
    return true;
}

void stopEngineForPaste() {
    stopSearch(engine, StopAbort);
    // A file dialog may have moved the current directory.
    if (startDirectory[0]) platform::changeDirectory(startDirectory);
}

void storeUndoText(std::string text) {
    undoPasteBuffer = std::move(text);
    undoPasteStored = true;
}

}  // namespace

void applyChess960Rule(const Position& start, const CastlingInfo& castling, bool variantTag) {
    bool moved = false;
    for (int right = 0; right < 4; right++)
        // A right that the position does not have records no rook.
        if ((start.castlingRights >> right & 1) && castling.rookSquare[right] != StandardRookSquares[right])
            moved = true;
    chess960 = variantTag || moved ? 1 : 0;
}

std::string endGameAtRecordEnd() {
    const GameRecord& record = currentGame;
    int end = std::max(record.plyCount, int(record.startPosition.ply));
    if (currentPosition.ply <= end) return {};
    replayRecordToPly(currentGame, currentPosition, record.plyCount);
    // Each move past the end said so; the note below says it once.
    forgetPendingStatus();
    std::string text = "The game is cut ";
    if (record.plyCount > record.startPosition.ply) {
        int last = record.plyCount - 1;
        std::string move(record.moveText[last], strnlen(record.moveText[last], MoveTextSize));
        move.erase(move.find_last_not_of(' ') + 1);
        text += "after move " + std::to_string(last / 2 + 1) + (last % 2 ? "... " : ". ") + move;
    } else {
        text += "at its start";
    }
    return text + ": a game holds at most " + std::to_string(MaxRecordedPlies) + " plies";
}

std::string currentGameText() {
    // Room for every move the record can hold with its number, and the tags:
    // a copy or an undo never loses the end of a long game.
    const int size = 1024 + GameRecordSlots * (MoveTextSize + 16);
    std::vector<char> buffer(size_t(size), 0);
    int length = gameToPgnText(buffer.data(), size);
    return std::string(buffer.data(), size_t(length));
}

std::string analysisClipboardText() {
    std::string text = std::string(engineName) + "  (" + std::to_string(engine.tt.sizeBytes >> 20) + " MB hash, " +
                       std::to_string(engine.threadCount) + (engine.threadCount >= 2 ? " threads)" : " thread)");
    text += "\nFEN: " + fenOf(currentPosition) + "\n\n";
    if (text.size() + 1 < CopyBufferSize) text += collectAnalysisText(CopyBufferSize - text.size());
    return text;
}

void copyToClipboard(ClipboardKind kind) {
    if (!interfaceVisible()) return;
    std::string text;
    const char* done = "Transcript Copied";
    switch (kind) {
    case ClipboardKind::Transcript: text = currentGameText(); break;
    case ClipboardKind::Position:
        text = fenOf(currentPosition);
        done = "Position Copied";
        break;
    case ClipboardKind::Analysis:
        text = analysisClipboardText();
        done = "Analysis Copied";
        break;
    }
    showStatus(guiHost()->setClipboardText(text) ? done : "Cannot Open Clipboard");
}

bool pasteFromClipboard(ClipboardKind kind) {
    if (!interfaceVisible()) return false;
    std::string held = guiHost()->clipboardText();
    std::string_view text = upToZero(held);
    if (trimmed(text).empty()) return false;
    return kind == ClipboardKind::Position ? pastePosition(text) : pasteTranscript(text);
}

bool isGameText(std::string_view text) { return pasteRefusal(firstGameOf(text)).empty(); }

bool pasteGameText(std::string_view text) {
    PastedGame game = firstGameOf(text);
    return game.found && pasteGame(game);
}

void showPastedPosition(const Position& position) {
    Position start = position;
    newGame(0, &start);
    updateMoveInfo(currentPosition, false);
    fillMoveList(currentGame);
    showStatus("Position Pasted.");
    goOnWithEnteredGame();
}

void checkEnteredGameEnd(const Position& end) {
    uint8_t stalemate = 0;
    // The game-over box holds the window until it is answered: the board
    // shows the new game under it, not the one it replaced.
    redrawBoard();
    // The clocks stop with the game, as after a move on the board.
    if (checkGameEnd(end, std::span<const uint64_t>(currentGame.keyHistory), true, stalemate))
        invalidateClockButtons();
}

void pasteTranscriptCommand() {
    stopEngineForPaste();
    std::string before = currentGameText();
    if (pasteFromClipboard(ClipboardKind::Transcript)) storeUndoText(std::move(before));
    redrawBoard();
}

void pastePositionCommand() {
    stopEngineForPaste();
    std::string before = currentGameText();
    if (pasteFromClipboard(ClipboardKind::Position)) storeUndoText(std::move(before));
    redrawBoard();
}

void undoPasteCommand() {
    if (!undoPasteStored) return;
    stopEngineForPaste();
    newGame(0, nullptr);
    if (pasteGameText(undoPasteBuffer)) {
        redrawBoard();
        updateMoveInfo(currentPosition, true);
        // The restored game's own message replaces whatever the stopped
        // search last showed about the position that was undone.
        showStatus("Transcript Pasted");
        goOnWithEnteredGame();
    }
}

const std::string& undoPasteText() { return undoPasteBuffer; }
