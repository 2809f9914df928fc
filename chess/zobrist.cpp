// Draws the Zobrist keys and computes keys from scratch; the incremental
// updates live with the move makers and must agree with these.
#include "chess/zobrist.h"

// Draws go through drawMainRandom, which holds mainRandomMutex so that draws from several threads
// never interleave their updates of the generator's four state words.
JsfRandom mainRandom(73);
std::mutex mainRandomMutex;
ZobristKeys zobrist;

uint64_t drawMainRandom() {
    std::lock_guard<std::mutex> lock(mainRandomMutex);
    return mainRandom.next();
}

// Draws without the lock, so it must finish before any other thread draws. Each square takes 16
// piece keys, then its en passant key, then its castling key, and the side key comes last: 64 × 18
// + 1 = 1153 draws. Reordering the loops changes every key.
void initZobristKeys() {
    for (int sq = 0; sq < 64; sq++) {
        for (int code = 0; code < 16; code++) zobrist.pieceKeys[code][sq] = mainRandom.next();
        zobrist.enPassantKeys[sq] = mainRandom.next();
        zobrist.castlingKeys[sq] = mainRandom.next();
    }
    zobrist.sideKey = mainRandom.next();
}

uint64_t computeHash(const uint8_t board[64], int sideToMove, int enPassant, int castlingRights) {
    uint64_t key = 0;
    for (int sq = 0; sq < 64; sq++)
        if (board[sq] != EmptySquare) key ^= zobrist.pieceKeys[board[sq] & 15][sq];
    // Castling is always hashed, even with no rights (index 0). For example, rights 5 xor in
    // castlingKeys[5].
    key ^= zobrist.castlingKeys[castlingRights & 63];
    if (enPassant < NoSquare) key ^= zobrist.enPassantKeys[enPassant & 63];
    if (sideToMove == Black) key ^= zobrist.sideKey;
    return key;
}

uint64_t computePawnKingHash(const uint8_t board[64]) {
    uint64_t key = 0;
    for (int sq = 0; sq < 64; sq++) {
        // Pawns and kings use the same piece keys as computeHash, so this key is the part of the
        // full key that those pieces contribute.
        int type = board[sq] & 7;
        if (board[sq] != EmptySquare && (type == Pawn || type == King)) key ^= zobrist.pieceKeys[board[sq] & 15][sq];
    }
    return key;
}
