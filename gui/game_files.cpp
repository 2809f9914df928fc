// Reading games and positions from files onto the board, and appending the
// game on the board to a file.
#include "gui/game_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/text_encoding.h"
#include "chess/text_lines.h"
#include "engine/new_game.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "gui/board_view.h"
#include "gui/clipboard.h"
#include "gui/engine_results.h"
#include "gui/main_window.h"
#include "gui/side_panel.h"
#include "platform/data_file_check.h"
#include "platform/file_open.h"
#include "training/epd_labels.h"
#include "common/run_mode.h"

GameFileState gameFile;

namespace {

constexpr int HeaderTextSize = 512;
constexpr const char* PgnFilter = "PGN Chess Game (*.pgn)";
constexpr const char* EpdFilter = "EPD Chess Positions (*.epd)";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The start position of a loaded game; a text the FEN reader refuses is no
// start, and reason says why. The reader keeps quiet: its message, shown
// later, would cover the one that names the game or line it is about.
bool readStart(const char* fen, Position& start, CastlingInfo& castling, std::string& reason) {
    const char* text = fen && fen[0] ? fen : NewGameFen;
    StatusMessagesWithheld quiet;
    if (parseFen(start, text, std::strlen(text), castling, &reason)) return true;
    if (reason.empty()) reason = "no position";
    return false;
}

// Why nothing can be read from the file at all; empty when it can be opened
// and holds something. A FIFO in a file's place is refused before it is opened.
std::string fileProblem(const std::string& path) {
    platform::DataFileCheck check = platform::checkDataFile(path);
    if (check.state == platform::DataFileState::Missing) return platform::unreadableFileText(path, ENOENT);
    return check.problem;
}

// Why Load PGN finds no game in the file; empty as soon as one of its games
// can be played. Games are passed over for what the tool passes them over for.
std::string noGameIn(const std::string& path) {
    std::string problem = fileProblem(path);
    if (!problem.empty()) return problem;
    FileHandle file(platform::openFile(path, "r"));
    if (!file) return platform::unreadableFileText(path, errno);
    PgnGameReader reader;
    reader.file = file.get();
    PgnHeader header{};
    int games = 0, otherVariant = 0, unreadableStart = 0;
    while (readNextPgnGame(reader, header, nullptr, 0)) {
        games++;
        Position start{};
        CastlingInfo castling{};
        std::string reason;
        if (header.variant[0])
            otherVariant++;
        else if (!readStart(header.fen, start, castling, reason))
            unreadableStart++;
        else
            return {};
    }
    if (games == 0) return path + " holds no game";
    std::string text = "every game of " + path + " is passed over";
    if (otherVariant) text += ", " + std::to_string(otherVariant) + " for a variant other than chess";
    if (unreadableStart) text += ", " + std::to_string(unreadableStart) + " for a FEN tag that does not read";
    return text;
}

// The game's start becomes the board's, with its castling record.
void startLoadedGame(Position start, const CastlingInfo& castling, bool variantTag) {
    currentCastling = castling;
    start.castling = &currentCastling;
    applyChess960Rule(start, currentCastling, variantTag);
    newGame(0, &start);
}

void redrawLoaded() {
    redrawBoard();
    updateMoveInfo(currentPosition, false);
}

int loadByKind(int n) {
    return gameFile.kind == GameFileKind::Pgn ? loadPgnGame(gameFile.path, n) : loadEpdPosition(gameFile.path, n);
}

void stepGameFile(int index) {
    if (gameFile.path.empty()) return;
    gameFile.index = loadByKind(index);
    if (gameFile.index == 0) {
        gameFile.index = 1;
        return;
    }
    redrawLoaded();
}

}  // namespace

int loadPgnGame(const std::string& path, int n) {
    PgnHeader header{};
    FileHandle file(platform::openFile(path, "r"));
    if (!file) return 0;
    std::vector<char> movetext(PgnMovetextSize + 1, 0);
    GameLoss loss;
    loss.movetextLimit = PgnMovetextSize;
    int seen = readPgnGame(movetext.data(), file.get(), header, n, movetext.size(), &loss.movetextLost);
    file.reset();
    if (seen != n) return seen;
    loss.variant = header.variant;
    if (!loss.variant.empty()) {
        showStatus(gameLossText(loss, "game " + std::to_string(n)));
        return n;
    }
    Position start{};
    CastlingInfo castling{};
    std::string reason;
    if (!readStart(header.fen, start, castling, reason)) {
        showStatus("Game " + std::to_string(n) + ": its FEN does not read: " + reason);
        return n;
    }
    startLoadedGame(start, castling, header.chess960 != 0);
    parseMovetext(currentGame, movetext.data(), currentPosition, &loss.read);
    std::string note = gameLossText(loss, "game " + std::to_string(n));
    std::string cut = endGameAtRecordEnd();
    if (!cut.empty()) note += (note.empty() ? "" : "\n") + cut;
    // The header's Current Ply may show the game before its end.
    Position end = currentPosition;
    showGameHeader(n, currentGame, header, std::nullopt, note);
    checkEnteredGameEnd(end);
    return n;
}

int loadEpdPosition(const std::string& path, int n) {
    PgnHeader header{};
    std::strcpy(header.white, "X");
    std::strcpy(header.black, "X");
    std::strcpy(header.result, "X");
    std::strcpy(header.timeControl, "X");
    header.currentPly = -1;
    header.round = -1;
    FileHandle file(platform::openFile(path, "r"));
    if (!file) return 0;
    std::string text;
    TextReadPlace place;
    int read = 0;
    while (read < n && readTextLine(file.get(), place, text)) read++;
    file.reset();
    if (read < n) return read;
    const char* line = text.c_str();
    Position start{};
    CastlingInfo castling{};
    std::string reason;
    if (!readStart(line, start, castling, reason)) {
        showStatus("Line " + std::to_string(n) + ": " + reason);
        return n;
    }
    // The target as the tool reads it from the same line: a line whose label
    // is missing or is no score shows none.
    EpdLabel label = readEpdLabel(line, LabelNeed::Required);
    startLoadedGame(start, castling, false);
    showGameHeader(n, currentGame, header,
                   label.fault == LabelFault::None ? std::optional<float>(label.value) : std::nullopt);
    checkEnteredGameEnd(currentPosition);
    return n;
}

std::string gameHeaderText(int n, const PgnHeader& header, std::optional<float> target) {
    char targetText[32] = "";
    if (target) std::snprintf(targetText, sizeof targetText, "Target: %.3f\n", double(*target));
    std::string text = "Game " + std::to_string(n) + "\n" + targetText + "Event: " + header.event +
                       "\nTime Control: " + header.timeControl + "\nWhite: " + header.white +
                       "\nBlack: " + header.black + "\nResult: " + header.result + "\n";
    // The status text holds what the header buffer held, cut between two
    // characters of the names' UTF-8.
    if (text.size() >= HeaderTextSize) text.resize(utf8CutLength(text, HeaderTextSize - 1));
    return text;
}

void showGameHeader(int n, GameRecord& record, const PgnHeader& header, std::optional<float> target,
                    const std::string& note) {
    fillMoveList(record);
    if (header.currentPly != -1) replayRecordToPly(record, currentPosition, header.currentPly);
    updateMoveInfo(currentPosition, true);
    postStatusMessage(gameHeaderText(n, header, target) + note);
    // A game from a file was not played against this clock.
    guiClock.running = 0;
}

namespace {

// A load that gives nothing keeps the game on the board, says why, and
// leaves Next and Previous nothing to walk: the file loaded before is not the
// one the user chose last.
void refuseLoad(const std::string& what, const std::string& reason) {
    gameFile.path.clear();
    showStatus("No " + what + " loaded: " + reason);
}

}  // namespace

void loadPgnCommand() {
    gameFile.index = 1;
    std::string name = "*.pgn";
    if (!guiHost() || !guiHost()->chooseFile(false, name, PgnFilter, "*.pgn")) return;
    std::string none = noGameIn(name);
    if (none.empty() && loadPgnGame(name, 1) != 1) none = name + " holds no game";
    if (!none.empty()) {
        refuseLoad("game", none);
        return;
    }
    gameFile.kind = GameFileKind::Pgn;
    gameFile.path = name;
    redrawLoaded();
}

void loadEpdCommand() {
    gameFile.index = 1;
    std::string name = "*.epd";
    if (!guiHost() || !guiHost()->chooseFile(false, name, EpdFilter, "*.epd")) return;
    std::string problem = fileProblem(name);
    if (problem.empty() && loadEpdPosition(name, 1) != 1) problem = name + " holds no line";
    if (!problem.empty()) {
        refuseLoad("position", problem);
        return;
    }
    gameFile.kind = GameFileKind::Epd;
    gameFile.path = name;
    redrawLoaded();
}

void saveGameCommand() {
    std::string name = "*.pgn";
    if (!guiHost() || !guiHost()->chooseFile(true, name, PgnFilter, "*.pgn")) return;
    std::string player = getPlayerName(guiSettings);
    bool engineWhite = engineSide == EngineWhite || engineSide == EngineBoth;
    bool engineBlack = engineSide == EngineBlack || engineSide == EngineBoth;
    PgnGameTags tags;
    tags.white = engineWhite ? engineName : player;
    tags.black = engineBlack ? engineName : player;
    tags.baseSeconds = wholeSecondsOfMinutes(guiClock.gameMinutes);
    tags.incrementSeconds = guiClock.incrementSeconds;
    // A failed write leaves the file as it was and says so.
    if (appendGameToPgnFile(name.c_str(), -1, tags)) showStatus("Game Saved.");
}

void nextGameCommand() { stepGameFile(gameFile.index + 1); }

void previousGameCommand() { stepGameFile(gameFile.index > 1 ? gameFile.index - 1 : 1); }
