// The stage machine of the main search's move loop.
#include "search/staged_moves.h"

#include "search/exchange.h"
#include "search/move_ordering.h"
#include "search/partial_generators.h"
#include "search/search_thread.h"

namespace {

// A capture whose static exchange cannot reach at least this value counts as losing and is set
// aside.
constexpr int SoundExchange = -17;

// The first and last eight squares of the bitboard, the two edge rows where a pawn promotes.
bool onPromotionRow(int square) { return squareBit(square) & (0xFFULL | 0xFFULL << 56); }

// The legality test does not look at the promotion bits, but a word that carries
// them on a move that promotes nothing (a table move written for a pawn in
// another position, now matching a piece move) is not the generated word.
bool isPseudoLegal(const Position& pos, Move move, MoveKind kind) {
    // A pawn reaching an edge row promotes; any other move carrying promotion bits is rejected
    // before the legality test.
    bool promotes = pieceTypeOf(pos.board[moveFrom(move)]) == Pawn && onPromotionRow(moveTo(move));
    if (!promotes && movePromotion(move) != 0) return false;
    return pos.sideToMove == White ? isMoveLegalWhite(pos, move, false, kind) : isMoveLegalBlack(pos, move, false, kind);
}

// A killer or counter move must still be a quiet move here: no capture, no
// promotion and no en-passant capture, which the capture stage produces.
bool fitsQuietStage(const Position& pos, Move move) {
    if (!isRealMove(move) || !isPseudoLegal(pos, move, KindQuiet)) return false;
    // A pawn moving onto the en-passant square is a capture even though that square is empty, so
    // it belongs to the capture stage.
    return !(pieceTypeOf(pos.board[moveFrom(move)]) == Pawn && moveTo(move) == pos.enPassant);
}

// Only an enemy piece on the target square makes a capture here; en passant and quiet moves are
// never set aside by this test.
bool losesExchange(const Position& pos, Move move) {
    PieceCode moved = pos.board[moveFrom(move)];
    PieceCode victim = pos.board[moveTo(move)];
    bool capture = victim != EmptySquare && colorOf(victim) != colorOf(moved);
    return capture && !seeAtLeast(pos, move, SoundExchange);
}

// A pawn move to an edge row that promotes to anything but a queen.
bool isUnderPromotion(const Position& pos, Move move) {
    return pieceTypeOf(pos.board[moveFrom(move)]) == Pawn && onPromotionRow(moveTo(move)) &&
           movePromotion(move) != PromoteQueen;
}

// Linear scan over the at most three moves produced by the killer stage.
bool wasProduced(const StagedMoves& s, Move move) {
    for (int i = 0; i < s.producedCount; i++)
        if (s.produced[i] == move) return true;
    return false;
}

// Moves on to the stage and generates its list.
void enterStage(StagedMoves& s, int stage, const Position& pos, const SearchThread& thread) {
    s.stage = stage;
    s.next = 0;
    if (stage == StageCaptures) {
        s.list.clear(AllPromotions);
        generateOrderedCapturesAndPromotions(s.list, pos, thread);
    } else if (stage == StageQuiets) {
        s.list.clear(AllPromotions);
        pos.sideToMove == White ? generateCastlingWhite(pos, s.list) : generateCastlingBlack(pos, s.list);
        generateQuiets(pos, s.list, ~Bitboard(0), ~pos.occupied);
        orderQuietMoves(s.list, pos, thread, s.context1, s.context2, s.context4);
    }
}

// The next candidate before the legality test, or the null move; moveStage
// receives the stage it came from.
Move nextCandidate(StagedMoves& s, const Position& pos, const SearchThread& thread) {
    // Each case either returns a move or moves to another stage and loops; StageDone falls to the
    // default and ends the node with the null move.
    for (;;) {
        switch (s.stage) {
        case StageTableMove:
            // The capture list is generated even when the table move is returned, so the next call
            // resumes in the capture stage. ttMove is set only when the candidate passes, so later
            // stages skip only a table move actually produced.
            enterStage(s, StageCaptures, pos, thread);
            if (isRealMove(s.candidateTtMove) && isPseudoLegal(pos, s.candidateTtMove, KindAny)) {
                s.ttMove = s.candidateTtMove;
                s.moveStage = StageTableMove;
                return s.ttMove;
            }
            break;
        case StageCaptures:
            while (s.next < s.list.count) {
                Move m = s.list.moves[s.next++];
                if (m == s.ttMove) continue;
                // Losing captures and under-promotions wait for the last stage; when
                // that list is full they are tried now rather than lost.
                if ((losesExchange(pos, m) || isUnderPromotion(pos, m)) && s.setAsideCount < MaxSetAside) {
                    s.setAside[s.setAsideCount++] = m;
                    continue;
                }
                s.moveStage = StageCaptures;
                return m;
            }
            enterStage(s, StageKillers, pos, thread);
            break;
        case StageKillers:
            // Slots 0 and 1 are the killers, slot 2 the counter move.
            while (s.next < 3) {
                int i = s.next++;
                Move m = i < 2 ? s.killers[i] : s.counter;
                // A killer may equal the other killer or the counter move, and a stale killer may
                // now be a capture; such moves are skipped so none comes out twice.
                if (m == s.ttMove || wasProduced(s, m) || !fitsQuietStage(pos, m)) continue;
                s.produced[s.producedCount++] = m;
                s.moveStage = StageKillers;
                return m;
            }
            enterStage(s, StageQuiets, pos, thread);
            break;
        case StageQuiets:
            while (s.next < s.list.count) {
                Move m = s.list.moves[s.next++];
                // Killers and the counter move already produced are skipped, which keeps every
                // quiet move to a single appearance.
                if (m == s.ttMove || wasProduced(s, m)) continue;
                s.moveStage = StageQuiets;
                return m;
            }
            enterStage(s, StageSetAside, pos, thread);
            break;
        case StageSetAside:
            if (s.next < s.setAsideCount) {
                s.moveStage = StageSetAside;
                return s.setAside[s.next++];
            }
            s.stage = StageDone;
            break;
        // The evasion list was ordered up front with the table move at its head, so no table-move
        // skip is needed here.
        case StageEvasions:
            if (s.next < s.list.count) {
                s.moveStage = StageEvasions;
                return s.list.moves[s.next++];
            }
            s.stage = StageDone;
            break;
        default:
            return NullMove;
        }
    }
}

}  // namespace

// Sums quiet history by piece class and the move's low 12 bits with continuation history from up
// to three contexts; context 0 means none, and the four-ply entry counts half. Example: 100 + 200
// (c1) − 50 (c2) + 60/2 (c4) = 280.
int16_t quietHistoryScore(const SearchThread& t, PieceCode moved, Move move, int c1, int c2, int c4) {
    const int pieceTo = pieceToIndex(moved, moveTo(move));
    int h = t.quietHistory[historyPieceClass[moved]][move & 0x0FFF];
    if (c1 != 0) h += t.continuationHistory[c1][pieceTo];
    if (c2 != 0) h += t.continuationHistory[768 + c2][pieceTo];
    if (c4 != 0) h += t.continuationHistory[768 + c4][pieceTo] / 2;
    return int16_t(h);
}

void orderQuietMoves(MoveList& list, const Position& pos, const SearchThread& thread, int c1, int c2, int c4) {
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i];
        int h = quietHistoryScore(thread, pos.board[moveFrom(m)], m, c1, c2, c4);
        // Adding 32768 maps the signed range −32768..32767 onto 0..65535, keeping history order
        // inside an unsigned key.
        list.scores[i] = orderingKey(uint32_t(32768 + h), m);
    }
    sortScoredMoves(list);
}

// The counter move is looked up only when the previous move's context is known (c1 nonzero).
void startStagedMoves(StagedMoves& s, const Position& pos, SearchThread& thread, int ply, Move ttMove, int c1, int c2,
                      int c4) {
    PlyState& state = thread.plyState(ply);
    s.next = 0;
    s.setAsideCount = 0;
    s.producedCount = 0;
    s.ttMove = NullMove;
    s.candidateTtMove = ttMove;
    s.killers[0] = state.killers[0];
    s.killers[1] = state.killers[1];
    s.counter = c1 != 0 ? thread.counterMoves[c1] : NullMove;
    s.context1 = c1;
    s.context2 = c2;
    s.context4 = c4;
    // In check every evasion is generated at once; the killer goes to the front first and the
    // table move after it, so the table move leads and the killer follows.
    if (pos.checkers) {
        s.stage = StageEvasions;
        s.list.clear(AllPromotions);
        pos.sideToMove == White ? generateEvasionsWhite(pos, s.list) : generateEvasionsBlack(pos, s.list);
        state.evasionCount = s.list.count;
        orderMoves(s.list, thread, pos, c1, true);
        moveToFront(s.list, s.killers[0], 0);
        moveToFront(s.list, ttMove, 0);
    } else {
        s.stage = StageTableMove;
        state.evasionCount = 0;
    }
}

// Candidates are only pseudo-legal, so moves leaving the own king attacked are dropped here;
// stageOut is written only when a move is returned.
Move nextStagedMove(StagedMoves& s, const Position& pos, const SearchThread& thread, int& stageOut) {
    for (;;) {
        Move m = nextCandidate(s, pos, thread);
        if (m == NullMove) return NullMove;
        if (leavesKingInCheck(pos, m)) continue;
        stageOut = s.moveStage;
        return m;
    }
}
