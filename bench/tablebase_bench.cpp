// Tablebase probe speed: WDL probes per second on random legal positions of
// every table in a directory (by default the test tables), after a first pass
// that maps the tables. With --against-fathom the same positions are probed by
// Debian's Fathom library as well, the two back to back in several rounds, and
// the best round of each is compared.
// Usage: tablebase-bench [--against-fathom] [DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tablebase/tablebase_probe.h"
#include "tablebase/tablebase_registry.h"

#ifdef VELKIN_WITH_FATHOM
extern "C" {
#include <tbprobe.h>
}
#endif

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

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pass of our prober over the positions: its time, failures and the sum of the values.
double timeOurs(const std::vector<ProbePosition>& positions, long& failures, long& sum) {
    auto start = std::chrono::steady_clock::now();
    for (const ProbePosition& p : positions) {
        ProbeSuccess success;
        sum += probeWdl(p, success);
        failures += success == 0;
    }
    return secondsSince(start);
}

#ifdef VELKIN_WITH_FATHOM
unsigned fathomWdl(const ProbePosition& p) {
    return tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, 0, 0,
                        p.enPassant, p.whiteToMove);
}

double timeFathom(const std::vector<ProbePosition>& positions, long& failures, long& sum) {
    auto start = std::chrono::steady_clock::now();
    for (const ProbePosition& p : positions) {
        unsigned wdl = fathomWdl(p);
        if (wdl == TB_RESULT_FAILED) failures++;
        else sum += int(wdl) - 2;
    }
    return secondsSince(start);
}

// Both probers in turn over the same positions, each first in every other
// round; the best round of each counts, so that a round disturbed by the
// machine's other work does not.
int compareWithFathom(const std::string& directory, const std::vector<ProbePosition>& positions) {
    if (!tb_init(directory.c_str()) || TB_LARGEST == 0) {
        std::fprintf(stderr, "libfathom found no tables in %s\n", directory.c_str());
        return 1;
    }
    long disagreements = 0;
    for (const ProbePosition& p : positions) {  // maps every table of both
        ProbeSuccess success;
        int ours = probeWdl(p, success);
        unsigned theirs = fathomWdl(p);
        disagreements += success == 0 || theirs == TB_RESULT_FAILED || ours != int(theirs) - 2;
    }
    const int rounds = 7;
    double bestOurs = 1e30, bestFathom = 1e30;
    long failures = 0, oursSum = 0, fathomSum = 0;
    for (int round = 0; round < rounds; round++) {
        if (round % 2) bestFathom = std::min(bestFathom, timeFathom(positions, failures, fathomSum));
        bestOurs = std::min(bestOurs, timeOurs(positions, failures, oursSum));
        if (round % 2 == 0) bestFathom = std::min(bestFathom, timeFathom(positions, failures, fathomSum));
    }
    // No tb_free: the library's release of its mappings complains on this
    // Debian version, and the process ends here anyway.
    double count = double(positions.size());
    double ours = count / bestOurs / 1e6, fathom = count / bestFathom / 1e6;
    std::printf("%zu positions, best of %d rounds each; %ld disagreements, %ld failed, checksums %ld %ld\n",
                positions.size(), rounds, disagreements, failures, oursSum, fathomSum);
    std::printf("wdl-probes ours %.3f M/s fathom %.3f M/s ratio %.3f\n", ours, fathom, ours / fathom);
    return disagreements || failures ? 1 : 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    bool againstFathom = argc > 1 && std::strcmp(argv[1], "--against-fathom") == 0;
    if (againstFathom) {
        argc--;
        argv++;
#ifndef VELKIN_WITH_FATHOM
        std::printf("libfathom not found\n");
        return 0;
#endif
    }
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
#ifdef VELKIN_WITH_FATHOM
    if (againstFathom) return compareWithFathom(directory, positions);
#endif

    long failures = 0, sum = 0;
    for (const ProbePosition& p : positions) {  // maps every table once
        ProbeSuccess success;
        sum += probeWdl(p, success);
    }
    const int rounds = 5;
    double seconds = 0;
    for (int round = 0; round < rounds; round++) seconds += timeOurs(positions, failures, sum);
    double probes = double(rounds) * double(positions.size());
    std::printf("%zu tables, %.0f WDL probes in %.3f s: %.0f probes/s (%.2f us each), %ld failed, checksum %ld\n",
                names.size(), probes, seconds, probes / seconds, seconds / probes * 1e6, failures, sum);
    return failures ? 1 : 0;
}
