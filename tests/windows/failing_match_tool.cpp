// A match tool that fails as cutechess-cli does with an engine configuration
// it does not know: two lines on its error output and status 1, whatever its
// arguments. tests/windows/gui_driver.cpp puts it beside the program as
// cutechess-cli.exe.
#include <cstdio>

int main() {
    std::fputs("Warning: Unknown engine configuration: \"Berserk8\"\n", stderr);
    std::fputs("Finished match\n", stderr);
    return 1;
}
