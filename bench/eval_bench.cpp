// Hand-crafted evaluation speed: every position of the sample games scored in
// turn, reported as evaluations per second.
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/pgn.h"
#include "chess/zobrist.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"

namespace {

void collectPositions(const std::string& path, std::deque<CastlingInfo>& castling, std::vector<Position>& out) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return;
    std::vector<char> movetext(PgnMovetextSize);
    auto record = std::make_unique<GameRecord>();
    for (int n = 1;; n++) {
        std::rewind(file);
        PgnHeader header;
        if (readPgnGame(movetext.data(), file, header, n) < n) break;
        Position pos{};
        if (!parseFen(pos, header.fen[0] ? header.fen : StartFen, castling.emplace_back(currentCastling))) continue;
        chess960 = uint8_t(header.chess960);
        record->plyCount = 0;
        record->startPosition = pos;
        Position end = pos;
        parseMovetext(*record, movetext.data(), end);
        for (int slot = pos.ply; slot < record->plyCount; slot++) {
            out.push_back(pos);
            if (!applyTextMove(record->moveText[slot], pos, false, *record)) break;
        }
    }
    chess960 = 0;
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    std::string games = argc > 1 ? argv[1] : VELKIN_TESTDATA "/games";
    initZobristKeys();
    initBoardTables();
    initEvalParams();
    buildNeuralNets();  // no weights: every position takes the hand-crafted path
    std::deque<CastlingInfo> castling;
    std::vector<Position> positions;
    collectPositions(games + "/sf-eth.pgn", castling, positions);
    collectPositions(games + "/sf-eth-frc.pgn", castling, positions);
    if (positions.empty()) {
        std::printf("no positions found under %s\n", games.c_str());
        return 1;
    }
    auto ctx = std::make_unique<EvalContext>();
    long long checksum = 0, evaluations = 0;
    auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    do {
        for (Position& pos : positions) checksum += evaluate(pos, *ctx);
        evaluations += (long long)positions.size();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 2.0);
    std::printf("hand-crafted evaluation: %zu positions, %lld evaluations in %.2f s, %.2f M evals/s (checksum %lld)\n",
                positions.size(), evaluations, seconds, double(evaluations) / seconds / 1e6, checksum);
    return 0;
}
