// Bitbase records from solved endings. Each index is decoded into the position
// it stands for, already normalised (the normalised side is White and plays up
// the board, its key pawn on files a-d), so the bit is simply that position's
// solved value; only the index arithmetic differs between records.
#include "tools/bitbase_generator.h"

#include <algorithm>
#include <map>
#include <thread>

namespace {

// Piece codes for the normalised side (White) and the other side (Black); every decoder places men
// with these or with a queen, rook, knight or bishop code made on the spot.
constexpr PieceCode WK = makePieceCode(White, King), WP = makePieceCode(White, Pawn);
constexpr PieceCode BK = makePieceCode(Black, King), BP = makePieceCode(Black, Pawn);

// Appends one man; `count` is both the number placed so far and the slot the next man goes into,
// so men keep the order the decoder puts them in.
void put(BitbasePosition& bp, int square, PieceCode code) {
    bp.squares[bp.count] = square;
    bp.codes[bp.count++] = code;
}

// A nonzero bit gives White to move, zero gives Black.
Color moverOf(uint64_t normalisedToMove) { return normalisedToMove ? White : Black; }

// Rows 1 to 6 and files a-d: 4 x (row - 1) + file.
int pawnFromSlot(int slot) { return makeSquare(slot % 4, slot / 4 + 1); }

// Bits 0-5 give the normalised king and bits 6-11 the other king; t = i >> 12 runs 0..47. File is
// (t % 8) / 2, row is t / 8 + 1 and t & 1 is the mover. For example, t = 13 gives file 2, row 2,
// White to move.
bool decodeKPK(uint64_t i, BitbasePosition& bp) {
    int own = int(i & 63), other = int((i >> 6) & 63), t = int(i >> 12);
    put(bp, own, WK);
    put(bp, makeSquare((t % 8) / 2, t / 8 + 1), WP);
    put(bp, other, BK);
    bp.sideToMove = moverOf(t & 1);
    return true;
}

// The records built on a pawn pair: A the normalised side's key pawn, B the other.
struct PairIndex {
    int a, b, own, other;
    Color sideToMove;
};

// Bit 0 gives the mover, bits 1-6 the normalised king and bits 7-12 the other king. pair = i >> 13
// is below 1152: pair % 24 is A's slot and pair / 24 + 8 puts B on squares 8..55. For example,
// pair = 50 gives slot 2 (file 2, row 1) and B = 10.
PairIndex decodePair(uint64_t i) {
    int pair = int(i >> 13);
    return {pawnFromSlot(pair % 24), pair / 24 + 8, int((i >> 1) & 63), int((i >> 7) & 63), moverOf(i & 1)};
}

bool decodeKPKP(uint64_t i, BitbasePosition& bp) {
    PairIndex p = decodePair(i);
    put(bp, p.own, WK), put(bp, p.a, WP), put(bp, p.other, BK), put(bp, p.b, BP);
    bp.sideToMove = p.sideToMove;
    return true;
}

bool decodeKPPK(uint64_t i, BitbasePosition& bp) {
    PairIndex p = decodePair(i);
    put(bp, p.own, WK), put(bp, p.a, WP), put(bp, p.b, WP), put(bp, p.other, BK);
    bp.sideToMove = p.sideToMove;
    return true;
}

// B is the weak side's pawn; the normalised side's other pawn stands in front of it.
bool decodeKPPKP(uint64_t i, BitbasePosition& bp) {
    PairIndex p = decodePair(i);
    // B on row 6 would put the blocking pawn at b + 8 on row 7, where no pawn may stand, so those
    // indices have no position.
    if (rowOf(p.b) > 5) return false;
    put(bp, p.own, WK), put(bp, p.a, WP), put(bp, p.b + 8, WP), put(bp, p.other, BK), put(bp, p.b, BP);
    bp.sideToMove = p.sideToMove;
    return true;
}

constexpr int KQKPPawnSquares[4] = {8, 10, 16, 18};  // a7, c7, a6, c6

// Bits 0-5 give the queen, 6-11 its king, 12 the mover, 13-14 one of the four pawn squares, and
// bits 15 up the pawn side's king (below 24 within the record's size). The pawn side is White
// here.
bool decodeKQKP(uint64_t i, BitbasePosition& bp) {
    int queen = int(i & 63), queenKing = int((i >> 6) & 63), pawnKing = int(i >> 15);
    if (rowOf(pawnKing) > 2) return false;
    put(bp, pawnKing, WK), put(bp, KQKPPawnSquares[(i >> 13) & 3], WP);
    put(bp, queenKing, BK), put(bp, queen, makePieceCode(Black, Queen));
    bp.sideToMove = moverOf((i >> 12) & 1);
    return true;
}

// The 4-bit slot covers pawnFromSlot 0..15, so the pawn stands only on rows 1 to 4. Bit 16 gives
// the mover and bits 17 up the pawn side's king.
bool decodeKRKP(uint64_t i, BitbasePosition& bp) {
    int rook = int(i & 63), rookKing = int((i >> 6) & 63), slot = int((i >> 12) & 15);
    put(bp, int(i >> 17), WK), put(bp, pawnFromSlot(slot), WP);
    put(bp, rookKing, BK), put(bp, rook, makePieceCode(Black, Rook));
    bp.sideToMove = moverOf((i >> 16) & 1);
    return true;
}

template <PieceType Piece>
bool decodePieceAndPawn(uint64_t i, BitbasePosition& bp) {
    // Bit 0 gives the mover, bits 1-6 the other king, 7-12 the normalised king, 13-18 the extra
    // piece, and bits 19 up the pawn slot 0..23.
    int other = int((i >> 1) & 63), own = int((i >> 7) & 63), piece = int((i >> 13) & 63);
    put(bp, own, WK), put(bp, pawnFromSlot(int(i >> 19)), WP), put(bp, piece, makePieceCode(White, Piece));
    put(bp, other, BK);
    bp.sideToMove = moverOf(i & 1);
    return true;
}

using Decoder = bool (*)(uint64_t, BitbasePosition&);
// Indexed by BitbaseEnding::record. Slot 0 is null because record 0 is the empty record, which
// bitbaseEndings never lists.
constexpr Decoder Decoders[9] = {nullptr,    decodeKPK,  decodeKPKP, decodeKPPK,
                                 decodeKPPKP, decodeKQKP, decodeKRKP, decodePieceAndPawn<Knight>,
                                 decodePieceAndPawn<Bishop>};

// Serialised size of bytes split into blocks of blockSize, which the caller has made divide the
// size evenly: a 12-byte header, a 2-byte block number per block, and each distinct block stored
// once. For example, 4096 bytes in 64-byte blocks with 10 distinct blocks give 12 + 128 + 640 =
// 780.
uint64_t recordSize(const ByteVector& bits, uint32_t blockSize) {
    std::map<std::string, int> known;
    for (size_t at = 0; at < bits.size(); at += blockSize)
        known.emplace(std::string(bits.begin() + ptrdiff_t(at), bits.begin() + ptrdiff_t(at + blockSize)), 0);
    // More distinct blocks than 2-byte numbers can name makes the size unusable, so it is never
    // chosen.
    if (known.size() > 65536) return UINT64_MAX;
    return 12 + 2 * (bits.size() / blockSize) + known.size() * blockSize;
}

// Packs one bit per index, least significant bit first. Indices without a position get 0, 1, or
// under Previous the bit written just before them, which starts as 0.
ByteVector filled(const std::vector<uint8_t>& bits, const std::vector<uint8_t>& legal, FillRule rule) {
    ByteVector bytes(bits.size() / 8, 0);
    int last = 0;
    for (size_t i = 0; i < bits.size(); i++) {
        int bit = legal[i] ? bits[i] : rule == FillRule::Zero ? 0 : rule == FillRule::One ? 1 : last;
        last = bit;
        if (bit) bytes[i >> 3] |= uint8_t(1 << (i & 7));
    }
    return bytes;
}

}  // namespace

// Each count of bits is the product of the ranges of the record's index fields. Only KPKP stores
// wins; the others store draws.
const std::vector<BitbaseEnding>& bitbaseEndings() {
    static const std::vector<BitbaseEnding> endings = {
        {1, "KPK", "KPvK", 48ull * 64 * 64, false},
        {2, "KPKP", "KPvKP", 1152ull * 64 * 64 * 2, true},
        {3, "KPPK", "KPPvK", 1152ull * 64 * 64 * 2, false},
        {4, "KPPKP", "KPPvKPb", 1152ull * 64 * 64 * 2, false},
        {5, "KQKP", "KPvKQ", 24ull * 4 * 2 * 64 * 64, false},
        {6, "KRKP", "KPvKR", 64ull * 2 * 16 * 64 * 64, false},
        {7, "KNPK", "KNPvK", 24ull * 64 * 64 * 64 * 2, false},
        {8, "KBPK", "KBPvK", 24ull * 64 * 64 * 64 * 2, false},
    };
    return endings;
}

const BitbaseEnding* findBitbaseEnding(const std::string& name) {
    for (const BitbaseEnding& e : bitbaseEndings())
        if (name == e.name) return &e;
    return nullptr;
}

const char* fillRuleName(FillRule rule) {
    return rule == FillRule::Zero ? "0" : rule == FillRule::One ? "1" : "previous bit";
}

bool bitbasePositionAt(const BitbaseEnding& ending, uint64_t index, BitbasePosition& out) {
    out = BitbasePosition{};
    // The range check comes first, so a decoder never sees an index beyond its record.
    if (index >= ending.bits || !Decoders[ending.record](index, out)) return false;
    for (int i = 0; i < out.count; i++)
        if (pieceTypeOf(out.codes[i]) == Pawn && (rowOf(out.squares[i]) == 0 || rowOf(out.squares[i]) == 7))
            return false;
    Position pos;
    // The board is built on a scratch Position only to check it; a caller that needs the board
    // sets it up again.
    return bitbasePositionToBoard(out, pos);
}

bool bitbasePositionToBoard(const BitbasePosition& bp, Position& pos) {
    // Fails when two men share a square, when a pawn stands on row 0 or 7, when the kings are not
    // exactly two, or when the side not to move is in check.
    return setUpPosition(pos, bp.squares, bp.codes, bp.count, bp.sideToMove) && isLegalSetUp(pos);
}

void computeBitbaseBits(const BitbaseEnding& ending, const EndgameSolver& solver, std::vector<uint8_t>& bits,
                        std::vector<uint8_t>& legal, int threads) {
    bits.assign(ending.bits, 0);
    legal.assign(ending.bits, 0);
    // Each thread takes one contiguous slice. For example, KPK's 196608 indices over 3 threads
    // split at 65536 and 131072. The slices never overlap, so each byte of bits and legal has one
    // writer.
    threads = std::clamp(threads, 1, 4);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            uint64_t begin = ending.bits * uint64_t(t) / uint64_t(threads);
            uint64_t end = ending.bits * uint64_t(t + 1) / uint64_t(threads);
            BitbasePosition bp;
            Position pos;
            // The stop is polled only once every 4096 indices.
            for (uint64_t i = begin; i < end && !(i % 4096 == 0 && solver.stopped()); i++) {
                if (!bitbasePositionAt(ending, i, bp)) continue;
                bitbasePositionToBoard(bp, pos);
                SolvedValue v = solver.value(pos);
                legal[i] = 1;
                // White is the normalised side on every decoded board.
                bool whiteWins = v == (pos.us() == White ? ValueWin : ValueLoss);
                bits[i] = ending.setMeansWin ? whiteWins : v == ValueDraw;
            }
        });
    for (std::thread& th : pool) th.join();
}

BuiltRecord buildBitbaseRecord(const BitbaseEnding& ending, const EndgameSolver& solver, int threads) {
    std::vector<uint8_t> bits, legal;
    computeBitbaseBits(ending, solver, bits, legal, threads);
    BuiltRecord best;
    uint64_t bestSize = UINT64_MAX;
    for (FillRule rule : {FillRule::Zero, FillRule::One, FillRule::Previous}) {
        ByteVector bytes = filled(bits, legal, rule);
        // Block sizes double up to 65536. The first one that does not divide the byte count ends
        // the loop, since every larger power of two fails too.
        for (uint32_t blockSize = 1; blockSize <= 65536 && blockSize <= bytes.size(); blockSize *= 2) {
            if (bytes.size() % blockSize) break;
            uint64_t size = recordSize(bytes, blockSize);
            // Strict less-than keeps the earlier choice on ties, favouring Zero over One over
            // Previous and smaller blocks over larger.
            if (size < bestSize) {
                bestSize = size;
                best.blockSize = blockSize;
                best.fill = rule;
                best.bytes = bytes;
            }
        }
    }
    best.bytes = serializeBitbaseRecord(best.bytes, best.blockSize);
    // The counts come from the unfilled bits, so filler never adds to `set`.
    for (size_t i = 0; i < bits.size(); i++) {
        best.legal += legal[i];
        best.set += legal[i] & bits[i];
    }
    return best;
}

ByteVector emptyBitbaseRecord() { return serializeBitbaseRecord({}, 1); }

std::vector<ByteVector> splitBitbaseRecords(const uint8_t* data, size_t size) {
    std::vector<ByteVector> records;
    size_t at = 0;
    // Little-endian 32-bit read. The top byte is widened to uint32_t before its shift so it cannot
    // reach an int's sign bit.
    auto u32 = [&](size_t p) { return uint32_t(data[p] | data[p + 1] << 8 | data[p + 2] << 16 | uint32_t(data[p + 3]) << 24); };
    // The nine records must lie back to back; bytes after the ninth are ignored.
    for (int r = 0; r < 9; r++) {
        if (at + 12 > size) return {};
        uint64_t total = u32(at), unique = u32(at + 4), block = u32(at + 8);
        // A zero block size is refused before the division below.
        if (block == 0) return {};
        // Same length formula as recordSize: the total divided by the block size gives the number
        // of 2-byte block numbers.
        uint64_t length = 12 + 2 * (total / block) + unique * block;
        if (at + length > size) return {};
        records.emplace_back(data + at, data + at + length);
        at += length;
    }
    return records;
}
