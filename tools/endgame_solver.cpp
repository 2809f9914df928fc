// Retrograde solver: every position of a material is set up once on the
// program's own board, its legal moves counted by the move generator, and the
// wins and losses then spread backwards over un-moves until nothing changes;
// what is left is drawn.
#include "tools/endgame_solver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <thread>

#include "chess/make_move.h"
#include "chess/movegen.h"
#include "platform/data_file_check.h"
#include "platform/file_write.h"

namespace {

constexpr const char* PieceOrder = "QRBNP";

PieceType typeOfLetter(char c) {
    switch (c) {
    case 'Q': return Queen;
    case 'R': return Rook;
    case 'B': return Bishop;
    case 'N': return Knight;
    default: return Pawn;
    }
}

std::string sortedPieces(std::string s) {
    auto rank = [](char c) { return std::string(PieceOrder).find(c); };
    std::sort(s.begin(), s.end(), [&](char a, char b) { return rank(a) < rank(b); });
    return s;
}

std::string rankKey(const std::string& s) {
    std::string key;
    for (char c : s) key.push_back(char('0' + std::string(PieceOrder).find(c)));
    return key;
}

bool hasPiece(const std::string& s, char c) { return s.find(c) != std::string::npos; }

bool isInsufficient(const Material& m) {
    auto bareOrMinor = [](const std::string& s) { return s.empty() || s == "B" || s == "N"; };
    return !m.blocked && (m.white.empty() || m.black.empty()) && bareOrMinor(m.white) && bareOrMinor(m.black);
}

// A queen or rook against a bare king wins whenever its side is to move; with
// the bare king to move only its captures can change that.
bool isBareKingRule(const Material& m) {
    if (m.blocked) return false;
    auto heavy = [](const std::string& s) { return hasPiece(s, 'Q') || hasPiece(s, 'R'); };
    return (m.black.empty() && heavy(m.white)) || (m.white.empty() && heavy(m.black));
}

// Minor pieces without pawns against a bare king: bishop and knight, or bishops
// on both colours, mate by force whenever their side is to move; a knight pair
// or bishops of one colour never force it.
bool isBareMinorsRule(const Material& m) {
    if (m.blocked || (!m.white.empty() && !m.black.empty())) return false;
    const std::string& s = m.white.empty() ? m.black : m.white;
    return s.size() >= 2 && !hasPiece(s, 'P') && !hasPiece(s, 'Q') && !hasPiece(s, 'R');
}

bool needsNoTable(const Material& m) { return isInsufficient(m) || isBareKingRule(m) || isBareMinorsRule(m); }

// Bishops of one colour and a knight pair cannot force mate.
bool mateIsForced(const Position& pos, Color strong) {
    Bitboard bishops = pos.piecesOf(strong, Bishop);
    constexpr Bitboard LightSquares = 0x55AA55AA55AA55AAULL;
    bool bothColours = (bishops & LightSquares) && (bishops & ~LightSquares);
    return bothColours || (bishops && pos.piecesOf(strong, Knight)) || popCount(pos.piecesOf(strong, Knight)) > 2;
}

// Colour swap that picks one of a material and its mirror image: the side with
// more pieces, then the stronger ones, plays White. Blocked materials keep the
// orientation they are defined in.
bool swapsColours(const Material& m) {
    if (m.blocked) return false;
    if (m.white.size() != m.black.size()) return m.black.size() > m.white.size();
    return rankKey(m.black) < rankKey(m.white);
}

Material swapped(const Material& m) { return {m.black, m.white, false}; }
Material canonical(const Material& m) { return swapsColours(m) ? swapped(m) : m; }

std::string without(std::string s, char c) {
    s.erase(s.find(c), 1);
    return s;
}

// Every material one capture or promotion away, for either side to move.
std::vector<Material> conversions(const Material& m) {
    std::vector<Material> out;
    auto add = [&](std::string w, std::string b) {
        Material c{sortedPieces(w), sortedPieces(b), false};
        if (m.blocked && c.men() == 5) {
            // The pair survives every five-man conversion; one that needs a
            // pawn of the pair to move cannot happen.
            if (!hasPiece(c.white, 'P') || c.black != "P") return;
            c.blocked = true;
        }
        out.push_back(c);
    };
    for (int side = 0; side < 2; side++) {
        const std::string& own = side == 0 ? m.white : m.black;
        const std::string& other = side == 0 ? m.black : m.white;
        auto place = [&](const std::string& o, const std::string& t) { side == 0 ? add(o, t) : add(t, o); };
        std::set<char> victims(other.begin(), other.end());
        for (char v : victims) {
            place(own, without(other, v));
            if (hasPiece(own, 'P'))
                for (char p : std::string("QRBN")) place(without(own, 'P') + p, without(other, v));
        }
        if (hasPiece(own, 'P'))
            for (char p : std::string("QRBN")) place(without(own, 'P') + p, other);
    }
    return out;
}

SolvedValue invert(SolvedValue v) { return v == ValueWin ? ValueLoss : v == ValueLoss ? ValueWin : v; }

// The better of two results for the side choosing.
SolvedValue better(SolvedValue a, SolvedValue b) {
    auto rank = [](SolvedValue v) { return v == ValueWin ? 2 : v == ValueDraw ? 1 : 0; };
    return rank(a) >= rank(b) ? a : b;
}

uint64_t tableSize(const SolvedTable& t) { return (uint64_t(1) << (6 * t.men.size())) * 2; }

// Colour swap of a whole position: pieces change colour and the board turns
// over top to bottom; the side to move changes with them.
Position swappedPosition(const Position& pos) {
    int squares[32];
    PieceCode codes[32];
    int n = 0;
    for (int s = 0; s < 64; s++)
        if (pos.board[s] != EmptySquare) {
            squares[n] = s ^ 56;
            codes[n++] = makePieceCode(~colorOf(pos.board[s]), pieceTypeOf(pos.board[s]));
        }
    Position out;
    setUpPosition(out, squares, codes, n, ~pos.us());
    return out;
}

std::string piecesOf(const Position& pos, Color c) {
    std::string s;
    for (int t = Queen; t >= Pawn; t--)
        for (int k = popCount(pos.piecesOf(c, PieceType(t))); k > 0; k--) s.push_back("PNBRQ"[t]);
    return sortedPieces(s);
}

// The black pawn held by a white pawn directly in front of it, or -1.
int blockedBlackPawn(const Position& pos) {
    Bitboard black = pos.piecesOf(Black, Pawn);
    if (popCount(black) != 1) return -1;
    int b = lowestSquare(black);
    return b + 8 < 64 && (pos.piecesOf(White, Pawn) & squareBit(b + 8)) ? b : -1;
}

// The man list of a table: white king, white pieces, black king, black pieces;
// a blocked material leaves the holding white pawn out.
std::vector<PieceCode> menOf(const Material& m) {
    std::vector<PieceCode> men{makePieceCode(White, King)};
    std::string white = m.blocked ? without(m.white, 'P') : m.white;
    for (char c : white) men.push_back(makePieceCode(White, typeOfLetter(c)));
    men.push_back(makePieceCode(Black, King));
    for (char c : m.black) men.push_back(makePieceCode(Black, typeOfLetter(c)));
    return men;
}

struct Layout {
    const SolvedTable* table;
    int n;
    bool blocked;
};

// Squares of the men in table order, equal men in rising square order.
bool squaresOf(const Layout& layout, const Position& pos, int* squares) {
    int blocker = layout.blocked ? blockedBlackPawn(pos) + 8 : -1;
    if (layout.blocked && blocker < 8) return false;
    Bitboard used = 0;
    for (int i = 0; i < layout.n; i++) {
        PieceCode c = layout.table->men[size_t(i)];
        Bitboard bb = pos.piecesOf(colorOf(c), pieceTypeOf(c)) & ~used;
        if (blocker >= 0 && c == makePieceCode(White, Pawn)) bb &= ~squareBit(blocker);
        if (!bb) return false;
        squares[i] = lowestSquare(bb);
        used |= squareBit(squares[i]);
    }
    return true;
}

uint64_t indexOf(const Layout& layout, const int* squares, Color sideToMove) {
    uint64_t index = 0;
    for (int i = 0; i < layout.n; i++) index = index * 64 + uint64_t(squares[i]);
    return index * 2 + uint64_t(sideToMove);
}

// Squares from an index; false when equal men stand out of order or share a square.
bool decodeSquares(const Layout& layout, uint64_t index, int* squares, Color& sideToMove) {
    sideToMove = Color(index & 1);
    index >>= 1;
    Bitboard seen = 0;
    for (int i = layout.n - 1; i >= 0; i--) {
        squares[i] = int(index & 63);
        index >>= 6;
        if (seen & squareBit(squares[i])) return false;
        seen |= squareBit(squares[i]);
    }
    for (int i = 0; i + 1 < layout.n; i++)
        if (layout.table->men[size_t(i)] == layout.table->men[size_t(i + 1)] && squares[i] > squares[i + 1])
            return false;
    return true;
}

bool setUpFromSquares(const Layout& layout, const int* squares, Color sideToMove, Position& pos) {
    int all[8];
    PieceCode codes[8];
    int n = layout.n;
    for (int i = 0; i < n; i++) {
        all[i] = squares[i];
        codes[i] = layout.table->men[size_t(i)];
    }
    if (layout.blocked) {
        int blackPawn = squares[n - 1];  // the blocked pawn is black's only pawn, listed last
        if (rowOf(blackPawn) > 5) return false;
        all[n] = blackPawn + 8;
        codes[n++] = makePieceCode(White, Pawn);
    }
    return setUpPosition(pos, all, codes, n, sideToMove) && isLegalSetUp(pos);
}

// Sorts equal neighbouring men so that an un-move lands on the table's order.
void orderEqualMen(const Layout& layout, int* squares) {
    for (int i = 1; i < layout.n; i++)
        for (int j = i; j > 0 && layout.table->men[size_t(j)] == layout.table->men[size_t(j - 1)] &&
                        squares[j - 1] > squares[j];
             j--)
            std::swap(squares[j], squares[j - 1]);
}

template <typename Work>
void inParallel(int threads, uint64_t count, Work work) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([=, &work] {
            uint64_t begin = count * uint64_t(t) / uint64_t(threads);
            uint64_t end = count * uint64_t(t + 1) / uint64_t(threads);
            work(t, begin, end);
        });
    for (std::thread& th : pool) th.join();
}

// A solved table may be kept between runs of the generator in the directory
// named by VELKIN_SOLVER_CACHE; without it every run solves afresh.
std::string cachePath(const SolvedTable& table) {
    const char* dir = std::getenv("VELKIN_SOLVER_CACHE");
    if (!dir || !*dir) return {};
    std::string name = table.material.name();
    std::replace(name.begin(), name.end(), ' ', '_');
    return std::string(dir) + "/" + name + ".values";
}

// A cache file that cannot be used is named and passed over: the table is
// solved as if it were not there.
void passOverCacheFile(const std::string& problem) {
    std::fprintf(stderr, "the solver's cache file is passed over: %s\n", problem.c_str());
}

// Only a regular file of a solved table's length is taken. Something else at
// the name (a FIFO, a folder) is never opened in a way that waits; it is named,
// and the solved table is then not written there either (usable false).
bool loadCached(SolvedTable& table, const std::string& path, bool& usable) {
    platform::DataFileCheck check;
    platform::DataFile file(platform::openDataFile(path, check));
    usable = check.state != platform::DataFileState::NotRegular;
    if (!file) {
        if (check.state != platform::DataFileState::Missing) passOverCacheFile(check.problem);
        return false;
    }
    table.values.assign(tableSize(table), 0);
    if (check.size != table.values.size()) {
        passOverCacheFile(platform::damagedFileText(path, std::to_string(check.size) + " bytes, not the " +
                                                              std::to_string(table.values.size()) + " of its table"));
        return false;
    }
    if (std::fread(table.values.data(), 1, table.values.size(), file.get()) == table.values.size()) return true;
    passOverCacheFile(platform::unreadableFileText(path, errno ? errno : EIO));
    return false;
}

// Through the program's one writer, whole or not at all. What stands at the
// name is looked at again first: a FIFO made there meanwhile would hold the
// run until a reader came.
void saveCached(const SolvedTable& table, const std::string& path) {
    platform::DataFileCheck check = platform::checkDataFile(path);
    if (check.state == platform::DataFileState::NotRegular) {
        passOverCacheFile(check.problem);
        return;
    }
    platform::FileWrite file(path, platform::WriteKind::Replace, platform::WriteContent::Binary);
    if (file.isOpen() && file.write(table.values.data(), table.values.size()) && file.commit()) return;
    passOverCacheFile(file.error());
}

}  // namespace

Material parseMaterial(const std::string& text) {
    Material m;
    size_t v = text.find('v');
    if (text.size() < 3 || text[0] != 'K' || v == std::string::npos || v + 1 >= text.size() || text[v + 1] != 'K')
        throw std::invalid_argument("material " + text);
    std::string rest = text.substr(v + 2);
    if (!rest.empty() && rest.back() == 'b') {
        m.blocked = true;
        rest.pop_back();
    }
    m.white = sortedPieces(text.substr(1, v - 1));
    m.black = sortedPieces(rest);
    return m;
}

bool setUpPosition(Position& pos, const int* squares, const PieceCode* codes, int count, Color sideToMove) {
    std::memset(pos.board, EmptySquare, sizeof pos.board);
    pos.enPassant = NoSquare;
    pos.halfMoveClock = 0;
    pos.ply = 0;
    pos.castling = &currentCastling;
    pos.castlingRights = 0;
    for (int i = 0; i < count; i++) {
        if (pos.board[squares[i]] != EmptySquare) return false;
        pos.board[squares[i]] = codes[i];
    }
    pos.sideToMove = uint8_t(sideToMove);
    recomputeState(pos);
    return true;
}

bool isLegalSetUp(const Position& pos) {
    if (pos.pieces[Pawn] & (0xFFULL | 0xFFULL << 56)) return false;
    if (popCount(pos.pieces[King]) != 2) return false;
    Color us = pos.us();
    int theirKing = pos.kingSquare[~us];
    return (us == White ? attackersBy<White>(pos, theirKing, ~0ULL) : attackersBy<Black>(pos, theirKing, ~0ULL)) == 0;
}

void EndgameSolver::prepare(const Material& wanted) {
    Material m = canonical(wanted);
    if (tables_.count(m)) return;
    if (!needsNoTable(m)) {
        if (m.men() > 5 || (m.men() == 5 && !m.blocked)) throw std::runtime_error("no table for " + m.name());
        auto table = std::make_unique<SolvedTable>();
        table->material = m;
        table->men = menOf(m);
        tables_[m] = std::move(table);
    } else {
        tables_[m] = nullptr;  // a rule: nothing to solve, but its captures need tables
    }
    for (const Material& child : conversions(m)) prepare(child);
    SolvedTable* table = tables_[m].get();
    if (!table) return;
    auto start = std::chrono::steady_clock::now();
    std::string cache = cachePath(*table);
    bool cacheUsable = !cache.empty();
    if (!stopped() && cacheUsable && loadCached(*table, cache, cacheUsable)) return;
    if (!stopped()) solve(*table);
    if (stopped()) {
        tables_.erase(m);  // a half-solved table answers nothing
        return;
    }
    if (cacheUsable) saveCached(*table, cache);
    table->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

SolvedValue EndgameSolver::value(const Position& pos) const {
    Material m{piecesOf(pos, White), piecesOf(pos, Black), false};
    const Position* at = &pos;
    Position turned;
    if (m.men() == 5 && !needsNoTable(canonical(m))) {
        if (blockedBlackPawn(pos) < 0) {
            turned = swappedPosition(pos);
            at = &turned;
            m = swapped(m);
        }
        m.blocked = true;
    } else if (swapsColours(m)) {
        turned = swappedPosition(pos);
        at = &turned;
        m = swapped(m);
    }
    if (isInsufficient(m)) return ValueDraw;
    if (isBareKingRule(m) || isBareMinorsRule(m)) {
        Color strong = m.white.empty() ? Black : White;
        if (isBareMinorsRule(m) && !mateIsForced(*at, strong)) {
            MoveList list;
            generateLegalMoves(*at, list, AllPromotions);
            return list.count == 0 && at->checkers ? ValueLoss : ValueDraw;
        }
        if (at->us() == strong) return ValueWin;
        MoveList list;
        generateLegalMoves(*at, list, AllPromotions);
        if (list.count == 0) return at->checkers ? ValueLoss : ValueDraw;
        SolvedValue best = ValueLoss;
        for (int i = 0; i < list.count; i++) {
            Move move = list.moves[i];
            if (at->board[moveTo(move)] == EmptySquare) continue;
            Position child = *at;
            makeMove(child, move);
            best = better(best, invert(value(child)));
        }
        return best;
    }
    auto found = tables_.find(m);
    if (found == tables_.end() || !found->second) throw std::runtime_error("unprepared material " + m.name());
    const SolvedTable& table = *found->second;
    Layout layout{&table, int(table.men.size()), m.blocked};
    int squares[8];
    if (!squaresOf(layout, *at, squares)) throw std::runtime_error("position outside " + m.name());
    return SolvedValue(table.values[indexOf(layout, squares, at->us())]);
}

void EndgameSolver::solve(SolvedTable& table) {
    Layout layout{&table, int(table.men.size()), table.material.blocked};
    uint64_t size = tableSize(table);
    table.values.assign(size, ValueUnknown);
    std::vector<uint8_t> counters(size, 0);
    std::vector<std::vector<uint64_t>> frontier(static_cast<size_t>(threads_));

    // The value for the side to move after a double step that the opponent may
    // answer by taking en passant; ValueUnknown when no such capture is legal.
    auto enPassantAnswer = [&](const Position& before, Move push) {
        Position after = before;
        makeMove(after, push);
        if (after.enPassant >= NoSquare) return ValueUnknown;
        MoveList list;
        generateLegalMoves(after, list, AllPromotions);
        SolvedValue best = ValueUnknown;
        for (int i = 0; i < list.count; i++) {
            Move m = list.moves[i];
            if (moveTo(m) != after.enPassant || pieceTypeOf(after.board[moveFrom(m)]) != Pawn) continue;
            Position taken = after;
            makeMove(taken, m);
            SolvedValue v = invert(value(taken));
            best = best == ValueUnknown ? v : better(best, v);
        }
        return best;
    };

    inParallel(threads_, size, [&](int thread, uint64_t begin, uint64_t end) {
        int squares[8];
        Position pos;
        MoveList list;
        for (uint64_t index = begin; index < end && !(index % 4096 == 0 && stopped()); index++) {
            Color stm;
            if (!decodeSquares(layout, index, squares, stm) || !setUpFromSquares(layout, squares, stm, pos)) {
                table.values[index] = ValueInvalid;
                continue;
            }
            generateLegalMoves(pos, list, AllPromotions);
            if (list.count == 0) {
                table.values[index] = pos.checkers ? ValueLoss : ValueDraw;
                frontier[size_t(thread)].push_back(index);
                continue;
            }
            bool wins = false, drawEscape = false;
            int count = 0;
            for (int i = 0; i < list.count && !wins; i++) {
                Move move = list.moves[i];
                int from = moveFrom(move), to = moveTo(move);
                bool pawn = pieceTypeOf(pos.board[from]) == Pawn;
                bool conversion = pos.board[to] != EmptySquare || (pawn && (rowOf(to) == 0 || rowOf(to) == 7));
                if (conversion) {
                    Position child = pos;
                    makeMove(child, move);
                    SolvedValue v = value(child);
                    if (v == ValueLoss) wins = true;
                    if (v == ValueDraw) drawEscape = true;
                    continue;
                }
                if (pawn && (from ^ to) == 16) {
                    SolvedValue answer = enPassantAnswer(pos, move);
                    if (answer == ValueWin) continue;  // a lost move, never counted
                }
                count++;
            }
            if (wins) {
                table.values[index] = ValueWin;
                frontier[size_t(thread)].push_back(index);
            } else if (count == 0) {
                table.values[index] = drawEscape ? ValueDraw : ValueLoss;
                if (!drawEscape) frontier[size_t(thread)].push_back(index);
            } else {
                // A drawing conversion keeps one count that no un-move takes back.
                counters[index] = uint8_t(count + (drawEscape ? 1 : 0));
            }
        }
    });

    for (;;) {
        std::vector<uint64_t> work;
        for (auto& f : frontier) {
            work.insert(work.end(), f.begin(), f.end());
            f.clear();
        }
        if (work.empty() || stopped()) break;
        inParallel(threads_, work.size(), [&](int thread, uint64_t begin, uint64_t end) {
            int squares[8], before[8];
            Position pos;
            for (uint64_t w = begin; w < end; w++) {
                uint64_t index = work[w];
                SolvedValue v = SolvedValue(table.values[index]);
                if (v != ValueWin && v != ValueLoss) continue;
                Color stm;
                decodeSquares(layout, index, squares, stm);
                setUpFromSquares(layout, squares, stm, pos);
                Color mover = ~stm;
                Bitboard occupied = pos.occupied;
                for (int i = 0; i < layout.n; i++) {
                    PieceCode code = table.men[size_t(i)];
                    if (colorOf(code) != mover) continue;
                    if (layout.blocked && i == layout.n - 1) continue;  // the held pawn never moved
                    PieceType type = pieceTypeOf(code);
                    int s = squares[i];
                    Bitboard origins;
                    if (type == Pawn) {
                        int back = mover == White ? 8 : -8;
                        origins = 0;
                        int one = s + back;
                        if (rowOf(one) >= 1 && rowOf(one) <= 6 && !(occupied & squareBit(one))) {
                            origins |= squareBit(one);
                            int two = one + back;
                            if (rowOf(s) == (mover == White ? 4 : 3) && !(occupied & squareBit(two)))
                                origins |= squareBit(two);
                        }
                    } else if (type == King) {
                        origins = kingAttacks[s] & ~occupied;
                    } else if (type == Knight) {
                        origins = knightAttacks[s] & ~occupied;
                    } else {
                        origins = pieceAttacks<White>(type, s, occupied) & ~occupied;
                    }
                    while (origins) {
                        int f = popLowest(origins);
                        std::copy(squares, squares + layout.n, before);
                        before[i] = f;
                        orderEqualMen(layout, before);
                        uint64_t prior = indexOf(layout, before, mover);
                        std::atomic_ref<uint8_t> priorValue(table.values[prior]);
                        if (priorValue.load(std::memory_order_relaxed) != ValueUnknown) continue;
                        SolvedValue answer = ValueUnknown;
                        if (type == Pawn && (f ^ s) == 16) {
                            Position p;
                            setUpFromSquares(layout, before, mover, p);
                            answer = enPassantAnswer(p, encodeMove(f, s));
                            if (answer == ValueWin) continue;  // never counted
                        }
                        if (v == ValueLoss) {
                            if (answer == ValueDraw) continue;  // the capture saves the opponent
                            uint8_t expected = ValueUnknown;
                            if (priorValue.compare_exchange_strong(expected, ValueWin))
                                frontier[size_t(thread)].push_back(prior);
                        } else {
                            std::atomic_ref<uint8_t> counter(counters[prior]);
                            if (counter.fetch_sub(1) == 1) {
                                uint8_t expected = ValueUnknown;
                                if (priorValue.compare_exchange_strong(expected, ValueLoss))
                                    frontier[size_t(thread)].push_back(prior);
                            }
                        }
                    }
                }
            }
        });
    }
    for (uint8_t& v : table.values)
        if (v == ValueUnknown) v = ValueDraw;
}
