// Shared helpers of the tablebase tests: random legal positions of a material,
// FEN text of prober positions, and scratch directories.
#pragma once

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tablebase/material_key.h"
#include "tablebase/probe_position.h"

namespace tbtest {

// VELKIN_TESTDATA is a compile-time string macro; the tables sit in its syzygy subfolder.
inline std::string testTablesDirectory() { return std::string(VELKIN_TESTDATA) + "/syzygy"; }

// Material names of every WDL file in a directory, sorted.
inline std::vector<std::string> tableNamesIn(const std::string& directory) {
    std::vector<std::string> names;
    // The throwing overload is used, so a missing directory raises
    // std::filesystem::filesystem_error; iteration order is unspecified, hence the sort below.
    for (const auto& file : std::filesystem::directory_iterator(directory))
        if (file.path().extension() == ".rtbw") names.push_back(file.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Any letter other than K, Q, R, B or N, including 'P', selects the pawn set; callers skip the 'v'
// separator themselves.
inline uint64_t* probeSetOf(ProbePosition& p, char letter) {
    switch (letter) {
    case 'K': return &p.kings;
    case 'Q': return &p.queens;
    case 'R': return &p.rooks;
    case 'B': return &p.bishops;
    case 'N': return &p.knights;
    default: return &p.pawns;
    }
}

// A random placement of the material (the first-written side as White unless
// swapped) that is legal with the given side to move: pawns on ranks 2 to 7,
// the side not to move not in check.
inline ProbePosition randomPosition(const std::string& name, bool swapColours, bool whiteToMove,
                                    std::mt19937_64& random) {
    // Each try starts from an empty position and the loop returns only once a try passes
    // isProbePositionValid.
    for (;;) {
        ProbePosition p;
        p.whiteToMove = whiteToMove;
        bool firstSide = true, ok = true;
        for (char letter : name) {
            if (letter == 'v') {
                firstSide = false;
                continue;
            }
            // Colour is the side flag XOR swapColours: in "KQvK" with swapColours set, the K and Q
            // before 'v' go to Black.
            bool white = firstSide != swapColours;
            int square;
            do {
                square = int(random() % 64);
            } while (((p.white | p.black) >> square) & 1);
            // A pawn drawn on rank 1 or 8 (squares 0-7 or 56-63) abandons the whole try rather
            // than redrawing its square.
            if (letter == 'P' && (square < 8 || square >= 56)) {
                ok = false;
                break;
            }
            *probeSetOf(p, letter) |= 1ull << square;
            (white ? p.white : p.black) |= 1ull << square;
        }
        if (ok && isProbePositionValid(p)) return p;
    }
}

// A random position of a material with pawns of both colours in which the side
// to move may capture en passant: the opponent's pawn has just made its double
// step beside one of the side to move's pawns. False for other materials.
inline bool randomEnPassantPosition(const std::string& name, bool swapColours, bool whiteToMove,
                                    std::mt19937_64& random, ProbePosition& out) {
    for (int attempt = 0; attempt < 100000; attempt++) {
        // With White to move, the pawns stand on rank index 4 (the fifth rank) and Black's pawn
        // has just stepped from rank index 6; with Black to move, the mirror on rank index 3.
        int rank = whiteToMove ? 4 : 3, file = int(random() % 8);
        int theirFile = file + ((random() & 1) ? 1 : -1);
        if (theirFile < 0 || theirFile > 7) continue;
        int ourSquare = rank * 8 + file, theirSquare = rank * 8 + theirFile;
        // Example, White to move, file 4 and theirFile 3: ourSquare 36 (e5), theirSquare 35 (d5),
        // skipped 43 (d6), origin 51 (d7).
        int skipped = whiteToMove ? theirSquare + 8 : theirSquare - 8;
        int origin = whiteToMove ? theirSquare + 16 : theirSquare - 16;
        // Both squares the double step passed must stay empty, so the earlier position can hold
        // the pawn at its origin.
        uint64_t reserved = 1ull << skipped | 1ull << origin;
        ProbePosition p;
        p.whiteToMove = whiteToMove;
        bool firstSide = true, ok = true, ourPawnPlaced = false, theirPawnPlaced = false;
        for (char letter : name) {
            if (letter == 'v') {
                firstSide = false;
                continue;
            }
            bool white = firstSide != swapColours, ours = white == whiteToMove;
            int square;
            // Only the first pawn of each side takes the fixed squares; further pawns are drawn at
            // random like other pieces.
            if (letter == 'P' && ours && !ourPawnPlaced) {
                square = ourSquare;
                ourPawnPlaced = true;
            } else if (letter == 'P' && !ours && !theirPawnPlaced) {
                square = theirSquare;
                theirPawnPlaced = true;
            } else {
                do {
                    square = int(random() % 64);
                } while ((((p.white | p.black | reserved) >> square) & 1) || square == ourSquare ||
                         square == theirSquare);
            }
            // The try is not broken off here, so the checks below still see whether both fixed
            // pawns were placed.
            if (letter == 'P' && (square < 8 || square >= 56)) ok = false;
            *probeSetOf(p, letter) |= 1ull << square;
            (white ? p.white : p.black) |= 1ull << square;
        }
        // Placement of the fixed pawns depends only on the material, so a missing pawn fails every
        // attempt alike and ends the search at once.
        if (!ourPawnPlaced || !theirPawnPlaced) return false;
        if (!ok) continue;
        // skipped lies on rank index 2 or 5, never square 0, so zero can mean "no en passant" in
        // fenOf.
        p.enPassant = uint8_t(skipped);
        // The position before the double step, with the opponent to move and its pawn back on
        // origin, must be legal too.
        ProbePosition before = p;
        before.enPassant = 0;
        before.whiteToMove = !whiteToMove;
        // Only the sets holding theirSquare (its colour and pawns) have the bit moved to origin.
        for (uint64_t* set : {&before.white, &before.black, &before.pawns})
            if (*set & (1ull << theirSquare)) *set = (*set & ~(1ull << theirSquare)) | 1ull << origin;
        if (isProbePositionValid(p) && isProbePositionValid(before)) {
            out = p;
            return true;
        }
    }
    return false;
}

inline std::string fenOf(const ProbePosition& p, int halfMoveClock = 0) {
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int s = rank * 8 + file;
            uint64_t bit = 1ull << s;
            // Pieces are read as lower case and raised by 32 for White; castling is always written
            // as "-" and the move number as 1.
            char letter = p.kings & bit     ? 'k'
                          : p.queens & bit  ? 'q'
                          : p.rooks & bit   ? 'r'
                          : p.bishops & bit ? 'b'
                          : p.knights & bit ? 'n'
                          : p.pawns & bit   ? 'p'
                                            : 0;
            if (!letter) {
                empty++;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += (p.white & bit) ? char(letter - 32) : letter;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += p.whiteToMove ? " w - " : " b - ";
    if (p.enPassant) {
        // Square 43 gives file 43 & 7 = 3 ('d') and rank 43 >> 3 = 5 ('6'): "d6".
        fen += char('a' + (p.enPassant & 7));
        fen += char('1' + (p.enPassant >> 3));
    } else {
        fen += '-';
    }
    fen += ' ';
    fen += std::to_string(halfMoveClock);
    fen += " 1";
    return fen;
}

// A fresh directory under the system's temporary directory, removed by its destructor.
struct ScratchDirectory {
    std::filesystem::path path;
    explicit ScratchDirectory(const std::string& tag) {
        std::random_device device;
        std::string leaf = "velkin-tb-";
        leaf += tag;
        leaf += '-';
        // Two random_device draws make a clash between concurrent runs with the same tag unlikely.
        leaf += std::to_string(device());
        leaf += std::to_string(device());
        path = std::filesystem::temp_directory_path() / leaf;
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string str() const { return path.string(); }
};

}  // namespace tbtest
