// A match tool that ends with status 0 after writing the games file that
// -pgnout names: the two games of a real match (tests/training/match_games.pgn)
// when built with STAND_IN_WRITES_GAMES=1, else an empty file, as a tool does
// that starts no engine and still ends well. tests/windows/gui_driver.cpp puts
// it beside the program as cutechess-cli.exe.
#include <cstdio>
#include <cstring>

#ifndef STAND_IN_WRITES_GAMES
// Unless the build defines this as 0, the tool writes the two games; with 0 it writes an empty
// games file, and in both cases it still ends with status 0 when the file is written.
#define STAND_IN_WRITES_GAMES 1
#endif

namespace {

// The raw string begins with the newline that follows its opening delimiter, and main skips that
// one character by writing from matchGames + 1, so the file starts at the first tag line. The text
// ends with a blank line after the last game's result.
const char* const matchGames = R"PGN(
[Event "?"]
[Site "?"]
[Date "2026.12.15"]
[Round "1"]
[White "VelkinDev"]
[Black "Fairy-Max"]
[Result "1-0"]
[FEN "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"]
[GameDuration "00:00:01"]
[GameEndTime "2026-12-15T03:02:54.511 UTC"]
[GameStartTime "2026-12-15T03:02:53.193 UTC"]
[PlyCount "48"]
[SetUp "1"]
[TimeControl "1+0.01"]

1... Nc6 {+0.13/5 0.037s} 2. d4 {0.001s} d5 {+0.24/5 0.013s} 3. e5 {0s}
Bf5 {-0.06/4 0.012s} 4. c3 {0s} Qd7 {-0.03/4 0.015s} 5. Nf3 {+0.24/10 0.051s}
O-O-O {+0.17/5 0.13s} 6. Be2 {+0.20/9 0.033s} e6 {-0.17/4 0.023s}
7. O-O {+0.48/11 0.063s} Nge7 {-0.05/4 0.019s} 8. b4 {+0.24/11 0.070s}
a6 {-0.11/4 0.029s} 9. a4 {+1.04/9 0.023s} f6 {-0.09/4 0.039s}
10. b5 {+1.20/10 0.033s} axb5 {-0.27/4 0.013s} 11. axb5 {+1.56/10 0.042s}
Nb8 {-0.37/4 0.012s} 12. h4 {+1.60/9 0.017s} Qe8 {-0.13/4 0.034s}
13. Bf4 {+1.68/9 0.021s} Ng6 {+0.11/5 0.033s} 14. Be3 {+1.44/11 0.056s}
Be7 {+0.17/5 0.049s} 15. Nbd2 {+1.48/9 0.025s} fxe5 {+0.57/5 0.024s}
16. dxe5 {+2.04/10 0.015s} Nxh4 {+0.57/4 0.009s} 17. Nxh4 {+1.56/9 0.020s}
Bxh4 {+0.35/5 0.007s} 18. Nf3 {+1.68/10 0.037s} Be7 {+0.39/5 0.010s}
19. Nd4 {+1.89/11 0.065s} Qf7 {+0.37/5 0.044s} 20. Ra8 {+2.44/9 0.021s}
g6 {+0.36/4 0.017s} 21. Nc6 {+3.56/9 0.031s} bxc6 {-0.61/5 0.015s}
22. bxc6 {+M7/15 0.009s} Bd3 {-3.65/5 0.017s} 23. Ba7 {+M5/13 0.002s}
Qxf2+ {-5.94/3 0.014s} 24. Rxf2 {+M3/11 0s} Bxe2 {-M2/7 0.006s}
25. Rxb8# {+M1/9 0s, White mates} 1-0

[Event "?"]
[Site "?"]
[Date "2026.12.15"]
[Round "1"]
[White "Fairy-Max"]
[Black "VelkinDev"]
[Result "0-1"]
[FEN "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"]
[GameDuration "00:00:01"]
[GameEndTime "2026-12-15T03:02:55.127 UTC"]
[GameStartTime "2026-12-15T03:02:53.210 UTC"]
[PlyCount "85"]
[SetUp "1"]
[TimeControl "1+0.01"]

1... Nc6 {0s} 2. Nc3 {+0.15/5 0.014s} e5 {0s} 3. Nf3 {+0.13/5 0.023s} Nf6 {0s}
4. d4 {+0.12/5 0.065s} Bb4 {0s} 5. Bg5 {-0.02/4 0.022s} exd4 {+0.72/8 0.041s}
6. Nxd4 {-0.24/5 0.020s} h6 {+0.36/11 0.094s} 7. Bh4 {-0.32/4 0.014s}
O-O {+0.48/11 0.075s} 8. Bc4 {-0.06/4 0.062s} g5 {+0.73/10 0.072s}
9. Nxc6 {-0.87/4 0.014s} dxc6 {+1.60/9 0.037s} 10. Qxd8 {-0.26/5 0.015s}
Rxd8 {+1.80/8 0.013s} 11. e5 {-0.67/5 0.029s} Ne4 {+3.08/9 0.026s}
12. Bg3 {-0.70/5 0.055s} Nxc3 {+3.08/10 0.020s} 13. a3 {-2.03/5 0.040s}
Ba5 {+3.28/11 0.025s} 14. bxc3 {-2.33/5 0.038s} Bxc3+ {+3.12/10 0.026s}
15. Ke2 {-2.30/5 0.020s} Bxa1 {+3.04/9 0.010s} 16. Rxa1 {-2.39/6 0.018s}
h5 {+3.48/10 0.017s} 17. f3 {-2.26/5 0.025s} Re8 {+3.60/11 0.034s}
18. h3 {-2.39/5 0.010s} h4 {+3.60/9 0.024s} 19. Bh2 {-2.48/6 0.024s}
Kg7 {+3.40/11 0.030s} 20. Re1 {-2.36/5 0.025s} Bf5 {+3.68/10 0.056s}
21. Bd3 {-2.12/5 0.016s} Kg6 {+3.68/10 0.018s} 22. Bxf5+ {-1.99/6 0.023s}
Kxf5 {+3.76/9 0.011s} 23. Rf1 {-2.12/6 0.029s} Rg8 {+3.80/9 0.016s}
24. c4 {-2.16/6 0.020s} Rad8 {+3.92/9 0.021s} 25. f4 {-2.17/6 0.020s}
g4 {+5.40/10 0.020s} 26. Bg1 {-2.81/7 0.028s} gxh3 {+5.84/10 0.022s}
27. gxh3 {-2.34/6 0.007s} Rg2+ {+6.40/9 0.028s} 28. Ke1 {-2.87/7 0.015s}
Rd3 {+8.04/9 0.015s} 29. Bc5 {-3.01/7 0.031s} Rxh3 {+8.44/9 0.016s}
30. Bxa7 {-3.56/6 0.007s} Rxa3 {+10.55/7 0.012s} 31. Bf2 {-4.14/7 0.014s}
h3 {+13.03/9 0.015s} 32. Bd4 {-4.86/7 0.020s} Rb3 {+15.08/8 0.018s}
33. Bf2 {-5.66/7 0.008s} h2 {+16.96/9 0.020s} 34. Ke2 {-7.82/7 0.007s}
Rb2+ {+16.96/8 0.014s} 35. Ke3 {-7.95/7 0.008s} Rbxf2 {+18.00/9 0.012s}
36. Rxf2 {-3.55/1 0.009s} Rxf2 {+18.28/8 0.011s} 37. Kxf2 {-10.75/7 0.007s}
h1=Q {+18.48/9 0.012s} 38. Kg3 {-10.85/7 0.025s} Qe1+ {+M11/10 0.023s}
39. Kf3 {-11.50/7 0.024s} Qc3+ {+M9/13 0.017s} 40. Kf2 {-11.59/7 0.018s}
Kxf4 {+M7/15 0.014s} 41. c5 {-11.61/7 0.011s} Qc2+ {+M5/13 0.004s}
42. Kf1 {-M4/14 0.006s} Kf3 {+M3/11 0s} 43. e6 {-M2/28 0s}
Qf2# {+M1/9 0s, Black mates} 0-1

)PGN";

}  // namespace

// Exit status is 0 when the games file is written and closed, 2 when no value follows -pgnout, 3
// when the file cannot be opened and 4 when closing it fails. Every other argument is ignored.
int main(int argc, char** argv) {
    const char* games = nullptr;
    // The bound i + 1 < argc keeps argv[i + 1] inside the array, so a final -pgnout with nothing
    // after it is never matched and leads to status 2. When -pgnout appears more than once, the
    // last pair wins.
    for (int i = 1; i + 1 < argc; i++)
        if (std::strcmp(argv[i], "-pgnout") == 0) games = argv[i + 1];
    if (!games) return 2;
    // Binary mode truncates any existing file and keeps each newline as a single byte, without the
    // CRLF translation that text mode would add on Windows.
    std::FILE* out = std::fopen(games, "wb");
    if (!out) return 3;
    // The condition is a compile-time constant; when it is 0 nothing is written and the file
    // opened above is left empty.
    if (STAND_IN_WRITES_GAMES) std::fputs(matchGames + 1, out);
    // Buffered data is flushed when the file is closed, so a write that fails only at that point
    // still ends with status 4 rather than 0.
    return std::fclose(out) == 0 ? 0 : 4;
}
