// Ordering scores of the three list scorers and the insertion sort they share.
#include "search/move_ordering.h"

#include "search/exchange.h"
#include "search/partial_generators.h"
#include "search/search_thread.h"

namespace {

constexpr uint32_t GoodCaptureBase = 52768;
constexpr uint32_t BadCaptureBase = 32768;
constexpr uint32_t QuietBase = 32768;
constexpr uint32_t BadQuietBase = 28672;
// A piece move may lose this much in the exchange and still count as sound.
constexpr int SoundExchange = -17;

bool reachesPromotionRow(int to) { return squareBit(to) & (0xFFULL | 0xFFULL << 56); }

// Victim rank of a promotion in the capture generators' scoring.
constexpr int promotionBonusRank[4] = {8, 2, 4, 3};  // queen, knight, rook, bishop codes

}  // namespace

void sortScoredMoves(MoveList& list) {
    // The count is read once (a score store may alias it), and a key that goes
    // before the first one is placed apart, so that the inner loop needs no
    // bound test: the first key stops it.
    const int count = list.count;
    uint32_t* scores = list.scores;
    for (int i = 1; i < count; i++) {
        uint32_t key = scores[i];
        uint32_t* at = scores + i;
        if (key > scores[0]) {
            for (; at != scores; at--) at[0] = at[-1];
        } else {
            for (; at[-1] < key; at--) at[0] = at[-1];
        }
        *at = key;
    }
    for (int i = 0; i < count; i++) list.moves[i] = Move(scores[i] & 0xFFFF);
}

void orderMoves(MoveList& list, const SearchThread& thread, const Position& pos, int continuation, bool useSee) {
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i];
        int from = moveFrom(m), to = moveTo(m);
        PieceCode moved = pos.board[from];
        PieceCode victim = pos.board[to];
        PieceType movedType = pieceTypeOf(moved);
        bool promotion = movedType == Pawn && reachesPromotionRow(to);
        bool bad = useSee && movedType != Pawn && !seeAtLeast(pos, m, SoundExchange);
        // Castling puts the king on its own rook: that is no capture.
        bool capture = victim != EmptySquare && colorOf(victim) != colorOf(moved);
        uint32_t score;
        if (capture || promotion) {
            int victimRank = capture ? mvvLvaRank[pieceTypeOf(victim)] : 0;
            if (promotion) victimRank += mvvLvaRank[promotionPieceType[movePromotion(m)]] - 1;
            score = (bad ? BadCaptureBase : GoodCaptureBase) + 256 * victimRank - mvvLvaRank[movedType];
        } else {
            int h = thread.quietHistory[historyPieceClass[moved]][m & 0x0FFF];
            if (continuation != 0) h += thread.continuationHistory[continuation][pieceToIndex(moved, to)];
            score = uint32_t((bad ? BadQuietBase : QuietBase) + h) & 0xFFFF;
        }
        list.scores[i] = orderingKey(score, m);
    }
    sortScoredMoves(list);
}

void scoreCapturesForOrder(MoveList& list, const Position& pos, const SearchThread& thread) {
    if (list.count < 2) return;
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i];
        int to = moveTo(m);
        PieceCode moved = pos.board[moveFrom(m)];
        PieceCode victim = pos.board[to];
        PieceType movedType = pieceTypeOf(moved);
        int capturedType = victim == EmptySquare ? Empty : pieceTypeOf(victim);
        int victimRank = mvvLvaRank[capturedType];
        if (movedType == Pawn && reachesPromotionRow(to)) victimRank += promotionBonusRank[movePromotion(m)];
        int history = thread.captureHistory[capturedType][pieceToIndex(moved, to)];
        int score = 32768 + 512 * victimRank - 16 * mvvLvaRank[movedType] + (history >> 1);
        list.scores[i] = orderingKey(uint32_t(score), m);
    }
    sortScoredMoves(list);
}

void generateOrderedCaptures(MoveList& list, const Position& pos, const SearchThread& thread) {
    generateCaptures(pos, list, ~Bitboard(0), pos.colors[~pos.us()]);
    scoreCapturesForOrder(list, pos, thread);
}

void generateOrderedCapturesAndPromotions(MoveList& list, const Position& pos, const SearchThread& thread) {
    generateCaptures(pos, list, ~Bitboard(0), pos.colors[~pos.us()]);
    generatePromotionPushes(pos, list);
    scoreCapturesForOrder(list, pos, thread);
}

bool moveToFront(MoveList& list, Move move, int index) {
    if (move == NullMove || index < 0 || index >= list.count) return false;
    for (int p = index; p < list.count; p++) {
        if (list.moves[p] != move) continue;
        if (p == 0) return false;
        for (int q = p; q > index; q--) list.moves[q] = list.moves[q - 1];
        list.moves[index] = move;
        return true;
    }
    return false;
}
