// A trainer that the tuner starts as "python trainNet.py NAME" in the nets'
// training folder: built with STAND_IN_TRAINER_FAILS=1 it fails at once with a
// Python traceback on its error output and status 1, else it ends with status
// 0 after writing NAME's weights and pawn weights as a file no net takes.
// tests/windows/gui_driver.cpp puts it in that folder as python.exe.
#include <cstdio>
#include <string>

#ifndef STAND_IN_TRAINER_FAILS
#define STAND_IN_TRAINER_FAILS 1
#endif

int main(int argc, char** argv) {
    if (STAND_IN_TRAINER_FAILS) {
        std::fputs("Traceback (most recent call last):\n", stderr);
        std::fputs("ModuleNotFoundError: No module named 'torch'\n", stderr);
        return 1;
    }
    if (argc < 3) return 2;
    for (const char* kind : {"Weights.txt", "PawnWeights.txt"}) {
        std::FILE* out = std::fopen((std::string(argv[2]) + kind).c_str(), "wb");
        if (!out) return 3;
        std::fputs("0.1 0.2 nan garbage\n", out);
        std::fclose(out);
    }
    return 0;
}
