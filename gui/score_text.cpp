// Score texts.
#include "gui/score_text.h"

#include <cstdio>
#include <cstdlib>

#include "engine/settings.h"

namespace {

constexpr int32_t NoScoreValue = -30000;
constexpr int32_t MateRange = 9500;

}  // namespace

const char* formatScore(char* out, size_t size, int32_t score, const Position& position, ScoreForm form) {
    // With no room, not even the terminating null fits, so out is returned unwritten.
    if (size == 0) return out;
    bool blackToMove = position.sideToMove == Black;
    if (score == NoScoreValue) {
        std::snprintf(out, size, "invalid");
        return out;
    }
    int32_t a = std::abs(score);
    // score is the side to move's view, so it is flipped when Black is to move to get White's
    // view, which picks the winner and the mark: Black to move with 9997 gives "Black" and "-M".
    int32_t fromWhite = blackToMove ? -score : score;
    const char* winner = fromWhite > 0 ? "White" : "Black";
    const char* mark = fromWhite > 0 ? "M" : "-M";
    // A mate bound at the edge of the range has no exact distance.
    if (std::abs(a - MateRange) < 2) {
        // Only 9499, 9500 and 9501 reach this branch.
        if (form == ScoreForm::Long)
            std::snprintf(out, size, "%s mates in...", winner);
        else
            std::snprintf(out, size, "%s...", mark);
        return out;
    }
    if (a > MateRange) {
        // Integer division: a = 9995 gives (10001 - 9995) / 2 = 3, and a = 9996 gives 2.
        int moves = (10001 - a) / 2;
        if (form == ScoreForm::Long)
            std::snprintf(out, size, "%s mates in %d", winner, moves);
        else
            std::snprintf(out, size, "%s%d", mark, moves);
        return out;
    }
    int32_t v = guiSettings.EvalWhitePOV.load() && blackToMove ? -score : score;
    // The sign is printed separately because dividing by 100 drops it for scores under one pawn:
    // -7 gives "-0.07", and 150 gives "1.50".
    std::snprintf(out, size, "%s%d.%02d", v < 0 ? "-" : "", std::abs(v) / 100, std::abs(v) % 100);
    return out;
}
