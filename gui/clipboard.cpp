// The clipboard's texts: copying the game, the position and the analysis,
// pasting a game or a position, and undoing the last paste. Text that comes
// from the clipboard is anyone's: it is read only within its length, and it
// changes the board only once it has been found to be a game or a position.
#include "gui/clipboard.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/pgn.h"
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
constexpr size_t FenTagValueLimit = 255;
constexpr std::string_view FenTagOpening = "[FEN \"";
constexpr std::string_view FischerRandomTag = "[Variant \"fischerandom\"";

// The game on the board before the last accepted paste; until a paste there
// is nothing to undo, and the game on the board is not thrown away.
std::string undoPasteBuffer;
bool undoPasteStored = false;

// The corners of the rights K, Q, k and q (a8 is square 0).
constexpr int StandardRookSquares[4] = {63, 56, 7, 0};

// The FEN tag's value: up to the next double quote or the end, cut at 255.
bool findFenTag(std::string_view text, std::string_view& fen) {
    size_t at = text.find(FenTagOpening);
    if (at == std::string_view::npos) return false;
    std::string_view rest = text.substr(at + FenTagOpening.size());
    rest = rest.substr(0, rest.find('"'));
    fen = rest.substr(0, FenTagValueLimit);
    return true;
}

std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool isResultToken(std::string_view token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// Where the movetext words of one line end their scan: the line's end, or the
// end of the result word that closes the game (npos when none does). The
// comment and variation depths carry over from line to line.
size_t resultEndInLine(std::string_view line, int& commentDepth, int& variationDepth, bool& inMovetext) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (commentDepth > 0) {
            if (c == '{') commentDepth++;
            if (c == '}') commentDepth--;
            i++;
        } else if (c == '{') {
            commentDepth++;
            i++;
        } else if (c == ';') {
            return std::string_view::npos;  // a comment to the line's end
        } else if (c == '(' || c == ')') {
            variationDepth += c == '(' ? 1 : (variationDepth > 0 ? -1 : 0);
            i++;
        } else if (c == '[') {
            size_t close = line.find(']', i);
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            i++;
        } else {
            size_t end = line.find_first_of(" \t\r{}();[", i);
            if (end == std::string_view::npos) end = line.size();
            inMovetext = true;
            if (variationDepth == 0 && isResultToken(line.substr(i, end - i))) return end;
            i = end;
        }
    }
    return std::string_view::npos;
}

// A text may hold several games one after another: only the first is pasted.
// It ends with its result word, or where a tag line follows its moves (the
// next game's tags); text without either is one game. Escape lines ('%') and
// comments count for neither.
std::string_view firstGameText(std::string_view text) {
    int commentDepth = 0, variationDepth = 0;
    bool inMovetext = false;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // An escape line holds nothing of the game, not even a result word.
        bool escapeLine = commentDepth == 0 && !line.empty() && line[0] == '%';
        if (escapeLine) {
            lineStart = lineEnd + 1;
            continue;
        }
        size_t first = line.find_first_not_of(" \t\r");
        bool tagLine = commentDepth == 0 && first != std::string_view::npos && line[first] == '[';
        if (tagLine && inMovetext) return text.substr(0, lineStart);
        if (!tagLine) {
            size_t end = resultEndInLine(line, commentDepth, variationDepth, inMovetext);
            if (end != std::string_view::npos) return text.substr(0, lineStart + end);
        }
        lineStart = lineEnd + 1;
    }
    return text;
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
    if (!isGameText(text)) {
        showStatus("No game on the clipboard.");
        return false;
    }
    newGame(0, nullptr);
    pasteGameText(text);
    refreshAfterPaste();
    showStatus("Transcript Pasted");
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

bool isGameText(std::string_view whole) {
    std::string_view text = firstGameText(whole);
    CastlingInfo castling{};
    Position start{};
    std::string_view fen;
    if (findFenTag(text, fen) && parseFen(start, fen, castling)) return true;
    if (!parseFen(start, NewGameFen, castling)) return false;
    auto record = std::make_unique<GameRecord>();
    record->plyCount = 0;
    record->startPosition = start;
    parseMovetext(*record, std::string(text).c_str(), start);
    return record->plyCount > 0;
}

bool pasteGameText(std::string_view whole) {
    if (whole.empty()) return false;
    std::string_view text = firstGameText(whole);
    bool variant = text.find(FischerRandomTag) != std::string_view::npos;
    std::string_view fen;
    if (findFenTag(text, fen)) {
        parseFen(currentPosition, fen, currentCastling);
        applyChess960Rule(currentPosition, currentCastling, variant);
        Position start = currentPosition;
        newGame(0, &start);
        updateMoveInfo(currentPosition, false);
        fillMoveList(currentGame);
        showStatus("Position Pasted.");
    } else {
        // The caller has set up the standard start; a tag may still say Chess960.
        applyChess960Rule(currentPosition, currentCastling, variant);
    }
    parseMovetext(currentGame, std::string(text).c_str(), currentPosition);
    return true;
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
