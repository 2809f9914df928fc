// Games from PGN files and positions from EPD files, by number, with Next
// and Previous walking the file last loaded; the header text of a loaded
// game; and saving the game on the board to a PGN file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chess/game_record.h"
#include "chess/pgn.h"

enum class GameFileKind : int { Epd = 0, Pgn = 1 };

struct GameFileState {
    std::string path;
    int32_t index = 1;
    GameFileKind kind = GameFileKind::Pgn;
};

// The file that Next and Previous walk.
extern GameFileState gameFile;

// Game n of the file onto the board; answers the games seen (n when loaded,
// fewer when the file has no game n, 0 when it cannot be read).
int loadPgnGame(const std::string& path, int n);
// Line n of the file as the position on the board; answers the lines read.
int loadEpdPosition(const std::string& path, int n);
// A note (what of the game could not be read) follows the header's lines.
void showGameHeader(int n, GameRecord& record, const PgnHeader& header, std::optional<float> target,
                    const std::string& note = {});
// The status text of a loaded game or position.
std::string gameHeaderText(int n, const PgnHeader& header, std::optional<float> target);

// The File menu's commands.
void loadPgnCommand();
void loadEpdCommand();
void saveGameCommand();
void nextGameCommand();
void previousGameCommand();
