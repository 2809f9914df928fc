// Game end by the rules, the engine's resignation and draw offers, and its
// answer to a draw offer.
#include "engine/game_end.h"

#include <algorithm>
#include <cstdlib>

#include "chess/attacks.h"
#include "chess/game_record.h"
#include "chess/movegen.h"
#include "engine/protocol_output.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "search/search_thread.h"

int32_t drawOfferCount = 0;
int32_t drawAcceptCount = 0;

namespace {

// A score below this counts as a hopeless move; resignation needs MovesBeforeResigning such moves
// in a row.
constexpr int HopelessScore = -680;
constexpr int MovesBeforeResigning = 4;
// After resigning, the count restarts at −2, so another resignation needs six more hopeless moves
// (−1, 0, 1, 2, 3, 4).
constexpr int ResignedMark = -2;
constexpr int LevelScore = 5;          // scores within ±5 count as level
constexpr int LevelMovesToOffer = 4;   // an offer follows the fifth level move
constexpr int OfferedMark = -3;
// drawAcceptCount must exceed this, so acceptance starts on the sixth engine move in a row whose
// score is not above 0.
constexpr int MovesBeforeAccepting = 5;
constexpr int RookValue = pieceValue[Rook];

// Up to this ply much material on the board means the game is still open.
constexpr int OpeningPlies = 84;
constexpr int OfferMaterialLimit = 1400;
constexpr int AcceptMaterialLimit = 1100;
constexpr int AcceptPieceLimit = 2;

// Counts earlier plies with the same key and the same side to move, back only to the last capture
// or pawn move; e.g. ply 30 with halfMoveClock 8 checks plies 28, 26, 24 and 22.
int earlierOccurrences(const Position& pos, std::span<const uint64_t> keyHistory) {
    int count = 0;
    int lowest = std::max(0, int(pos.ply) - int(pos.halfMoveClock));
    for (int i = int(pos.ply) - 2; i >= lowest; i -= 2)
        if (size_t(i) < keyHistory.size() && keyHistory[size_t(i)] == pos.hash) count++;
    return count;
}

bool hasLegalMove(const Position& pos) {
    MoveList list;
    generateLegalMoves(pos, list);
    return list.count > 0;
}

// No pawns, each side below a rook's worth, and at most one knight, bishop, rook or queen on the
// board in all, which in practice means a lone minor piece.
bool insufficientMaterial(const Position& pos) {
    return pos.pieces[Pawn] == 0 && materialOf(pos, White) < RookValue && materialOf(pos, Black) < RookValue &&
           piecesOf(pos, White) + piecesOf(pos, Black) <= 1;
}

// The speaker is the interface's; without it the engine stays silent.
void beep() {}

// The opponent must lead by more than 344, hold a rook, a queen or two pawns, and have more pieces
// or at least one pawn.
bool opponentCanWin(const Position& root, Color us) {
    Color them = ~us;
    bool heavyPiece = ((root.pieces[Rook] | root.pieces[Queen]) & root.colors[them]) != 0;
    return materialOf(root, them) - materialOf(root, us) > 344 && (heavyPiece || pawnsOf(root, them) >= 2) &&
           (piecesOf(root, them) > piecesOf(root, us) || pawnsOf(root, them) >= 1);
}

void resign(Color us) {
    if (runMode == WinBoard) writeProtocolText("resign\n");
    if (runMode == Gui) {
        beep();
        postStatusMessage("Velkin Chess Resigns.");
        gameResult = us == Black ? WhiteWins : BlackWins;
    }
    engine.resignCount[us] = ResignedMark;
}

// Setting drawAcceptable makes a counter-offer from the opponent accepted at once; when the engine
// plays both sides, the offer ends the game as a draw.
void offerDraw() {
    engine.drawAcceptable = 1;
    drawOfferCount = OfferedMark;
    if (runMode == WinBoard) writeProtocolText("offer draw\n");
    if (runMode != Gui) return;
    beep();
    if (engineSide == EngineBoth) {
        gameResult = Draw;
        postStatusMessage("Draw Agreed");
    } else {
        postStatusMessage("Velkin Chess offers a Draw.");
    }
}

// A score of exactly 0 after ply 40 is always level; otherwise the score must be within ±5 and the
// board not full, where full means ply ≤ 84 with either side above 1400.
bool isDeadLevel(const Position& root, int32_t score) {
    int ply = root.ply;
    if (score == 0 && ply > 40) return true;
    bool fullBoard =
        ply <= OpeningPlies && (materialOf(root, White) > OfferMaterialLimit || materialOf(root, Black) > OfferMaterialLimit);
    return std::llabs(int64_t(score)) <= LevelScore && !fullBoard;
}

// Whether a draw offer by the opponent would now be accepted.
void updateDrawAcceptance(const Position& root, int32_t score, bool drawOffers) {
    // Reset on every call, so acceptance holds only until the engine's next move.
    engine.drawAcceptable = 0;
    if (score > 0 || !drawOffers) {
        drawAcceptCount = 0;
        return;
    }
    if (++drawAcceptCount <= MovesBeforeAccepting) return;
    bool fullBoard = root.ply <= OpeningPlies && (materialOf(root, White) > AcceptMaterialLimit ||
                                                  materialOf(root, Black) > AcceptMaterialLimit);
    if (fullBoard) return;
    // More than two pieces on either side still leaves play, so no acceptance.
    if (piecesOf(root, White) > AcceptPieceLimit || piecesOf(root, Black) > AcceptPieceLimit) return;
    engine.drawAcceptable = 1;
}

}  // namespace

GameEnd classifyGameEnd(const Position& pos, std::span<const uint64_t> keyHistory) {
    GameEnd end;
    if (isCheckmate(pos)) {
        end.result = pos.sideToMove == Black ? WhiteWins : BlackWins;
        end.message = CheckMateText;
        return end;
    }
    // Every rule below is tested; when several apply, the last one names the draw.
    if (!hasLegalMove(pos)) {
        // The stalemate flag is set only here and stays at 1 even when a later rule replaces the
        // message.
        end = GameEnd{Draw, 1, StalemateText};
    }
    if (earlierOccurrences(pos, keyHistory) >= 2) {
        end.result = Draw;
        end.message = RepetitionText;
    }
    if (pos.halfMoveClock >= 100) {
        end.result = Draw;
        end.message = FiftyMoveText;
    }
    if (insufficientMaterial(pos)) {
        end.result = Draw;
        end.message = InsufficientMaterialText;
    }
    return end;
}

bool checkGameEnd(const Position& pos, std::span<const uint64_t> keyHistory, bool show, uint8_t& stalemate) {
    GameEnd end = classifyGameEnd(pos, keyHistory);
    // gameResult is written even when the game goes on, which resets it to Running.
    gameResult = end.result;
    stalemate = end.stalemate;
    if (end.result == Running) return false;
    if (show && runMode == Gui) showGameOver(end.message);
    return true;
}

bool checkResignOrDraw(const Position& root, int32_t score, uint8_t side) {
    Color us = Color(side & 1);
    bool drawOffers = getBoolSetting(activeSettings, "DrawOffers");
    // A non-hopeless move breaks the series and clears the count; resignation also needs the
    // "Resign" setting.
    if (score < HopelessScore) {
        if (++engine.resignCount[us] >= MovesBeforeResigning && getBoolSetting(activeSettings, "Resign") &&
            opponentCanWin(root, us)) {
            resign(us);
            return true;
        }
    } else {
        engine.resignCount[us] = 0;
    }
    if (!isDeadLevel(root, score)) {
        drawOfferCount = 0;
    } else if (++drawOfferCount > LevelMovesToOffer && drawOffers) {
        // Returns before updateDrawAcceptance, because offerDraw has already made an opponent's
        // offer acceptable.
        offerDraw();
        return false;
    }
    updateDrawAcceptance(root, score, drawOffers);
    return false;
}

bool acceptsDrawOffer(EngineState& engine) {
    bool thinking;
    {
        std::lock_guard<std::mutex> lock(engine.mutex);
        thinking = engine.current.pending && engine.current.mode == SearchMode::Think;
    }
    const SearchThread* main = engine.threads[0].searchThread;
    // While a Think search runs and its current best line scores above 5, the offer is declined
    // whatever drawAcceptable says.
    if (thinking && main && main->firstLineScore.load(std::memory_order_relaxed) > LevelScore) return false;
    return engine.drawAcceptable && getBoolSetting(activeSettings, "DrawOffers");
}
