// Retrograde solver for small endings: win, draw or loss for the side to move
// of every position of a material, on the program's own move generator. A
// capture or promotion leaves the material; its value comes from the table of
// the material it converts into, solved first by the same solver, or from the
// one rule that needs no table (a queen or rook against a bare king).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "chess/position.h"

enum SolvedValue : uint8_t { ValueUnknown = 0, ValueWin = 1, ValueLoss = 2, ValueDraw = 3, ValueInvalid = 4 };

// Pieces besides the kings, strongest first ("QRBNP" order). A blocked material
// has exactly one black pawn, held by a white pawn on the square in front of it
// (counted in `white`); that pair never moves, so the table leaves the white
// pawn out of its index and five men fit a four-man table.
struct Material {
    std::string white;
    std::string black;
    bool blocked = false;

    std::string name() const { return "K" + white + "vK" + black + (blocked ? " blocked" : ""); }
    int men() const { return 2 + int(white.size() + black.size()); }
    bool operator<(const Material& o) const {
        return std::tie(white, black, blocked) < std::tie(o.white, o.black, o.blocked);
    }
};

// Material from a text such as "KPPvKP"; a trailing "b" marks it blocked.
Material parseMaterial(const std::string& text);

struct SolvedTable {
    Material material;
    std::vector<PieceCode> men;  // index order: most significant first
    std::vector<uint8_t> values;
    double seconds = 0;
};

class EndgameSolver {
public:
    // With a stop, a raised stop ends the solving early (see prepare).
    explicit EndgameSolver(int threads, const std::atomic<bool>* stop = nullptr)
        : threads_(threads < 1 ? 1 : threads), stop_(stop) {}

    // Solves the material and everything it converts into (each table once).
    // A raised stop leaves the table it was solving unsolved, unprepared and
    // out of the cache; the caller asks stopped() before it uses the tables.
    void prepare(const Material& material);
    bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }
    // The value for the side to move of a legal position without castling
    // rights or en-passant square whose material has been prepared.
    SolvedValue value(const Position& pos) const;
    const std::map<Material, std::unique_ptr<SolvedTable>>& tables() const { return tables_; }

private:
    void solve(SolvedTable& table);
    int threads_;
    const std::atomic<bool>* stop_;
    std::map<Material, std::unique_ptr<SolvedTable>> tables_;
};

// A position built from pieces on squares; false when two share a square.
bool setUpPosition(Position& pos, const int* squares, const PieceCode* codes, int count, Color sideToMove);
// The side not to move is not in check and no pawn stands on a back rank.
bool isLegalSetUp(const Position& pos);
