// Tablebase probe speed: WDL probes per second on random legal positions of
// every table in a directory (by default the test tables), after a first pass
// that maps the tables. Usage: tablebase-bench [DIR]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tablebase/tablebase_probe.h"
#include "tablebase/tablebase_registry.h"

namespace {

uint64_t* setOf(ProbePosition& p, char letter) {
    switch (letter) {
    case 'K': return &p.kings;
    case 'Q': return &p.queens;
    case 'R': return &p.rooks;
    case 'B': return &p.bishops;
    case 'N': return &p.knights;
    default: return &p.pawns;
    }
}

// Both colour orientations and sides to move; pawns on ranks 2 to 7.
ProbePosition randomPosition(const std::string& name, std::mt19937_64& random) {
    bool swap = random() & 1;
    for (;;) {
        ProbePosition p;
        p.whiteToMove = random() & 1;
        bool first = true, ok = true;
        for (char letter : name) {
            if (letter == 'v') {
                first = false;
                continue;
            }
            int square;
            do {
                square = int(random() % 64);
            } while (((p.white | p.black) >> square) & 1);
            ok &= letter != 'P' || (square >= 8 && square < 56);
            *setOf(p, letter) |= 1ull << square;
            (first != swap ? p.white : p.black) |= 1ull << square;
        }
        if (ok && isProbePositionValid(p)) return p;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path source(__FILE__);
    std::string directory = argc > 1 ? argv[1] : (source.parent_path() / "../../shared/testdata/syzygy").string();
    initTablebases(directory);
    if (tablebaseMaxPieces == 0) {
        std::fprintf(stderr, "no tables in %s\n", directory.c_str());
        return 1;
    }
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(directory))
        if (file.path().extension() == ".rtbw") names.push_back(file.path().stem().string());
    std::mt19937_64 random(1);
    std::vector<ProbePosition> positions;
    for (int i = 0; i < 200000; i++) positions.push_back(randomPosition(names[i % names.size()], random));

    long failures = 0, sum = 0;
    for (const ProbePosition& p : positions) {  // maps every table once
        ProbeSuccess success;
        sum += probeWdl(p, success);
    }
    const int rounds = 5;
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; round++)
        for (const ProbePosition& p : positions) {
            ProbeSuccess success;
            sum += probeWdl(p, success);
            failures += success == 0;
        }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double probes = double(rounds) * double(positions.size());
    std::printf("%zu tables, %.0f WDL probes in %.3f s: %.0f probes/s (%.2f us each), %ld failed, checksum %ld\n",
                names.size(), probes, seconds, probes / seconds, seconds / probes * 1e6, failures, sum);
    return failures ? 1 : 0;
}
