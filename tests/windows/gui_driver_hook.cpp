// A hook library for the graphical-mode driver. Wine keeps a menu inside the
// process that owns it, so the driver hooks the program's window thread with
// this library and asks it, by a registered message, to write the menu bar as
// the program holds it (run-time items included) into "driver-menu.txt"
// beside the program.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One line per item: depth, position, kind (item, popup, separator), id,
// checked, text.
void dumpMenu(FILE* out, HMENU menu, int depth) {
    int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; position++) {
        MENUITEMINFOA info{};
        char text[256] = "";
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) continue;
        const char* kind = (info.fType & MFT_SEPARATOR) ? "separator" : info.hSubMenu ? "popup" : "item";
        std::fprintf(out, "%d\t%d\t%s\t%u\t%d\t%s\n", depth, position, kind, info.wID,
                     (info.fState & MFS_CHECKED) ? 1 : 0, (info.fType & MFT_SEPARATOR) ? "" : text);
        if (info.hSubMenu) dumpMenu(out, info.hSubMenu, depth + 1);
    }
}

void writeMenuFile(HWND window) {
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string path = program;
    path = path.substr(0, path.find_last_of("\\/") + 1) + "driver-menu.txt";
    std::string partial = path + ".part";
    FILE* out = std::fopen(partial.c_str(), "w");
    if (!out) return;
    if (HMENU bar = GetMenu(window)) dumpMenu(out, bar, 0);
    std::fclose(out);
    // The driver reads the file only once it is whole.
    MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK menuDumpHook(int code, WPARAM wParam, LPARAM lParam) {
    static const UINT dumpMessage = RegisterWindowMessageA("VelkinDriverDumpMenu");
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == dumpMessage) writeMenuFile(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
