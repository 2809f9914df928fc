// Building book statistics from PGN games: every position reached in the first
// moves of each game counts that game's result for the side that moved into it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

struct BookBuildOptions {
    int maxGames = 50000;  // the build stops once more games than this were processed
    int maxMoves = 10;     // full moves per game taken into the book
    int firstMove = 1;     // the first full move taken; earlier plies are played only
};
// Edited by the book dialog; kept for the whole run.
extern BookBuildOptions bookBuildOptions;

// Adds the games of the file to openingBook (made when there is none yet);
// returns the number of games processed, 0 when the file cannot be opened.
// A new game from the standard start follows. When notes are asked for, each
// game read up to a move that cannot be played is located there (the first
// ones of the file), followed by a line that counts them. A raised stop ends
// the reading between two games.
int buildBookFromPgn(const std::string& path, std::vector<std::string>* notes = nullptr,
                     const std::atomic<bool>* stop = nullptr);
