// Pawn hash storage and the pawn-only facts every fresh entry starts from.
#include "eval/pawn_hash.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "chess/board_tables.h"
#include "platform/platform.h"

// Fresh pages read as zero, so a thread's table costs memory only for the
// slots it has written.
PawnHash::PawnHash() {
    entries = static_cast<PawnEntry*>(platform::allocateZeroedPages(sizeof(PawnEntry) * size));
    if (!entries) throw std::bad_alloc();
}

PawnHash::~PawnHash() { platform::freeZeroedPages(entries, sizeof(PawnEntry) * size); }

void PawnHash::clear() { platform::zeroPages(entries, sizeof(PawnEntry) * size); }

namespace {

// The pawn of the colour nearest its promotion row on a file.
int mostAdvancedPawn(Color c, Bitboard pawnsOnFile) {
    return c == White ? lowestSquare(pawnsOnFile) : highestSquare(pawnsOnFile);
}

}  // namespace

void clearPawnEntry(PawnEntry& entry, const Position& pos) {
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.check = uint32_t(pos.pawnKingHash >> 32);
    for (KingCache& cache : entry.kingCache) {
        cache.key = 0xFFFF;
        cache.shelter = cache.pattern = cache.spare = -1;
    }
    Bitboard pawns = pos.pieces[Pawn];
    Bitboard byColor[2] = {pos.piecesOf(White, Pawn), pos.piecesOf(Black, Pawn)};
    for (int f = 0; f < 8; f++) {
        if (!(pawns & fileMasks[f])) {
            entry.openFiles |= fileMasks[f];
            entry.openFileCount++;
        }
        for (Color c : {White, Black}) {
            Bitboard onFile = byColor[c] & fileMasks[f];
            if (!onFile) continue;
            int s = mostAdvancedPawn(c, onFile);
            if (!(byColor[~c] & passedPawnMask[c][s])) entry.passedPawns[c] |= squareBit(s);
        }
    }
    entry.blockedPawns = (byColor[White] & (pawns << 8)) | (byColor[Black] & (pawns >> 8));
}
