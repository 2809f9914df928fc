// Engine gates, root probe and conversions.
#include "tablebase/tablebase_gates.h"

#include "chess/movegen.h"
#include "search/engine_state.h"
#include "tablebase/tablebase_probe.h"
#include "tablebase/tablebase_registry.h"

// Reversing the bytes of each bitboard moves rank 8 to rank 1 and keeps each file, so the engine's
// a8-first numbering becomes the prober's a1-first numbering.
ProbePosition toProbePosition(const Position& pos, uint8_t halfMoveClock) {
    // Reversing the bytes of a bitboard mirrors it top to bottom: a8 becomes a1.
    auto mirror = [](Bitboard b) { return uint64_t(__builtin_bswap64(b)); };
    ProbePosition p;
    p.white = mirror(pos.colors[White]);
    p.black = mirror(pos.colors[Black]);
    p.kings = mirror(pos.pieces[King]);
    p.queens = mirror(pos.pieces[Queen]);
    p.rooks = mirror(pos.pieces[Rook]);
    p.bishops = mirror(pos.pieces[Bishop]);
    p.knights = mirror(pos.pieces[Knight]);
    p.pawns = mirror(pos.pieces[Pawn]);
    // A value of 64 or more means there is no en-passant square and gives 0. Otherwise XOR 56
    // flips the rank in the same way: engine square 19 (d6) becomes 43, which is d6 counted from
    // a1.
    p.enPassant = pos.enPassant >= 64 ? 0 : uint8_t(pos.enPassant ^ 56);
    p.whiteToMove = pos.sideToMove == White;
    p.halfMoveClock = halfMoveClock;
    return p;
}

Move toEngineMove(ProbeMove move) {
    static constexpr int promotion[5] = {PromoteQueen, PromoteQueen, PromoteRook, PromoteBishop, PromoteKnight};
    int code = probeMovePromotion(move);
    // Squares are flipped back with XOR 56. Promotion codes 1 to 4 give queen, rook, bishop and
    // knight; code 0 and any code above 4 give PromoteQueen.
    return encodeMove(probeMoveFrom(move) ^ 56, probeMoveTo(move) ^ 56, code <= 4 ? promotion[code] : PromoteQueen);
}

WdlResult probeTablebaseWdl(const Position& pos, int depth, int probeDepth) {
    int men = popCount(pos.occupied);
    // A position with more men than the largest table is never probed. With exactly as many men,
    // it is probed only when depth reaches probeDepth: with a 6-man limit, depth 3 and probeDepth
    // 5, the answer is NoResult.
    if (men > tablebaseMaxPieces || (men == tablebaseMaxPieces && depth < probeDepth)) return WdlResult::NoResult;
    if (pos.castlingRights) return WdlResult::NoResult;
    ProbeSuccess success;
    // The clock is passed as 0. A probe value of -2..2 maps straight onto the WdlResult values of
    // the same number.
    int wdl = probeWdl(toProbePosition(pos, 0), success);
    return success == 0 ? WdlResult::NoResult : WdlResult(wdl);
}

WdlResult probeTablebaseWdl(const Position& pos, int depth) {
    return probeTablebaseWdl(pos, depth, engine.syzygyProbeDepth);
}

Move probeTablebaseRoot(Move& move, const Position& pos, WdlResult& wdl, uint32_t& dtz) {
    move = NullMove;
    wdl = WdlResult::NoResult;
    if (popCount(pos.occupied) > tablebaseMaxPieces) return move;
    // Mate is found before the castling and validity gates, so a mated root gives Loss even when
    // it could not be probed.
    if (pos.checkers) {
        bool mated = pos.sideToMove == White ? hasNoEvasionWhite(pos, pos.checkers, pos.blockers[White])
                                             : hasNoEvasionBlack(pos, pos.checkers, pos.blockers[Black]);
        if (mated) {
            wdl = WdlResult::Loss;
            return move;
        }
    }
    if (pos.castlingRights) return move;
    int clock = pos.halfMoveClock;
    ProbePosition probe = toProbePosition(pos, uint8_t(clock));
    if (!isProbePositionValid(probe)) return move;
    int32_t d = 0;
    ProbeMove m = probeRootMove(probe, d);
    if (m == 0) return move;
    if (m == ProbeCheckmated || m == ProbeStalemated) {
        wdl = m == ProbeCheckmated ? WdlResult::Loss : WdlResult::Draw;
        dtz = 0;
        return move;
    }
    // The DTZ plus the clock decides the 50-move class: d = 90 with clock 20 gives 110 > 100, so
    // CursedWin; d = -30 with clock 80 gives 110, so BlessedLoss.
    if (d > 0) wdl = d + clock <= 100 ? WdlResult::Win : WdlResult::CursedWin;
    else if (d < 0) wdl = clock - d <= 100 ? WdlResult::Loss : WdlResult::BlessedLoss;
    else wdl = WdlResult::Draw;
    dtz = uint32_t(d < 0 ? -d : d);
    move = toEngineMove(m);
    return move;
}

int tablebaseRootScore(WdlResult wdl, uint32_t dtz, int base) {
    switch (wdl) {
    // A shorter DTZ scores higher: base 20000 with dtz 15 gives 19985.
    case WdlResult::Win: return base - int(dtz);
    case WdlResult::Loss: return -(base - int(dtz));
    case WdlResult::CursedWin: return 1;
    case WdlResult::BlessedLoss: return -1;
    default: return 0;
    }
}
