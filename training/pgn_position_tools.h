// PGN games turned into position lists for the workbench: the openings of a
// match that the tested player did badly with (and the player's statistics),
// the first quiet position of each game that a given net covers, and random
// positions of finished games labelled with their results.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "chess/pgn.h"
#include "chess/position_list.h"

class ChessBaseNet;

// Game lengths are counted into four cumulative buckets: a game falls into
// every bucket whose bound exceeds its ply count plus one.
constexpr int GameLengthBuckets = 4;
constexpr int32_t GameLengthBounds[GameLengthBuckets] = {62, 82, 102, 122};

struct MatchStats {
    int32_t wins = 0;
    int32_t draws = 0;
    int32_t losses = 0;
    std::string timeControl;
    std::string playerName;
    std::string opponentName;
    int32_t winsByLength[GameLengthBuckets] = {};
    int32_t lossesByLength[GameLengthBuckets] = {};
};

// Adds the start positions (FEN tags) of the rounds in which the player scored
// below half of the round's two games; counts the player's results into stats
// when given. Games whose both names contain the player are ignored. Answers
// the list's count. A raised stop ends the reading between games.
int32_t scanMatchPgn(PositionList* list, const std::string& path, MatchStats* stats, const std::string& player,
                     const std::atomic<bool>* stop = nullptr);

// Adds, per game, the quiet position of the first position after a move that
// the net covers and that is still a middlegame with moves to play, and logs
// the list's count. Answers the list's count, 0 when the file does not open.
// A raised stop ends the reading between games.
int32_t pgnToPositionList(PositionList* list, const std::string& path, ChessBaseNet* net,
                          const std::atomic<bool>* stop = nullptr);

// The games read for training positions, and how many of them gave none for
// each reason.
struct TrainingGamesTally {
    int read = 0;
    int startUnreadable = 0;
    int unfinished = 0;  // no result ("*")
    int lostOnTime = 0;
    int tooShort = 0;
    int nothingToPick = 0;  // long enough, but no ply that a pick takes
};

// Adds up to picksPerGame random positions of every finished game, labelled
// with its result (blended towards a draw far from the end with resultBlend);
// commentFilter keeps only plies whose engine score agrees with the result.
// Answers the number of games used; the tally, when given, counts on. A
// raised stop ends the reading between games.
int32_t loadPgnTrainingPositions(PositionList* list, const std::string& path, int32_t picksPerGame,
                                 bool commentFilter, bool resultBlend, const std::atomic<bool>* stop = nullptr,
                                 TrainingGamesTally* tally = nullptr);

// Why the games of the tally gave no position: "none of the 3 games read gives
// a position (2 without a result, 1 shorter than 5 plies)".
std::string unusedGamesText(const TrainingGamesTally& tally, bool commentFilter);
