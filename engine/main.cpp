// Process entry: Linux has the two protocol modes; the Windows builds also have
// the graphical mode.
#include <cstdio>

#include "common/run_mode.h"
#include "engine/startup.h"

#ifdef _WIN32
#include <windows.h>

#include "gui/win32/graphical_mode.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    if (!uciStartup(commandLine)) return 0;
    if (runMode != Gui) return 1;
    return runGraphicalMode(instance, showCommand);
}
#else
#include <string>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; i++) commandLine += std::string(i > 1 ? " " : "") + argv[i];
    if (!uciStartup(commandLine.c_str())) return 0;
    std::printf("VelkinChess: no protocol line arrived; the graphical interface is the Windows build.\n");
    return 0;
}
#endif
