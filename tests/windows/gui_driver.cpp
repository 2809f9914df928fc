// Drives the Windows program's graphical mode from outside, as a user would,
// and checks what its windows show through the Win32 API and what a person
// sees: which window lies on top, the status line after the timer has ticked,
// and the pixels of the screenshots. Runs under Wine beside the program
// (tests/windows/gui.sh starts it).
//
// Usage: gui-driver.exe PROGRAM.exe BANNER_SUFFIX SCREENSHOT.bmp [SAMPLE.pgn]
// (the screenshots with the analysis window, in board set-up and with the
// game-over box of a pasted mate go beside SCREENSHOT as NAME-analysis.bmp,
// NAME-setup.bmp and NAME-paste.bmp, the engine's move after a paste and a
// four-line analysis as NAME-pastemove.bmp and NAME-multipv.bmp, the lit clock
// after a Retract while the engine thinks as NAME-retract.bmp, a game pasted
// around a stray brace as NAME-bracepaste.bmp, the analysis after a burst of
// reports as NAME-burst.bmp, the book editor over the main window after a
// file dialog of its own as NAME-bookedit.bmp and the tuner's log after a
// failed match as NAME-failedmatch.bmp; SAMPLE.pgn is
// pasted, and walked by Load PGN and Next Game from a copy in a folder named
// in Cyrillic and Chinese letters, where Save Game to PGN then writes)
// The program's directory must be a fresh one: the driver checks the settings
// files that the program writes there when it leaves. Prints one PASS or FAIL
// line per check and closes with "driver: N passed, N failed".
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

int passed = 0, failed = 0;

void check(bool ok, const std::string& name, const std::string& detail = "") {
    if (ok) {
        passed++;
        std::printf("PASS %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    } else {
        failed++;
        std::printf("FAIL %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    std::fflush(stdout);
}

// Polls the condition every 100 ms until it holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    for (int waited = 0;; waited += 100) {
        if (condition()) return true;
        if (waited >= milliseconds) return false;
        Sleep(100);
    }
}

// ---------------------------------------------------------------------------
// The program's windows

struct Program {
    PROCESS_INFORMATION process{};
    std::string exe;
    std::string directory;
    HWND main = nullptr;
    HWND panel = nullptr;
};

std::string windowText(HWND window) {
    char text[4096] = "";
    if (window) GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string className(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string controlText(HWND dialog, int id) { return windowText(GetDlgItem(dialog, id)); }

HWND findProcessWindow(DWORD processId, const char* wantedClass, const char* wantedTitle) {
    struct Search {
        DWORD processId;
        const char* wantedClass;
        const char* wantedTitle;
        HWND found;
    } search{processId, wantedClass, wantedTitle, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.processId || !IsWindowVisible(window)) return TRUE;
            if (s.wantedClass && className(window) != s.wantedClass) return TRUE;
            if (s.wantedTitle && windowText(window) != s.wantedTitle) return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool sendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 20000, &result) != 0;
}

// A menu command as the menu sends it; returns once the program has handled it.
bool command(const Program& p, int id) { return sendTo(p.main, WM_COMMAND, static_cast<WPARAM>(id), 0); }

std::string statusText(const Program& p) { return controlText(p.panel, 122); }

std::vector<std::string> moveList(const Program& p) {
    // Wine hands a list line to another process whole only in its wide form.
    std::vector<std::string> lines;
    HWND list = GetDlgItem(p.panel, 109);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        wchar_t line[512] = L"";
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length >= 0 && length < 512)
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
        char text[1024] = "";
        WideCharToMultiByte(CP_ACP, 0, line, -1, text, sizeof text, nullptr, nullptr);
        lines.push_back(text);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += (all.empty() ? "" : " / ") + line;
    return all;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// A message box of the program, answered with OK; its text, or empty when
// none is open.
std::string answerMessageBox(const Program& p, const char* caption) {
    HWND box = findProcessWindow(p.process.dwProcessId, "#32770", caption);
    if (!box || box == p.panel) return "";
    std::string text = controlText(box, 0xFFFF);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return text.empty() ? "(no text)" : text;
}

// ---------------------------------------------------------------------------
// The board as the program lays it out: the same arithmetic as its layout,
// from the client size and the side panel's width.

struct Board {
    int left = 0, top = 14, square = 64;
    bool flipped = false;
};

// The ANALYSIS child of the main window, known by its close button.
HWND analysisWindow(const Program& p) {
    for (HWND child = FindWindowExA(p.main, nullptr, "#32770", nullptr); child;
         child = FindWindowExA(p.main, child, "#32770", nullptr))
        if (GetDlgItem(child, 1045) && IsWindowVisible(child)) return child;
    return nullptr;
}

Board boardOf(const Program& p) {
    RECT client{}, panel{};
    GetClientRect(p.main, &client);
    GetWindowRect(p.panel, &panel);
    int panelWidth = panel.right - panel.left;
    int width = client.right, height = client.bottom;
    // The analysis strip below the board takes 125 pixels of the height.
    int available = std::min(width - panelWidth - 31, height - (2 * 14 + (analysisWindow(p) ? 125 : 8)));
    Board b;
    b.square = (available + 4) / 8;
    if (b.square == 63 || b.square == 65) b.square = 64;
    b.left = (width - 8 * b.square - panelWidth + 3) / 2;
    return b;
}

POINT squareCentre(const Board& b, const char* name) {
    int file = name[0] - 'a', row = '8' - name[1];
    if (b.flipped) {
        file = 7 - file;
        row = 7 - row;
    }
    return POINT{b.left + b.square * file + b.square / 2, b.top + b.square * row + b.square / 2};
}

LPARAM pointParam(POINT at) { return MAKELPARAM(at.x, at.y); }

// A click: press and release on the square, each handled before the next.
bool click(const Program& p, const Board& b, const char* square) {
    LPARAM at = pointParam(squareCentre(b, square));
    return sendTo(p.main, WM_LBUTTONDOWN, MK_LBUTTON, at) && sendTo(p.main, WM_LBUTTONUP, 0, at);
}

bool playMove(const Program& p, const Board& b, const char* move) {
    char from[3] = {move[0], move[1], 0}, to[3] = {move[2], move[3], 0};
    return click(p, b, from) && click(p, b, to);
}

// Brightness (0..255) around the centre of a square, read from the screen.
int squareBrightness(const Program& p, const Board& b, const char* square) {
    POINT at = squareCentre(b, square);
    ClientToScreen(p.main, &at);
    HDC screen = GetDC(nullptr);
    int sum = 0, count = 0;
    for (int dx = -3; dx <= 3; dx++)
        for (int dy = -3; dy <= 3; dy++) {
            COLORREF c = GetPixel(screen, at.x + dx, at.y + dy);
            if (c == CLR_INVALID) continue;
            sum += (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
            count++;
        }
    ReleaseDC(nullptr, screen);
    return count ? sum / count : -1;
}

// The pixels of a square of the board, in client coordinates.
RECT squareRect(const Board& b, const char* name) {
    POINT centre = squareCentre(b, name);
    int left = centre.x - b.square / 2, top = centre.y - b.square / 2;
    return RECT{left, top, left + b.square, top + b.square};
}

// The main window as the screen shows it: the checks read its pixels, and it
// is kept as a 24-bit BMP file.
struct Screenshot {
    int width = 0, height = 0;
    POINT client{};             // where the client area's origin lies in the shot
    std::vector<uint8_t> bits;  // rows bottom-up, blue green red, each padded to 4 bytes

    size_t rowBytes() const { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }
    // The colour at a point of the client area; CLR_INVALID outside the shot.
    COLORREF at(int x, int y) const {
        x += client.x;
        y += client.y;
        if (bits.empty() || x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
        const uint8_t* pixel = &bits[static_cast<size_t>(height - 1 - y) * rowBytes() + static_cast<size_t>(x) * 3];
        return RGB(pixel[2], pixel[1], pixel[0]);
    }
};

// The pixels of a rectangle of the screen, bottom-up BGR rows as in a BMP file.
std::vector<uint8_t> screenPixels(int left, int top, int width, int height) {
    std::vector<uint8_t> pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        bool copied = BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY) != 0;
        SelectObject(memory, old);
        GdiFlush();
        size_t size = ((static_cast<size_t>(width) * 3 + 3) & ~size_t{3}) * static_cast<size_t>(height);
        if (copied) pixels.assign(static_cast<const uint8_t*>(bits), static_cast<const uint8_t*>(bits) + size);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// A window as the screen shows it, taken once the program has painted what
// its last messages changed: with whatever stands over it.
Screenshot takeScreenshotOf(HWND window) {
    sendTo(window, WM_NULL, 0, 0);
    Sleep(400);
    Screenshot shot;
    RECT r{};
    GetWindowRect(window, &r);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    shot.client = POINT{origin.x - r.left, origin.y - r.top};
    if (r.right > r.left && r.bottom > r.top) {
        shot.bits = screenPixels(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (!shot.bits.empty()) {
            shot.width = r.right - r.left;
            shot.height = r.bottom - r.top;
        }
    }
    return shot;
}

Screenshot takeScreenshot(const Program& p) { return takeScreenshotOf(p.main); }

bool saveScreenshot(const Screenshot& shot, const std::string& path) {
    if (shot.bits.empty()) return false;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = shot.width;
    header.biHeight = shot.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(shot.bits.size());
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&header, sizeof header, 1, out) == 1 &&
              std::fwrite(shot.bits.data(), 1, shot.bits.size(), out) == shot.bits.size();
    return std::fclose(out) == 0 && ok;
}

// A rectangle of a window in the main window's client coordinates.
RECT clientRectOf(const Program& p, HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(p.main, &corners[0]);
    ScreenToClient(p.main, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// The pixels of a rectangle of the client area, row by row; the rectangles
// compared must have the same size.
std::vector<COLORREF> pixelsOf(const Screenshot& shot, const RECT& r, int width, int height) {
    std::vector<COLORREF> pixels;
    for (int y = r.top; y < r.top + height; y++)
        for (int x = r.left; x < r.left + width; x++) pixels.push_back(shot.at(x, y));
    return pixels;
}

// The child window of the main window that the screen shows at a point:
// the first visible one in the order from the top that holds it.
HWND topChildAt(const Program& p, POINT screenPoint) {
    for (HWND child = GetWindow(p.main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        if (IsWindowVisible(child) && GetWindowRect(child, &r) && PtInRect(&r, screenPoint)) return child;
    }
    return nullptr;
}

// The main window's child dialogs as the checks name them.
std::string childName(const Program& p, HWND child) {
    if (!child) return "main window";
    if (child == p.panel) return "side panel";
    if (GetDlgItem(child, 1031)) return "set-up panel";
    if (GetDlgItem(child, 1045)) return "analysis strip";
    return "window of class " + className(child);
}

// The controls of a child window of the main window that a person cannot
// see or reach: missing, hidden, or covered at their centre by a window
// above it. Empty when all are in sight.
std::string unseenControls(const Program& p, HWND window, std::initializer_list<int> ids) {
    std::string unseen;
    for (int id : ids) {
        HWND control = window ? GetDlgItem(window, id) : nullptr;
        RECT r{};
        if (!control || !IsWindowVisible(control) || !GetWindowRect(control, &r)) {
            unseen.append(" ").append(std::to_string(id)).append(" (hidden)");
            continue;
        }
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        HWND top = topChildAt(p, centre);
        if (top != window)
            unseen.append(" ").append(std::to_string(id)).append(" (under the ").append(childName(p, top)).append(")");
    }
    return unseen;
}

// A piece bitmap of the program file as the program draws it on a square of
// the size: the same scaling, StretchBlt with COLORONCOLOR. Rows top-down.
std::vector<COLORREF> pieceAsDrawn(const std::string& exe, const char* name, int size) {
    std::vector<COLORREF> pixels;
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HBITMAP piece = module ? static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, 0)) : nullptr;
    BITMAP source{};
    if (piece && GetObjectA(piece, sizeof source, &source)) {
        HDC screen = GetDC(nullptr);
        HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size;
        info.bmiHeader.biHeight = -size;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        if (HBITMAP target = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) {
            HGDIOBJ oldFrom = SelectObject(from, piece), oldTo = SelectObject(to, target);
            SetStretchBltMode(to, COLORONCOLOR);
            if (StretchBlt(to, 0, 0, size, size, from, 0, 0, source.bmWidth, source.bmHeight, SRCCOPY)) {
                GdiFlush();
                for (int i = 0; i < size * size; i++) {
                    uint32_t v = static_cast<const uint32_t*>(bits)[i];
                    pixels.push_back(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
                }
            }
            SelectObject(from, oldFrom);
            SelectObject(to, oldTo);
            DeleteObject(target);
        }
        DeleteDC(from);
        DeleteDC(to);
        ReleaseDC(nullptr, screen);
    }
    if (piece) DeleteObject(piece);
    if (module) FreeLibrary(module);
    return pixels;
}

bool nearColour(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// The board in a shot of the game that checkPromotion plays: every square of
// ranks 3 to 5, all empty, in its flat grey (light 0xC0C0C0 where file and
// row add up even, a8 being light; dark 0x808080), and the white king on e1
// as the program's bitmap for a dark square, scaled to the square. Frames
// lie along the squares' edges, which are left out. Empty when all is right.
std::string boardPixelProblems(const Program& p, const Screenshot& shot, const Board& b) {
    constexpr int Margin = 3;
    std::string problems;
    for (char rank : {'3', '4', '5'})
        for (char file = 'a'; file <= 'h'; file++) {
            const char name[3] = {file, rank, 0};
            RECT r = squareRect(b, name);
            COLORREF want = ((file - 'a') + ('8' - rank)) % 2 == 0 ? RGB(0xC0, 0xC0, 0xC0) : RGB(0x80, 0x80, 0x80);
            int wrong = 0;
            COLORREF seen = want;
            for (int y = r.top + Margin; y < r.bottom - Margin; y++)
                for (int x = r.left + Margin; x < r.right - Margin; x++)
                    if (COLORREF c = shot.at(x, y); c != want) {
                        wrong++;
                        seen = c;
                    }
            if (wrong)
                problems.append(" ").append(name).append(": ").append(std::to_string(wrong))
                    .append(" pixels like rgb(").append(std::to_string(GetRValue(seen))).append(",")
                    .append(std::to_string(GetGValue(seen))).append(",").append(std::to_string(GetBValue(seen)))
                    .append(");");
        }
    std::vector<COLORREF> king = pieceAsDrawn(p.exe, "wking2", b.square);
    if (king.empty()) return problems + " the bitmap wking2 could not be drawn;";
    RECT e1 = squareRect(b, "e1");
    int compared = 0, differing = 0;
    for (int y = Margin; y < b.square - Margin; y++)
        for (int x = Margin; x < b.square - Margin; x++) {
            compared++;
            differing += !nearColour(shot.at(e1.left + x, e1.top + y), king[static_cast<size_t>(y * b.square + x)], 24);
        }
    if (differing * 50 > compared)
        problems += " e1: " + std::to_string(differing) + " of " + std::to_string(compared) +
                    " pixels differ from the white king's bitmap wking2;";
    return problems;
}

// The status line a little later: a message must stay until a newer one
// replaces it, also after the timer (every 50 ms) has ticked a few times.
std::string statusAfterTicks(HWND window) {
    Sleep(250);
    return controlText(window, 122);
}

// New Game, and the new game's greeting, which reaches the status line at the
// next timer tick: a person sees it before doing anything else.
void startNewGame(const Program& p) {
    command(p, 21);
    waitFor([&] { return controlText(p.panel, 122).rfind("The Game Begins...", 0) == 0; }, 5000);
}

// The message that the last action showed, found again after the ticks.
void checkStatusStays(HWND window, const std::string& message, const std::string& after) {
    std::string status = statusAfterTicks(window);
    check(status.rfind(message, 0) == 0,
          "\"" + oneLine(message) + "\" stays in the status line as the timer ticks, after " + after,
          "status \"" + oneLine(status) + "\"");
}

// The focus of the program's window thread: GetFocus answers only for the
// driver's own thread.
HWND programFocus(const Program& p) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(p.main, nullptr), &info) ? info.hwndFocus : nullptr;
}

// A key typed on a window: it reaches the program's message loop as the
// keyboard's messages do.
void typeKey(HWND window, int key) { PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(key), 1); }

// Two Tabs typed on a control of the dialog must move the focus twice, each
// time to another of its controls; answers where the focus ended.
HWND checkTabMovesFocus(const Program& p, HWND dialog, HWND control, const std::string& what) {
    HWND start = programFocus(p), first = nullptr, second = nullptr;
    typeKey(control, VK_TAB);
    waitFor([&] { return (first = programFocus(p)) != start && IsChild(dialog, first); }, 5000);
    typeKey(control, VK_TAB);
    waitFor([&] { return (second = programFocus(p)) && second != first && IsChild(dialog, second); }, 5000);
    check(first != start && second != first && IsChild(dialog, first) && IsChild(dialog, second),
          "Tab moves the focus from control to control of " + what,
          "focus on " + std::to_string(GetDlgCtrlID(start)) + ", then " + std::to_string(GetDlgCtrlID(first)) +
              ", then " + std::to_string(GetDlgCtrlID(second)));
    return second;
}

// ---------------------------------------------------------------------------
// The menu bar as the program holds it. Wine keeps a menu inside the process
// that owns it, so gui-driver-hook.dll, hooked into the program's window
// thread, writes it into a file for the driver.

struct MenuItem {
    std::string kind;  // "item", "popup" or "separator"
    int id = 0;
    bool checked = false;
    std::string text;
    std::vector<MenuItem> children;
};

MenuItem item(int id, const std::string& text, bool checked = false) { return {"item", id, checked, text, {}}; }
MenuItem separator(int id = 0) { return {"separator", id, false, "", {}}; }
MenuItem popup(const std::string& text, std::vector<MenuItem> children) {
    return {"popup", -1, false, text, std::move(children)};
}

// The CHESSMENU resource: the popups and their items before any run-time item.
std::vector<MenuItem> resourceMenu() {
    return {
        popup("&File", {item(40009, "&Load PGN"), item(40011, "&Save Game to PGN (append)"), separator(),
                        item(40106, "Load EPD (positions)"), separator(), item(40010, "Next &Game in file \t(L)"),
                        item(40024, "Previous &Game in file \t(K)"), separator(), item(24, "E&xit")}),
        popup("&Edit", {item(40006, "Copy Transcript (pgn) \t(ctrl+c)"), item(40004, "Paste &Transcript (pgn)\t(ctrl+v)"),
                        separator(), item(40058, "Copy Position (fen)\t(c)"), item(40051, "Paste P&osition (fen)\t(v)"),
                        separator(), item(103, "&Undo Last Paste\t(ctrl+z)"), separator(),
                        item(46, "Set&up Board \t(s)")}),
        popup("&Game", {item(21, "&New Game"), item(40020, "&Continue Game"), item(40073, "&Take Back"), separator(),
                        item(40018, "Offer/Accept &Draw"), item(40019, "&Resign"), separator(),
                        item(40092, "New Chess960 Game")}),
        popup("&Time", {item(61, "Set Time Control"), separator(), item(40057, "&Reset Clock")}),
        popup("&Options", {item(40075, "Ana&lysis Window"), item(40105, "Display Analysis Arrows"),
                           item(73, "Display Search &Info"), item(40059, "Give Evals from &White's POV"), separator(),
                           item(71, "&Highlight Last Move"), item(76, "&Flip Board"), item(40064, "&Auto Flip On"),
                           separator(), item(40066, "Default Settings"), item(40065, "Winboard Settings"), separator(),
                           item(40053, "&Size Window to Default")}),
        popup("&Computer", {item(41, "Engine Plays &Black"), item(40, "Engine Plays &White"),
                            item(43, "Start &Engine Selfplay"), separator(), item(42, "&2 Player (Engine Off)")}),
        popup("Search", {item(312, "User Defined Level"), separator(), item(75, "Clear Hash \t(h)"), separator(),
                         item(40049, "&Ponder Next Move"), separator()}),
        popup("Develop", {item(40054, "Book Edit"), separator(), item(40052, "Display Eval \t(e)"),
                          item(40061, "Display TT Entry \t(t)"), item(40086, "Display Q-Search\t(q)"),
                          item(40005, "Display Move Info \t(f)"), item(40101, "Display TB Probe\t(b)"),
                          item(40088, "Display Perft"), item(40085, "Flip Board"), separator(), item(40060, "Play PV"),
                          item(40070, "Play Null Move"), separator()}),
    };
}

// The choice popups that follow "Search"'s items, checked at the values in force.
std::vector<MenuItem> choicePopups(int hashMB, int threads) {
    std::vector<MenuItem> hash, depth, threadItems;
    for (int k = 0; k < 13; k++) hash.push_back(item(1234 + k, std::to_string(8 << k) + " MB", (8 << k) == hashMB));
    depth.push_back(item(151, "100 ply", true));
    depth.push_back(separator(1900));
    for (int d = 1; d <= 16; d++) depth.push_back(item(151 + d, std::to_string(d) + " ply"));
    std::vector<int> values = {1, 2, 3, 4, 5, 6, 7, 8};
    int n = static_cast<int>(std::min(std::thread::hardware_concurrency(), 256u));
    if (n > 8) {
        if (n >= 18) values.push_back(n / 2);
        values.push_back(n - 1);
        values.push_back(n);
    }
    for (size_t k = 0; k < values.size(); k++) {
        if (k == 8) threadItems.push_back(separator(1900));
        threadItems.push_back(item(200 + static_cast<int>(k), std::to_string(values[k]) + " ", values[k] == threads));
    }
    return {popup("Hash Size = " + std::to_string(hashMB) + " MB", hash), popup("Max Depth = 100 ply", depth),
            popup("Threads = " + std::to_string(threads) + " ", threadItems)};
}

std::vector<MenuItem> switchItems() {
    const char* labels[13] = {"Use Hash Table (tt)", "Null Move Pruning", "Late Move Reductions", "Late Move Pruning",
                              "Futility Pruning", "ProbCut Pruning", "Threat Move Detection", "Singular Extenstion",
                              "Extensions", "Mate Threats", "Auto Display Eval", "Auto Display TTEntry",
                              "Experiment"};
    std::vector<MenuItem> items;
    for (int row = 0; row < 13; row++) items.push_back(item(1400 + row, labels[row], row < 10));
    return items;
}

std::vector<MenuItem> readMenuDump(const std::string& path) {
    std::vector<MenuItem> top;
    FILE* in = std::fopen(path.c_str(), "r");
    if (!in) return top;
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::vector<std::string> fields;
        for (size_t start = 0, tab;; start = tab + 1) {
            tab = text.find('\t', start);
            fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos || fields.size() == 5) {
                if (tab != std::string::npos) fields.push_back(text.substr(tab + 1));
                break;
            }
        }
        if (fields.size() < 6) continue;
        MenuItem entry{fields[2], fields[2] == "popup" ? -1 : std::atoi(fields[3].c_str()), fields[4] == "1",
                       fields[5], {}};
        std::vector<MenuItem>* level = &top;
        for (int depth = std::atoi(fields[0].c_str()); depth > 0 && !level->empty(); depth--)
            level = &level->back().children;
        level->push_back(entry);
    }
    std::fclose(in);
    return top;
}

std::string describe(const MenuItem& m) {
    if (m.kind == "separator") return "separator " + std::to_string(m.id);
    std::string shown = m.text;
    for (size_t at; (at = shown.find('\t')) != std::string::npos;) shown.replace(at, 1, "\\t");
    return (m.kind == "popup" ? std::string("popup") : std::to_string(m.id)) + " \"" + shown + "\"" +
           (m.checked ? " checked" : "");
}

// Every difference between the two lists of items, at any depth.
void compareMenus(const std::vector<MenuItem>& have, const std::vector<MenuItem>& want, const std::string& where,
                  std::string& problems) {
    if (have.size() != want.size())
        problems += " " + where + " has " + std::to_string(have.size()) + " items, not " + std::to_string(want.size()) + ";";
    for (size_t k = 0; k < have.size() && k < want.size(); k++) {
        if (describe(have[k]) != describe(want[k]))
            problems += " " + where + "[" + std::to_string(k) + "] is " + describe(have[k]) + ", not " + describe(want[k]) + ";";
        compareMenus(have[k].children, want[k].children, where + "/" + want[k].text, problems);
    }
}

// The program's menu bar now, read through the hook library beside the driver.
std::vector<MenuItem> liveMenu(const Program& p) {
    char driver[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, driver, MAX_PATH);
    std::string library = driver;
    library = library.substr(0, library.find_last_of("\\/") + 1) + "gui-driver-hook.dll";
    std::string dump = p.directory + "\\driver-menu.txt";
    DeleteFileA(dump.c_str());
    HMODULE module = LoadLibraryA(library.c_str());
    auto hook = module ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "menuDumpHook"))) : nullptr;
    HHOOK handle = hook ? SetWindowsHookExA(WH_CALLWNDPROC, hook, module, GetWindowThreadProcessId(p.main, nullptr))
                        : nullptr;
    std::vector<MenuItem> menu;
    if (handle) {
        sendTo(p.main, RegisterWindowMessageA("VelkinDriverDumpMenu"), 0, 0);
        waitFor([&] { return GetFileAttributesA(dump.c_str()) != INVALID_FILE_ATTRIBUTES; }, 5000);
        menu = readMenuDump(dump);
        UnhookWindowsHookEx(handle);
    }
    if (module) FreeLibrary(module);
    return menu;
}

// The check mark of the item with the id, anywhere in the live menu; -1 when absent.
int checkMark(const std::vector<MenuItem>& menu, int id) {
    for (const MenuItem& m : menu) {
        if (m.kind == "item" && m.id == id) return m.checked ? 1 : 0;
        int inside = checkMark(m.children, id);
        if (inside >= 0) return inside;
    }
    return -1;
}

void checkMenuBar(const Program& p, int threads) {
    std::vector<MenuItem> want = resourceMenu();
    for (MenuItem& choice : choicePopups(64, threads)) want[6].children.push_back(choice);
    for (MenuItem& row : switchItems()) want[7].children.push_back(row);
    // The marks at the start: the settings' defaults, and the engine playing
    // Black. DisplayInfo opens the analysis window.
    for (auto& [menu, id] : {std::pair{5, 41}, {4, 40059}, {4, 40105}, {4, 73}, {4, 71}, {4, 40064}, {4, 40075}})
        for (MenuItem& m : want[menu].children)
            if (m.id == id) m.checked = true;
    std::vector<MenuItem> have = liveMenu(p);
    if (have.empty()) {
        check(false, "menu bar", "the hook library could not read the program's menu");
        return;
    }
    std::string problems;
    compareMenus(have, want, "bar", problems);
    check(problems.empty(), "menu bar: eight popups, every item's id, text and check mark, the run-time ones included",
          oneLine(problems));
}

// The items added at run time send their ids: the choice popups answer in the
// status text, the developer switches with their label and new state.
void checkRunTimeMenuItems(const Program& p) {
    struct Case {
        int id;
        const char* expected;
    };
    // The Threads popup: 1..8, then for n > 8 a separator, n / 2 (n >= 18), n - 1 and n.
    unsigned n = std::min(std::thread::hardware_concurrency(), 256u);
    int lastThreadsId = n > 8 ? 200 + 8 + (n >= 18 ? 2 : 1) : 207;
    std::string lastThreads = "Threads = " + std::to_string(n > 8 ? n : 8u);
    std::vector<std::pair<int, std::string>> cases = {
        {1234, "Hash = 8 MB"},            // "Hash Size": 8, 16, 32, 64 ... MB
        {1234 + 3, "Hash = 64 MB"},
        {151, "Search Depth = 100"},      // "Max Depth": 100, separator, 1..16
        {152 + 15, "Search Depth = 16"},
        {151, "Search Depth = 100"},
        {200, "Threads = 1"},              // "Threads": 1..8, then the machine's own
        {lastThreadsId, lastThreads},
        {200, "Threads = 1"},
        {1400, "Use Hash Table (tt) = false"},
        {1400, "Use Hash Table (tt) = true"},
        {1412, "Experiment = true"},
        {1412, "Experiment = false"},
    };
    std::string problems, overwritten;
    for (const auto& [id, expected] : cases) {
        command(p, id);
        std::string status = statusText(p);
        if (status.find(expected) == std::string::npos)
            problems.append(" ").append(std::to_string(id)).append(" showed \"").append(oneLine(status)).append("\";");
        else if ((status = statusAfterTicks(p.panel)).find(expected) == std::string::npos)
            overwritten.append(" ").append(std::to_string(id)).append(" then \"").append(oneLine(status)).append("\";");
    }
    check(problems.empty(), "run-time menu items: Hash Size, Max Depth, Threads and the switches answer",
          problems.empty() ? std::to_string(cases.size()) + " commands, " + std::to_string(n) + " threads"
                           : problems);
    check(overwritten.empty(), "their answers stay in the status line as the timer ticks", overwritten);
}

// ---------------------------------------------------------------------------
// The checks, in the order a session goes

// The icon and the board bitmaps under their names in the program file: the
// pieces 128 by 128 at 24 bits, the squares 64 by 64 at 8 bits.
void checkResources(const std::string& exe) {
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    std::string problems;
    if (!module || !FindResourceA(module, "ChessIcon", MAKEINTRESOURCEA(14))) problems += " no ChessIcon;";
    int bitmaps = 0;
    for (const char* colour : {"w", "b"})
        for (const char* piece : {"pawn", "knight", "bishop", "rook", "queen", "king", "square"})
            for (const char* set : {"1", "2"}) {
                bool square = std::strcmp(piece, "square") == 0;
                if (square && std::strcmp(colour, "b") == 0) continue;
                std::string name = square ? std::string(piece) + set : std::string(colour) + piece + set;
                HRSRC found = module ? FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(2)) : nullptr;
                const auto* header = found ? static_cast<const BITMAPINFOHEADER*>(LockResource(
                                                 LoadResource(module, found)))
                                           : nullptr;
                int size = square ? 64 : 128, bits = square ? 8 : 24;
                if (!header || header->biWidth != size || header->biHeight != size || header->biBitCount != bits)
                    problems += " " + name + ";";
                else
                    bitmaps++;
            }
    check(problems.empty(), "resources: ChessIcon and the board bitmaps by name and size",
          problems.empty() ? std::to_string(bitmaps) + " bitmaps" : "wrong or missing:" + problems);
    if (module) FreeLibrary(module);
}

// The CLIENT side panel: the child dialog of the main window with the move list.
HWND sidePanel(const Program& p) {
    for (HWND child = p.main ? FindWindowExA(p.main, nullptr, "#32770", nullptr) : nullptr; child;
         child = FindWindowExA(p.main, child, "#32770", nullptr))
        if (GetDlgItem(child, 109)) return child;
    return nullptr;
}

bool startProgram(Program& p, const std::string& exe) {
    p.exe = exe;
    p.directory = exe.substr(0, exe.find_last_of("\\/"));
    STARTUPINFOA start{};
    start.cb = sizeof start;
    // No standard input at all, as when started from the desktop.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = INVALID_HANDLE_VALUE;
    start.hStdOutput = INVALID_HANDLE_VALUE;
    start.hStdError = INVALID_HANDLE_VALUE;
    std::string commandLine = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, p.directory.c_str(),
                        &start, &p.process)) {
        check(false, "start", "CreateProcess failed with error " + std::to_string(GetLastError()));
        return false;
    }
    // The first game's status text is the last step of the window's creation.
    bool ready = waitFor(
        [&] {
            p.main = findProcessWindow(p.process.dwProcessId, "VelkinChessClass26", nullptr);
            p.panel = sidePanel(p);
            return p.panel && statusText(p).find("Threads :") != std::string::npos;
        },
        120000);
    check(ready, "main window of class VelkinChessClass26 with its side panel, started without standard input");
    return ready;
}

// The search threads that the first game's status text reports.
int threadsInStatus(const Program& p) {
    std::string status = statusText(p);
    size_t at = status.find("Threads : ");
    return at == std::string::npos ? 0 : std::atoi(status.c_str() + at + 10);
}

void checkStartState(const Program& p, const std::string& suffix) {
    std::string title = windowText(p.main), banner = "VelkinChess Sable 2.9 " + suffix;
    check(title == banner, "title banner", "\"" + title + "\"");
    std::string status = statusText(p);
    bool ok = status.rfind("The Game Begins...", 0) == 0 && status.find("Hash : 64 MB") != std::string::npos &&
              controlText(p.panel, 129) == "Move # 1" && moveList(p).empty();
    check(ok, "side panel at the start",
          "names \"" + controlText(p.panel, 114) + "\" / \"" + controlText(p.panel, 115) + "\", \"" +
              controlText(p.panel, 129) + "\", status \"" + oneLine(status) + "\"");
    // DisplayInfo, on by default, opened the analysis strip below the board.
    std::string unseen = unseenControls(p, p.panel, {112, 113, 109, 110, 104, 105, 107, 108, 1016, 122}) +
                         unseenControls(p, analysisWindow(p), {106, 1043, 1044, 123, 1045});
    check(unseen.empty(), "the side panel's and the analysis strip's controls are in sight at the start", unseen);
    checkStatusStays(p.panel, "The Game Begins...", "the first start");
}

// The first thing a person does after the first start, with no menu command
// before it: the engine plays Black and answers.
void checkOpeningMove(const Program& p) {
    check(controlText(p.panel, 114) == "Human" && controlText(p.panel, 115) == "Velkin Chess",
          "at the first start the engine plays Black",
          "\"" + controlText(p.panel, 114) + "\" / \"" + controlText(p.panel, 115) + "\"");
    Board b = boardOf(p);
    bool sent = playMove(p, b, "e2e4");
    std::vector<std::string> lines = moveList(p);
    bool listed = lines.size() == 1 && lines[0].rfind("1. ", 0) == 0 && lines[0].find("e4") != std::string::npos;
    check(sent && listed && controlText(p.panel, 129) == "Move # 1",
          "1.e4 by two clicks at the square centres (square " + std::to_string(b.square) + " px, left " +
              std::to_string(b.left) + ")",
          "list \"" + joined(lines) + "\", \"" + controlText(p.panel, 129) + "\"");
    std::vector<std::string> after;
    bool replied = waitFor(
        [&] {
            after = moveList(p);
            return after.size() == 1 && after[0].find('|') != std::string::npos &&
                   after[0].find_first_not_of(' ', after[0].find('|') + 1) != std::string::npos;
        },
        45000);
    check(replied && controlText(p.panel, 129) == "Move # 2", "the engine's reply as Black within 45 s",
          "list \"" + joined(after) + "\", \"" + controlText(p.panel, 129) + "\"");
}

void checkNewGame(const Program& p) {
    command(p, 21);
    // The new game's status text arrives with the next timer tick.
    std::string status;
    waitFor([&] { return (status = statusText(p)).rfind("The Game Begins...", 0) == 0; }, 5000);
    bool ok = moveList(p).empty() && controlText(p.panel, 129) == "Move # 1" && controlText(p.panel, 128).empty() &&
              controlText(p.panel, 127).empty() && status.rfind("The Game Begins...", 0) == 0;
    check(ok, "New Game resets the panel",
          "list \"" + joined(moveList(p)) + "\", \"" + controlText(p.panel, 129) + "\", material \"" +
              controlText(p.panel, 128) + "\"/\"" + controlText(p.panel, 127) + "\", status \"" + oneLine(status) +
              "\"");
    if (ok) checkStatusStays(p.panel, "The Game Begins...", "New Game");
}

void checkFlipBoard(const Program& p) {
    Board b = boardOf(p);
    // The top-left square holds the black rook on a8, and after the flip the white rook on h1.
    int before = squareBrightness(p, b, "a8");
    command(p, 76);
    Sleep(300);
    int flipped = squareBrightness(p, b, "a8");
    int markFlipped = checkMark(liveMenu(p), 76);
    command(p, 76);
    Sleep(300);
    int back = squareBrightness(p, b, "a8");
    int markBack = checkMark(liveMenu(p), 76);
    check(before >= 0 && before < 100 && flipped > 160 && back < 100 && markFlipped == 1 && markBack == 0,
          "Flip Board turns the top-left corner square and checks its item",
          "brightness " + std::to_string(before) + " -> " + std::to_string(flipped) + " -> " + std::to_string(back) +
              ", check mark " + std::to_string(markFlipped) + " -> " + std::to_string(markBack));
}

// The highlighted clock of the side to move, on a button shorter than its
// bold font, as a smaller dialog font makes it: the highlight stays in the
// clock's box, leaving the button's last row and the panel below it alone.
void checkClockBox(const Program& p) {
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    auto highlighted = [&](const Screenshot& shot, const RECT& r, int fromRow, int toRow) {
        int n = 0;
        for (int y = r.top + fromRow; y < r.top + toRow; y++)
            for (int x = r.left; x < r.right; x++) n += shot.at(x, y) == highlight;
        return n;
    };
    Screenshot shot = takeScreenshot(p);
    HWND clock = nullptr;
    RECT r{};
    for (int id : {112, 113}) {
        RECT candidate = clientRectOf(p, GetDlgItem(p.panel, id));
        if (highlighted(shot, candidate, 0, candidate.bottom - candidate.top) > 0) {
            clock = GetDlgItem(p.panel, id);
            r = candidate;
        }
    }
    if (!clock) return check(false, "the clock of the side to move is highlighted");
    const int height = r.bottom - r.top, shortHeight = 20;
    SetWindowPos(clock, nullptr, 0, 0, r.right - r.left, shortHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(clock, nullptr, TRUE);
    shot = takeScreenshot(p);
    int inside = highlighted(shot, r, 2, shortHeight - 1), below = highlighted(shot, r, shortHeight - 1, height);
    SetWindowPos(clock, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(clock, nullptr, TRUE);
    check(inside > 0 && below == 0, "the highlighted clock's text background stays in its box on a short button",
          std::to_string(inside) + " highlighted pixels in the box, " + std::to_string(below) + " below it");
}

// A game of two players reaching a promotion: 9.bxa8 with a knight, chosen in
// the PAWN dialog.
void checkPromotion(const Program& p, const std::string& screenshot) {
    command(p, 42);
    command(p, 21);
    Board b = boardOf(p);
    bool played = true;
    for (const char* move : {"b2b4", "c7c5", "b4c5", "b7b6", "c5b6", "b8c6", "b6b7"})
        played = played && playMove(p, b, move);
    // Black's last move as a drag: pressed on g8, released on f6.
    played = played && sendTo(p.main, WM_LBUTTONDOWN, MK_LBUTTON, pointParam(squareCentre(b, "g8"))) &&
             sendTo(p.main, WM_LBUTTONUP, 0, pointParam(squareCentre(b, "f6")));
    LPARAM from = pointParam(squareCentre(b, "b7")), to = pointParam(squareCentre(b, "a8"));
    played = played && sendTo(p.main, WM_LBUTTONDOWN, MK_LBUTTON, from) && sendTo(p.main, WM_LBUTTONUP, 0, from);
    // The press on a8 opens the modal dialog inside its handler: post it.
    PostMessageA(p.main, WM_LBUTTONDOWN, MK_LBUTTON, to);
    HWND dialog = nullptr;
    waitFor([&] { return (dialog = findProcessWindow(p.process.dwProcessId, "#32770", "Pawn Promotion")) != nullptr; },
            10000);
    if (!played || !dialog) {
        check(false, "promotion through the PAWN dialog",
              played ? "no \"Pawn Promotion\" dialog" : "the moves before it were not all taken");
        return;
    }
    std::string controls;
    for (int id : {104, 100, 101, 102, 103}) controls += controlText(dialog, id) + "|";
    check(controls == "Upgrade to:|Queen|Rook|Bishop|Knight|", "PAWN dialog's controls", controls);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    Sleep(500);
    check(IsWindow(dialog) && IsWindowVisible(dialog), "the PAWN dialog stays open on Escape");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 103)));
    bool closed = waitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000);
    sendTo(p.main, WM_LBUTTONUP, 0, to);
    std::vector<std::string> lines = moveList(p);
    std::string material = controlText(p.panel, 128);
    check(closed && material == "1p, 1N, 1R" && lines.size() == 5 && lines[4].find("a8") != std::string::npos,
          "promotion to a knight through the PAWN dialog",
          "White's material \"" + material + "\", list \"" + joined(lines) + "\"");
    Screenshot shot = takeScreenshot(p);
    check(saveScreenshot(shot, screenshot), "screenshot of the main window", screenshot);
    std::string problems = boardPixelProblems(p, shot, b);
    check(problems.empty(), "the screenshot shows the board's grey squares and the white king's bitmap on e1",
          problems);
    checkClockBox(p);
}

// Stepping through the promotion game of checkPromotion with the arrow keys,
// the panel's buttons and the move list; each step shows its move number and
// White's material.
void checkNavigation(const Program& p) {
    auto key = [&](int virtualKey) { return [&p, virtualKey] { sendTo(p.main, WM_KEYDOWN, virtualKey, 0); }; };
    auto button = [&](int id) {
        return [&p, id] {
            sendTo(p.panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(p.panel, id)));
        };
    };
    auto pickLine = [&](int line) {
        return [&p, line] {
            HWND list = GetDlgItem(p.panel, 109);
            SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
            sendTo(p.panel, WM_COMMAND, MAKEWPARAM(109, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        };
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* moveNumber;
        const char* material;
    };
    const Step steps[] = {
        {"left arrow", key(VK_LEFT), "Move # 5", "2p"},  // ply 8
        {"left arrow", key(VK_LEFT), "Move # 4", "2p"},  // ply 7, after 4.b7
        {"right arrow", key(VK_RIGHT), "Move # 5", "2p"},
        {"right arrow", key(VK_RIGHT), "Move # 5", "1p, 1N, 1R"},
        {"<|", button(110), "Move # 1", ""},
        {"|>", button(104), "Move # 5", "1p, 1N, 1R"},
        {"list line 2", pickLine(1), "Move # 3", "1p"},  // ply 4, after 2...b6
        {"<", button(125), "Move # 2", "1p"},
        {">", button(126), "Move # 3", "1p"},
        {"|>", button(104), "Move # 5", "1p, 1N, 1R"},
    };
    std::string problems;
    for (const Step& step : steps) {
        step.act();
        std::string number = controlText(p.panel, 129), material = controlText(p.panel, 128);
        if (number != step.moveNumber || material != step.material)
            problems += std::string(" ") + step.what + " showed \"" + number + "\", \"" + material + "\";";
    }
    check(problems.empty(), "stepping through the game by arrow keys, the panel's buttons and the move list",
          problems.empty() ? std::to_string(std::size(steps)) + " steps" : problems);
}

void checkSelfPlay(const Program& p) {
    command(p, 21);
    command(p, 152 + 1);  // Max Depth 2: quick moves, so the game ends soon
    command(p, 43);
    std::string ending, status;
    bool ended = waitFor(
        [&] {
            std::string box = answerMessageBox(p, " Game Over ");
            if (!box.empty()) ending = box;
            status = statusText(p);
            for (const char* word : {"Result", "Resigns", "Draw Agreed"})
                if (status.find(word) != std::string::npos && ending.empty()) ending = oneLine(status);
            return !ending.empty();
        },
        240000);
    Sleep(500);
    answerMessageBox(p, " Game Over ");
    std::vector<std::string> lines = moveList(p);
    check(ended && !lines.empty(), "engine self-play at depth 2 runs to the end of the game",
          std::to_string(lines.size()) + " list lines, ended by \"" + ending + "\", status \"" + oneLine(status) +
              "\"");
    command(p, 42);
}

// A larger window gets a larger board whose squares the clicks still find;
// "Size Window to Default" brings the default size back.
void checkResize(const Program& p) {
    command(p, 42);
    command(p, 21);
    SetWindowPos(p.main, nullptr, 0, 0, 1100, 860, SWP_NOMOVE | SWP_NOZORDER);
    Sleep(300);
    Board b = boardOf(p);
    bool moved = playMove(p, b, "d2d4");
    std::vector<std::string> lines = moveList(p);
    check(b.square > 64 && moved && lines.size() == 1 && lines[0].find("d4") != std::string::npos,
          "a larger window: 1.d4 by clicks on squares of " + std::to_string(b.square) + " px",
          "list \"" + joined(lines) + "\"");
    command(p, 40053);
    RECT window{}, panel{};
    GetWindowRect(p.main, &window);
    GetWindowRect(p.panel, &panel);
    int width = window.right - window.left, height = window.bottom - window.top;
    check(width == panel.right - panel.left + 557 && height >= 2 * 14 + 582,
          "Size Window to Default", std::to_string(width) + " by " + std::to_string(height));
}

// ---------------------------------------------------------------------------
// The analysis window, the clipboard and game files

// An edit control's text: another process reads it by WM_GETTEXT only, and
// Wine hands it over whole in its wide form.
std::string editText(HWND dialog, int id) {
    HWND edit = GetDlgItem(dialog, id);
    LRESULT length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied = SendMessageW(edit, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(wide.data()));
    wide.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    std::string text(wide.size() * 2 + 1, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(),
                                static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

std::string lineCount(const std::string& text) {
    return std::to_string(std::count(text.begin(), text.end(), '\n')) + " lines";
}

bool pressButton(HWND dialog, int id) {
    return sendTo(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string clipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "(clipboard not opened)";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
            text.assign(chars, strnlen(chars, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The analysis strip opened from its menu item, filled by an analysis, "+"
// giving two lines, and a screenshot with the strip and the arrows.
void checkAnalysisWindow(const Program& p, const std::string& screenshot) {
    command(p, 42);
    command(p, 21);
    // Display Search Info, on by default, opened it at the start.
    if (analysisWindow(p)) command(p, 40075);
    check(analysisWindow(p) == nullptr, "Analysis Window closes the strip that the start opened");
    command(p, 40075);
    HWND strip = nullptr;
    waitFor([&] { return (strip = analysisWindow(p)) != nullptr; }, 5000);
    check(strip != nullptr, "Analysis Window opens the ANALYSIS strip");
    if (!strip) return;
    std::string unseen = unseenControls(p, strip, {106, 1043, 1044, 123, 1045});
    check(unseen.empty(), "the strip's text and buttons are in sight", unseen);
    sendTo(p.panel, WM_COMMAND, MAKEWPARAM(1016, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(p.panel, 1016)));
    std::string text;
    bool filled = waitFor([&] { return (text = editText(strip, 106)).find("]  ") != std::string::npos; }, 20000);
    check(filled, "the analysis fills the strip's edit control within seconds", lineCount(text) + ": " + oneLine(text.substr(0, 120)));
    pressButton(strip, 1043);
    bool two = waitFor(
        [&] {
            text = editText(strip, 106);
            return text.rfind("1. [", 0) == 0 && text.find("\r\n2. [") != std::string::npos;
        },
        20000);
    check(two && controlText(strip, 1046) == "2", "\"+\" gives two lines",
          "count \"" + controlText(strip, 1046) + "\", " + oneLine(text.substr(0, 160)));
    Sleep(1100);
    check(saveScreenshot(takeScreenshot(p), screenshot), "screenshot with the analysis window and arrows", screenshot);
    pressButton(strip, 1044);
    sendTo(p.panel, WM_COMMAND, MAKEWPARAM(1016, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(p.panel, 1016)));
    check(analysisWindow(p) != nullptr, "the strip stays open as the analysis ends");
    // A message after a search, at a person's pace: the timer has shown what
    // the search reported last before the click.
    Sleep(250);
    pressButton(strip, 123);
    std::string copied = clipboardText();
    check(copied.rfind("VelkinChess Sable 2.9 ", 0) == 0 && copied.find("\nFEN: ") != std::string::npos,
          "the strip's Copy puts the analysis with its header on the clipboard", oneLine(copied.substr(0, 120)));
    checkStatusStays(p.panel, "Analysis Copied", "an analysis and the strip's Copy");
    // A key typed on the strip's text, where a click leaves the focus.
    typeKey(GetDlgItem(strip, 106), VK_ESCAPE);
    check(waitFor([&] { return !IsWindow(strip); }, 5000), "Escape closes the strip");
}

bool putOnClipboard(const std::string& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    bool done = false;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* target = GlobalLock(memory)) {
            std::memcpy(target, text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            done = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

void checkClipboard(const Program& p) {
    command(p, 42);
    startNewGame(p);
    playMove(p, boardOf(p), "e2e4");
    command(p, 40058);
    std::string copied = clipboardText();
    std::string status;
    waitFor([&] { return (status = statusText(p)) == "Position Copied"; }, 5000);
    check(copied.rfind("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq", 0) == 0 && status == "Position Copied",
          "Copy Position puts the FEN on the clipboard", "\"" + copied + "\", status \"" + oneLine(status) + "\"");
    checkStatusStays(p.panel, "Position Copied", "a move and Copy Position");
    const std::string fen = "8/8/4k3/8/2K5/8/1P6/8 w - - 0 1";
    bool put = putOnClipboard(fen);
    command(p, 40051);
    waitFor([&] { return (status = statusText(p)) == "Position Pasted."; }, 5000);
    if (status == "Position Pasted.") checkStatusStays(p.panel, "Position Pasted.", "Paste Position");
    command(p, 40058);
    copied = clipboardText();
    check(put && status == "Position Pasted." && copied.rfind("8/8/4k3/8/2K5/8/1P6/8 w - -", 0) == 0 && moveList(p).empty(),
          "Paste Position takes the FEN on the clipboard", "status \"" + oneLine(status) + "\", copied back \"" + copied + "\"");
}

// Paste Position while the engine thinks on its move: the stopped search's
// information about the old position must not come back over the pasted
// position's message, also once a message's hold of a few seconds is over.
void checkPasteWhileThinking(const Program& p) {
    command(p, 42);
    command(p, 151);  // Max Depth 100: the search lasts until its time is up
    bool put = putOnClipboard("r1bq1rk1/pp1nbpp1/2p1pn1p/3p4/2PP3P/2N1PN2/PPQ1BPP1/R1B1K2R w KQ - 0 9");
    command(p, 40051);
    command(p, 40);
    std::string status;
    bool thinking = waitFor([&] { return (status = statusText(p)).rfind("Eval: ", 0) == 0; }, 20000);
    put = putOnClipboard("8/8/4k3/8/2K5/8/1P6/8 b - - 0 1") && put;
    command(p, 40051);
    Sleep(3500);
    status = statusText(p);
    command(p, 40058);
    std::string copied = clipboardText();
    check(put && thinking && status == "Position Pasted." && copied.rfind("8/8/4k3/8/2K5/8/1P6/8 b - -", 0) == 0,
          "Paste Position while the engine thinks: \"Position Pasted.\" stays, not the stopped search's information",
          std::string(thinking ? "" : "no search information before the paste; ") + "status \"" + oneLine(status) +
              "\", copied back \"" + copied + "\"");
    command(p, 42);
}

// The elapsed times under the clocks (White's, Black's), read twice a few
// seconds apart: the side whose text changed is the side whose clock runs.
struct ClockRun {
    std::string whiteBefore, blackBefore, whiteAfter, blackAfter;
    bool whiteRuns() const { return whiteBefore != whiteAfter; }
    bool blackRuns() const { return blackBefore != blackAfter; }
    std::string describe() const {
        return "White " + whiteBefore + " then " + whiteAfter + ", Black " + blackBefore + " then " + blackAfter;
    }
};

ClockRun watchClocks(const Program& p) {
    ClockRun run;
    run.whiteBefore = controlText(p.panel, 123);
    run.blackBefore = controlText(p.panel, 124);
    Sleep(2600);
    run.whiteAfter = controlText(p.panel, 123);
    run.blackAfter = controlText(p.panel, 124);
    return run;
}

// Paste Position with Black to move in a game of two players, and Move: the
// engine takes Black and plays, and then the user's clock (White's) runs, not
// the engine's. A position pasted with Black to move then runs Black's clock.
void checkClockAfterPasteWithBlackToMove(const Program& p) {
    command(p, 42);
    command(p, 152 + 1);  // Max Depth 2: the engine answers at once
    startNewGame(p);
    bool put = putOnClipboard("4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1");
    command(p, 40051);
    pressButton(p.panel, 107);
    std::vector<std::string> lines;
    bool moved = waitFor([&] { return (lines = moveList(p)).size() == 1; }, 30000);
    ClockRun run = watchClocks(p);
    check(put && moved && run.whiteRuns() && !run.blackRuns(),
          "after Paste Position with Black to move and the engine's move, only White's clock runs",
          "list \"" + joined(lines) + "\", " + run.describe());

    command(p, 42);
    put = putOnClipboard("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
    command(p, 40051);
    run = watchClocks(p);
    check(put && run.blackRuns() && !run.whiteRuns(),
          "after Paste Position with Black to move in a running game, only Black's clock runs", run.describe());
    command(p, 151);  // Max Depth 100 again
}

// Paste Transcript, in a game of two players, of texts with a '}' that closes
// nothing: the window goes on answering, pastes the game around the brace,
// and refuses 40 bytes of binary that hold such braces. A screenshot shows
// the pasted game. A window that no longer answers is ended, so that the
// checks after this one fail at once instead of waiting on it.
void checkPasteOfAStrayBrace(const Program& p, const std::string& screenshot) {
    command(p, 42);
    startNewGame(p);
    struct Case {
        const char* what;
        std::string text;
        const char* status;
        const char* lastLine;  // the move list's last line, a pasted game's
        size_t lines;
    };
    const Case cases[] = {
        {"\"1. e4 e5 }\"", "1. e4 e5 }", "Transcript Pasted", "e7-e5", 1},
        {"tags, a blank line and \"1. e4 e5 2. Nf3 } Nc6 *\"", "[Event \"t\"]\r\n\r\n1. e4 e5 2. Nf3 } Nc6 *\r\n",
         "Transcript Pasted", "Nb8-c6", 2},
        {"40 bytes of binary",
         std::string("\x8f}\x01\xfe)}\x1b]}\x7f\xc3}(\x02}\x9a{}\x05}\x91}\x11]\xf0}}\x03\xb7}\x1c}\xe2\x80}%;}\xaa}"),
         "No game on the clipboard.", "Nb8-c6", 2},
    };
    for (const Case& c : cases) {
        bool put = putOnClipboard(c.text);
        // Sent, not posted: a message sent after a posted paste would be
        // answered before the paste is handled. Both time out on a window
        // that has stopped answering.
        bool answers = sendTo(p.main, WM_COMMAND, 40004, 0) && sendTo(p.main, WM_NULL, 0, 0);
        std::string status;
        std::vector<std::string> lines;
        bool shown = answers && waitFor([&] { return (status = statusText(p)) == c.status; }, 5000);
        if (answers) lines = moveList(p);
        bool listed = lines.size() == c.lines && lines.back().find(c.lastLine) != std::string::npos;
        bool saved = answers && c.lines == 2 && std::string(c.status) == "Transcript Pasted" &&
                     saveScreenshot(takeScreenshot(p), screenshot);
        check(put && answers && shown && listed,
              std::string("Paste Transcript of ") + c.what + ": the window answers and reads the text as a file",
              std::string(answers ? "" : "the window does not answer; ") + "status \"" + oneLine(status) +
                  "\", list \"" + joined(lines) + "\"" + (saved ? ", screenshot " + screenshot : ""));
        if (!answers) {
            TerminateProcess(p.process.hProcess, 1);
            return;
        }
    }
}

// Paste Transcript of a game that ends in mate: the game-over box, and the
// clocks stand. A screenshot shows the board with the box.
std::string checkPasteOfAMate(const Program& p, const std::string& firstGame, const std::string& screenshot) {
    command(p, 42);
    startNewGame(p);
    playMove(p, boardOf(p), "e2e4");  // the clock runs from here
    bool put = putOnClipboard(firstGame);
    PostMessageA(p.main, WM_COMMAND, 40004, 0);
    HWND box = nullptr;
    waitFor([&] { return (box = findProcessWindow(p.process.dwProcessId, "#32770", " Game Over ")) != nullptr; },
            10000);
    bool saved = box && saveScreenshot(takeScreenshot(p), screenshot);
    std::string text = box ? answerMessageBox(p, " Game Over ") : "";
    std::string status;
    waitFor([&] { return (status = statusText(p)) == "Transcript Pasted"; }, 5000);
    ClockRun run = watchClocks(p);
    std::vector<std::string> lines = moveList(p);
    check(put && text == "Check Mate!" && status == "Transcript Pasted" && !run.whiteRuns() && !run.blackRuns() &&
              !lines.empty(),
          "Paste Transcript of a game that ends in mate: \"Check Mate!\" in the game-over box, the clocks stand",
          "box \"" + text + "\", status \"" + oneLine(status) + "\", " + run.describe() + ", screenshot " +
              (saved ? screenshot : "not saved"));
    return joined(lines);
}

// Paste Transcript of two games: the first is pasted and the status says so,
// also after the timer has ticked.
void checkPasteOfTwoGames(const Program& p, const std::string& twoGames, const std::string& firstGameList) {
    startNewGame(p);
    bool put = putOnClipboard(twoGames);
    PostMessageA(p.main, WM_COMMAND, 40004, 0);
    std::string text;
    waitFor([&] { return !(text = answerMessageBox(p, " Game Over ")).empty(); }, 10000);
    std::string status;
    waitFor([&] { return (status = statusText(p)) == "Transcript Pasted"; }, 5000);
    Sleep(1000);
    status = statusText(p);
    std::string lines = joined(moveList(p));
    check(put && status == "Transcript Pasted" && lines == firstGameList,
          "Paste Transcript of two games pastes the first and says \"Transcript Pasted\"",
          "status \"" + oneLine(status) + "\", box \"" + text + "\", " +
              (lines == firstGameList ? "the first game's moves" : "list \"" + lines + "\""));
}

// The first `count` games of a PGN text.
std::string firstGames(const std::string& text, int count) {
    size_t end = 0;
    for (int i = 0; i < count && end != std::string::npos; i++) end = text.find("[Event ", end + 1);
    return text.substr(0, end);
}

// A File menu's file dialog (titled "Open" or "Save As"), its file name typed
// in and the dialog's button pressed.
bool chooseInFileDialog(const Program& p, int menuId, const std::wstring& path, const char* title = "Open") {
    PostMessageA(p.main, WM_COMMAND, static_cast<WPARAM>(menuId), 0);
    HWND dialog = nullptr;
    waitFor([&] { return (dialog = findProcessWindow(p.process.dwProcessId, "#32770", title)) != nullptr; }, 10000);
    if (!dialog) return false;
    Sleep(300);
    // The name box is an edit (old style) or a combo box with an edit (Explorer style).
    for (int id : {1148, 1152}) SetDlgItemTextW(dialog, id, path.c_str());
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return waitFor([&] { return !IsWindow(dialog); }, 10000);
}

std::wstring widened(const std::string& text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
}

// A folder beside the program named in letters outside the system's code page
// (a user's profile folder may be), holding a copy of the sample.
std::wstring unicodeGamesFolder(const Program& p, const std::string& samplePgn) {
    std::wstring folder = widened(p.directory) + L"\\Партии 棋譜";
    CreateDirectoryW(folder.c_str(), nullptr);
    CopyFileW(widened(samplePgn).c_str(), (folder + L"\\образец 样本.pgn").c_str(), FALSE);
    return folder;
}

std::string readWideNamedFile(const std::wstring& path) {
    std::string text;
    if (FILE* in = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
        std::fclose(in);
    }
    return text;
}

// Load PGN takes the sample from a folder named in Cyrillic and Chinese
// letters, and Save Game to PGN writes the game into it.
void checkLoadPgn(const Program& p, const std::string& samplePgn) {
    command(p, 42);
    command(p, 21);
    std::wstring folder = unicodeGamesFolder(p, samplePgn);
    bool chosen = chooseInFileDialog(p, 40009, folder + L"\\образец 样本.pgn");
    std::string status, box;
    // The sample's games end in mate, which a loaded game announces.
    waitFor([&] { return !(box = answerMessageBox(p, " Game Over ")).empty(); }, 10000);
    bool first = waitFor([&] { return (status = statusText(p)).rfind("Game 1\nEvent: ", 0) == 0; }, 10000);
    if (first) checkStatusStays(p.panel, "Game 1\nEvent: ", "Load PGN");
    std::vector<std::string> lines = moveList(p);
    check(chosen && first && lines.size() > 10, "Load PGN through the file dialog shows the sample's first game from a folder named in Cyrillic and Chinese letters",
          "status \"" + oneLine(status) + "\", " + std::to_string(lines.size()) + " list lines, box \"" + box + "\"");
    bool walked = true;
    for (int n = 2; n <= 4 && walked; n++) {
        PostMessageA(p.main, WM_KEYDOWN, 'L', 0);
        waitFor([&] { return !(box = answerMessageBox(p, " Game Over ")).empty(); }, 10000);
        std::string want = "Game " + std::to_string(n) + "\n";
        walked = waitFor([&] { return (status = statusText(p)).rfind(want, 0) == 0; }, 10000) &&
                 (status = statusAfterTicks(p.panel)).rfind(want, 0) == 0 && joined(moveList(p)) != joined(lines);
        lines = moveList(p);
    }
    check(walked, "Next Game (L) walks the sample file", "status \"" + oneLine(status) + "\"");
    const std::wstring saved = folder + L"\\сохранено 保存.pgn";
    chosen = chooseInFileDialog(p, 40011, saved, "Save As");
    waitFor([&] { return (status = statusText(p)).rfind("Game Saved.", 0) == 0; }, 10000);
    std::string text = readWideNamedFile(saved);
    check(chosen && text.find("[Event ") != std::string::npos,
          "Save Game to PGN writes the game into a folder named in Cyrillic and Chinese letters",
          "status \"" + oneLine(status) + "\", " + std::to_string(text.size()) + " bytes in the file");
}

std::string readFile(const std::string& path) {
    std::string text;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
        std::fclose(in);
    }
    // Text files end their lines with CR LF here.
    std::erase(text, '\r');
    return text;
}

// ---------------------------------------------------------------------------
// The tuner dialog of the training workbench

HWND findTuner(const Program& p) { return findProcessWindow(p.process.dwProcessId, "#32770", "Neural Network Tuner"); }

int countTuners(const Program& p) {
    struct Count {
        DWORD processId;
        int found;
    } count{p.process.dwProcessId, 0};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& c = *reinterpret_cast<Count*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == c.processId && windowText(window) == "Neural Network Tuner") c.found++;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.found;
}

// A button click as the button sends it; returns once the dialog has handled it.
bool pressTunerButton(HWND tuner, int id) {
    return sendTo(tuner, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(tuner, id)));
}

// An edit control's or a combo box's text, which GetWindowText does not
// fetch from another process; asked for in its wide form, like list lines.
std::string liveText(HWND tuner, int id) {
    HWND control = GetDlgItem(tuner, id);
    DWORD_PTR length = 0;
    if (!control || !SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 20000, &length)) return "";
    std::wstring wide(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(wide.data()), SMTO_NORMAL, 20000,
                        &copied);
    wide.resize(copied);
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(), bytes, nullptr, nullptr);
    return text;
}

std::string tunerLog(HWND tuner) { return liveText(tuner, 103); }

bool logShows(HWND tuner, const std::string& wanted) {
    return waitFor([&] { return tunerLog(tuner).find(wanted) != std::string::npos; }, 20000);
}

HWND openTuner(const Program& p) {
    sendTo(p.main, WM_KEYDOWN, 'N', 0);
    HWND tuner = nullptr;
    waitFor([&] { return (tuner = findTuner(p)) != nullptr; }, 10000);
    return tuner;
}

void checkTunerDialog(const Program& p) {
    HWND tuner = openTuner(p);
    check(tuner != nullptr, "the N key opens the Neural Network Tuner");
    if (!tuner) return;
    std::string defaults = liveText(tuner, 1052) + " | " + liveText(tuner, 1067) + " | " + liveText(tuner, 1069) +
                           " | " + liveText(tuner, 1075) + " | " + liveText(tuner, 1071) + " | " +
                           liveText(tuner, 1073);
    check(defaults == "1000 | General |  |  | Hert500.pgn | 0/0:15+0.15", "the tuner opens with its default selections",
          defaults);
    sendTo(p.main, WM_KEYDOWN, 'N', 0);
    check(countTuners(p) == 1, "a second N key opens no second tuner");

    // Every button is answered; those with visible results show them in the log.
    const int quiet[] = {1063, 1074, 1050, 1066, 1064, 1079, 1077, 1065, 1056, 1057};
    bool answered = true;
    for (int id : quiet) answered &= pressTunerButton(tuner, id);
    check(answered && IsWindow(tuner), "the match, tuning and export buttons are answered");
    check(pressTunerButton(tuner, 1072) && logShows(tuner, "layerCount : "),
          "Show Weights describes the net in the log control 103");
    // The program's folder here has no weights file, so no net has weights:
    // Save Binary must say so rather than write a file of empty records.
    check(pressTunerButton(tuner, 1055) &&
              logShows(tuner, "Save 0 nets to \"NeuralNets.nwt\": no net has weights"),
          "Save Binary without nets says that no net has weights");
    check(GetFileAttributesA((p.directory + "\\NeuralNets.nwt").c_str()) == INVALID_FILE_ATTRIBUTES,
          "Save Binary without nets writes no weights file");
    check(pressTunerButton(tuner, 1076) && logShows(tuner, "Import Base PGNs done."),
          "Import Base PGN reports its end");

    // Presses that arrive while a command runs wait for it and keep their order.
    PostMessageA(tuner, WM_COMMAND, MAKEWPARAM(1055, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(tuner, 1055)));
    PostMessageA(tuner, WM_COMMAND, MAKEWPARAM(1072, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(tuner, 1072)));
    PostMessageA(tuner, WM_COMMAND, MAKEWPARAM(1068, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(tuner, 1068)));
    bool ordered = waitFor(
        [&] {
            std::string log = tunerLog(tuner);
            return log.find("layerCount : ") != std::string::npos && log.find("Save ") == std::string::npos;
        },
        20000);
    Sleep(300);
    ordered &= tunerLog(tuner).find("Save ") == std::string::npos;
    check(ordered && pressTunerButton(tuner, 1068), "queued presses run one after the other and Stop is answered");

    PostMessageA(tuner, WM_CLOSE, 0, 0);
    bool closed = waitFor([&] { return !IsWindow(tuner); }, 10000);
    check(closed && sendTo(p.main, WM_NULL, 0, 0), "closing the tuner removes it and the program goes on");
    HWND again = openTuner(p);
    check(again != nullptr && countTuners(p) == 1, "the N key opens the tuner again after its close");
    if (!again) return;

    // Keys typed on one of its buttons: Tab moves the focus among its
    // controls, Escape closes it.
    HWND button = GetDlgItem(again, 1072);
    checkTabMovesFocus(p, again, button, "the tuner");
    typeKey(button, VK_ESCAPE);
    bool escaped = waitFor([&] { return !IsWindow(again); }, 5000);
    check(escaped, "Escape closes the tuner");
    if (!escaped) PostMessageA(again, WM_CLOSE, 0, 0);
    waitFor([&] { return !IsWindow(again); }, 10000);
}

void checkExit(Program& p) {
    command(p, 71);  // Highlight Last Move off, which the settings file must keep
    PostMessageA(p.main, WM_COMMAND, 24, 0);
    bool gone = WaitForSingleObject(p.process.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD code = 1;
    GetExitCodeProcess(p.process.hProcess, &code);
    check(gone && code == 0, "Exit ends the program", "exit code " + std::to_string(code));
    std::string gui = readFile(p.directory + "\\engineGUI.dft"), wb = readFile(p.directory + "\\engineWB.dft");
    check(!wb.empty() && gui.find("ShowLastMove=0\n") != std::string::npos && gui.find("HashMB=64\n") != std::string::npos,
          "Exit writes engineWB.dft and engineGUI.dft with the settings in force",
          std::to_string(wb.size()) + " and " + std::to_string(gui.size()) + " bytes");
}

// Started beside an empty weights file, the program names the file right under
// the nets' count in the first game's greeting.
void checkDamagedDataFileGreeting(const std::string& exe) {
    const size_t slash = exe.find_last_of("\\/");
    const std::string directory = exe.substr(0, slash) + "\\damaged-data";
    const std::string copy = directory + exe.substr(slash);
    CreateDirectoryA(directory.c_str(), nullptr);
    HANDLE nets = CreateFileA((directory + "\\NeuralNets.nwt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool made = nets != INVALID_HANDLE_VALUE && CopyFileA(exe.c_str(), copy.c_str(), FALSE);
    if (nets != INVALID_HANDLE_VALUE) CloseHandle(nets);
    Program p;
    if (!made || !startProgram(p, copy)) {
        check(false, "started beside an empty NeuralNets.nwt", made ? "no main window" : "no copy of the program");
    } else {
        std::string status = statusText(p);
        status.erase(std::remove(status.begin(), status.end(), '\r'), status.end());
        const std::string count = "Neural Nets : 0 loaded\n";
        size_t at = status.find(count);
        size_t end = at == std::string::npos ? at : status.find('\n', at + count.size());
        std::string next = end == std::string::npos ? "" : status.substr(at + count.size(), end - at - count.size());
        const std::string named = "damaged-data/NeuralNets.nwt is empty";
        check(next.size() >= named.size() && next.compare(next.size() - named.size(), named.size(), named) == 0,
              "the greeting names an empty NeuralNets.nwt under the nets' count", "\"" + oneLine(status) + "\"");
        PostMessageA(p.main, WM_COMMAND, 24, 0);
    }
    if (p.process.hProcess) {
        if (WaitForSingleObject(p.process.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(p.process.hProcess, 1);
        CloseHandle(p.process.hProcess);
        CloseHandle(p.process.hThread);
    }
}

// ---------------------------------------------------------------------------
// The settings dialogs, the book editor and board set-up

// A modal dialog opened by its menu id (posted: it runs inside the handler).
HWND openDialog(const Program& p, int menuId, const char* title) {
    PostMessageA(p.main, WM_COMMAND, static_cast<WPARAM>(menuId), 0);
    HWND dialog = nullptr;
    waitFor([&] { return (dialog = findProcessWindow(p.process.dwProcessId, "#32770", title)) != nullptr; }, 10000);
    return dialog;
}

// An edit control's text: GetWindowText does not ask a control of another
// process, WM_GETTEXT does.
std::string fieldText(HWND dialog, int id) {
    char text[4096] = "";
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        20000, &copied);
    return std::string(text, std::min<size_t>(copied, sizeof text - 1));
}

void setField(HWND dialog, int id, const char* text) {
    sendTo(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void setCheck(HWND dialog, int id, bool on) {
    sendTo(GetDlgItem(dialog, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool isChecked(HWND dialog, int id) {
    DWORD_PTR state = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_NORMAL, 20000, &state);
    return state == BST_CHECKED;
}

bool pressAndWaitClosed(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    return waitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000);
}

// The texts of the fields, joined by "/", as a dialog shows them when opened
// again; the dialog is cancelled.
std::string reopenedFields(const Program& p, int menuId, const char* title, std::initializer_list<int> ids,
                           int closeId = IDCANCEL) {
    HWND dialog = openDialog(p, menuId, title);
    if (!dialog) return "(not opened again)";
    std::string fields;
    for (int id : ids) {
        if (!fields.empty()) fields += '/';
        fields += fieldText(dialog, id);
    }
    pressAndWaitClosed(dialog, closeId);
    return fields;
}

void checkTimeDialog(const Program& p) {
    HWND dialog = openDialog(p, 61, "Game Time");
    if (!dialog) return check(false, "TIMESET opened by \"Set Time Control\"");
    setField(dialog, 100, "7");
    setField(dialog, 101, "3");
    bool closed = pressAndWaitClosed(dialog, IDOK);
    std::string after = reopenedFields(p, 61, "Game Time", {100, 101});
    check(closed && after == "7/3", "TIMESET: 7 minutes and 3 seconds per move entered and shown again", after);
}

// ---------------------------------------------------------------------------
// The engine in a pasted game, and the copy of a MultiPV analysis

bool setTimeControl(const Program& p, const char* minutes, const char* seconds) {
    HWND dialog = openDialog(p, 61, "Game Time");
    if (!dialog) return false;
    setField(dialog, 100, minutes);
    setField(dialog, 101, seconds);
    return pressAndWaitClosed(dialog, IDOK);
}

// Whether the move list holds Black's move in its first line, as a game that
// starts with Black to move shows it.
bool blacksFirstMoveListed(const std::vector<std::string>& lines) {
    if (lines.empty()) return false;
    size_t bar = lines[0].find('|');
    return bar != std::string::npos && lines[0].find_first_not_of(' ', bar + 1) != std::string::npos;
}

// Paste Position with the engine (Black) to move on a clock of one minute:
// the engine moves at once, as after a move on the board, instead of waiting
// for Move until it has lost on time. A screenshot shows its move.
void checkEngineMovesAfterPaste(const Program& p, const std::string& screenshot) {
    command(p, 42);
    startNewGame(p);
    bool timed = setTimeControl(p, "1", "0");
    command(p, 151);  // Max Depth 100: the engine's time comes from its clock
    command(p, 41);   // White is to move: the engine waits
    bool put = putOnClipboard("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    command(p, 40051);
    std::vector<std::string> lines;
    std::string status;
    bool moved = waitFor(
        [&] {
            lines = moveList(p);
            status = statusText(p);
            return blacksFirstMoveListed(lines) || status.find("loses on time") != std::string::npos;
        },
        30000);
    bool saved = saveScreenshot(takeScreenshot(p), screenshot);
    check(put && timed && moved && blacksFirstMoveListed(lines) && status.find("loses on time") == std::string::npos,
          "Paste Position with the engine to move on a 1-minute clock: the engine moves, no loss on time",
          "list \"" + joined(lines) + "\", status \"" + oneLine(status) + "\", screenshot " +
              (saved ? screenshot : "not saved"));
    command(p, 42);
    command(p, 152 + 1);  // Max Depth 2, as the checks before left it
}

// The clocks whose button shows the highlight of the side to move.
std::string litClocks(const Program& p) {
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    Screenshot shot = takeScreenshot(p);
    std::string lit;
    for (int id : {112, 113}) {
        RECT r = clientRectOf(p, GetDlgItem(p.panel, id));
        int n = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++) n += shot.at(x, y) == highlight;
        if (n > 0) lit += std::string(lit.empty() ? "" : " and ") + (id == 112 ? "White" : "Black");
    }
    return lit.empty() ? "none" : lit;
}

// Retract while the engine (Black) thinks on its move on a 3-minute clock:
// the board is back at the start with White to move, White's clock is lit and
// runs, Black's stands, and nobody loses on time; the next move is answered.
// A screenshot shows the lit clock after the retraction.
void checkRetractWhileEngineThinks(const Program& p, const std::string& screenshot) {
    command(p, 42);
    startNewGame(p);
    bool timed = setTimeControl(p, "3", "0");  // a search of seconds, long enough to be seen on a loaded machine
    command(p, 151);  // Max Depth 100: the engine searches until its time is up
    command(p, 41);
    bool sent = playMove(p, boardOf(p), "a2a3");
    std::string status;
    bool thinking = waitFor([&] { return (status = statusText(p)).rfind("Eval: ", 0) == 0; }, 10000);
    bool unanswered = moveList(p).size() == 1 && !blacksFirstMoveListed(moveList(p));
    pressButton(p.panel, 105);
    ClockRun run = watchClocks(p);
    std::string lit = litClocks(p);
    status = statusAfterTicks(p.panel);
    bool saved = saveScreenshot(takeScreenshot(p), screenshot);
    command(p, 40058);
    std::string fen = clipboardText();
    check(timed && sent && thinking && unanswered && fen.rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0) == 0 &&
              run.whiteRuns() && !run.blackRuns() && lit == "White" && status.find("loses on time") == std::string::npos,
          "Retract while the engine thinks on a 3-minute clock: back at the start, White's clock lit and running, "
          "Black's standing, no loss on time",
          std::string(thinking && unanswered ? "" : "the engine was not thinking; ") + "position " + fen + ", " +
              run.describe() + ", lit " + lit + ", status \"" + oneLine(status) + "\", screenshot " +
              (saved ? screenshot : "not saved"));

    playMove(p, boardOf(p), "a2a4");
    std::vector<std::string> lines;
    bool answered = waitFor(
        [&] {
            lines = moveList(p);
            status = statusText(p);
            return blacksFirstMoveListed(lines) || status.find("loses on time") != std::string::npos;
        },
        30000);
    check(answered && blacksFirstMoveListed(lines) && lines[0].find("a4") != std::string::npos &&
              status.find("loses on time") == std::string::npos,
          "after the Retract the user's new move is answered, nobody lost on time",
          "list \"" + joined(lines) + "\", status \"" + oneLine(status) + "\"");
    command(p, 42);
    command(p, 152 + 1);  // Max Depth 2, as the checks before left it
}

// The engine Black thinks on its reply to 1. e4 at 2 minutes + 1 s; `change`
// is done while it thinks. Returns whether it was seen thinking.
bool engineBlackThinksThen(const Program& p, const std::function<void()>& change) {
    command(p, 42);
    startNewGame(p);
    command(p, 41);
    playMove(p, boardOf(p), "e2e4");
    bool thinking = waitFor([&] { return statusText(p).rfind("Eval: ", 0) == 0; }, 10000);
    change();
    return thinking;
}

// Choosing another side for the engine while it thinks: its search is for a
// side it no longer plays and no move is made for that side. Engine Plays
// White then answers the user's move as White.
void checkEngineSideChangedWhileThinking(const Program& p) {
    bool timed = setTimeControl(p, "2", "1");
    command(p, 151);  // Max Depth 100: the search lasts until its time is up
    for (int side : {42, 40}) {
        bool thinking = engineBlackThinksThen(p, [&] { command(p, side); });
        Sleep(8000);
        std::vector<std::string> lines = moveList(p);
        std::string lit = litClocks(p);
        bool blackMoved = blacksFirstMoveListed(lines);
        bool answered = false;
        if (side == 40) {
            Board b = boardOf(p);
            b.flipped = true;  // AutoFlip, on by default, turns the board for the engine as White
            playMove(p, b, "e7e5");
            answered = waitFor([&] { return (lines = moveList(p)).size() == 2; }, 30000);
        }
        check(timed && thinking && !blackMoved && lit == "Black" && (side == 42 || answered),
              side == 42 ? "2 Player while the engine thinks as Black: no move for Black, Black's clock runs"
                         : "Engine Plays White while it thinks as Black: no move for Black, then it answers as White",
              "list \"" + joined(lines) + "\", lit " + lit + " before the user's move" +
                  (thinking ? "" : ", the engine was not thinking"));
    }
    command(p, 42);
}

// No minutes and 5 s a move, the engine White from a new game: its clock is
// lit while it thinks on its first move, and nobody has lost before it.
void checkIncrementOnlyClock(const Program& p) {
    command(p, 42);
    bool timed = setTimeControl(p, "0", "5");
    startNewGame(p);
    command(p, 40);
    Sleep(500);
    std::string lit = litClocks(p), status;
    std::vector<std::string> lines;
    bool moved = waitFor([&] { return !(lines = moveList(p)).empty(); }, 15000);
    status = statusText(p);
    command(p, 42);
    check(timed && lit == "White" && moved && status.find("loses on time") == std::string::npos,
          "0 minutes + 5 s: the engine's clock lit on its first move, no loss on time before it",
          "lit " + lit + ", list \"" + joined(lines) + "\", status \"" + oneLine(status) + "\"");
}

// 0 minutes + 3 s, once a game has run: under 2 Player a pasted position's
// clock runs 5 s, then Engine Plays White. The engine has its 3 s from then
// on: it moves, and White does not lose on time.
void checkSideHandedToTheEngineAfterTwoPlayer(const Program& p) {
    command(p, 42);
    bool timed = setTimeControl(p, "0", "3");
    command(p, 151);  // Max Depth 100: the engine's time comes from its clock
    bool put = putOnClipboard("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    command(p, 40051);
    command(p, 40);
    bool firstGame = waitFor([&] { return !moveList(p).empty(); }, 15000);
    command(p, 42);
    put = putOnClipboard("r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9") && put;
    command(p, 40051);
    Sleep(5000);
    std::string status = statusText(p);
    bool noLossUnderTwoPlayer = status.find("loses on time") == std::string::npos;
    command(p, 40);
    std::vector<std::string> lines;
    bool moved = waitFor(
        [&] {
            lines = moveList(p);
            status = statusText(p);
            return !lines.empty() || status.find("White loses on time") != std::string::npos;
        },
        15000);
    std::string elapsed = controlText(p.panel, 123);
    check(timed && put && firstGame && noLossUnderTwoPlayer && moved && !lines.empty() &&
              status.find("White loses on time") == std::string::npos,
          "0 minutes + 3 s: White handed to the engine after 5 s under 2 Player moves, no loss on time",
          std::string(firstGame ? "" : "the first game's engine did not move; ") + "list \"" + joined(lines) +
              "\", status \"" + oneLine(status) + "\", White's time used " + elapsed);
    command(p, 42);
    command(p, 152 + 1);  // Max Depth 2, as the checks before left it
}

// |> at the end of the game while the engine thinks leaves the board, and
// the engine still moves.
void checkGoToEndWhileThinking(const Program& p) {
    bool timed = setTimeControl(p, "2", "1");
    bool thinking = engineBlackThinksThen(p, [&] { pressButton(p.panel, 104); });
    std::vector<std::string> lines;
    std::string status;
    bool moved = waitFor([&] { return blacksFirstMoveListed(lines = moveList(p)); }, 30000);
    status = statusText(p);
    check(timed && thinking && moved && status.find("loses on time") == std::string::npos,
          "|> at the end while the engine thinks: the engine still moves",
          "list \"" + joined(lines) + "\", status \"" + oneLine(status) + "\"");
    command(p, 42);
    command(p, 152 + 1);  // Max Depth 2, as the checks before left it
}

// Analyze a pasted position with four lines ("+" three times): Copy puts every
// line that the strip shows on the clipboard, below the header and the FEN.
// A screenshot shows the four lines and their arrows.
void checkCopyOfSeveralLines(const Program& p, const std::string& screenshot) {
    command(p, 42);
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
    bool put = putOnClipboard(fen);
    command(p, 40051);
    pressButton(p.panel, 1016);  // Analyze, which opens the strip
    HWND strip = nullptr;
    waitFor([&] { return (strip = analysisWindow(p)) != nullptr; }, 5000);
    if (!strip) return check(false, "Analyze opens the analysis strip for the four-line copy");
    for (int i = 0; i < 3; i++) pressButton(strip, 1043);
    std::string shown;
    bool four = waitFor([&] { return (shown = editText(strip, 106)).find("\r\n4. [") != std::string::npos; }, 30000);
    bool saved = four && saveScreenshot(takeScreenshot(p), screenshot);
    pressButton(p.panel, 1016);  // back to Play: the analysis stops
    Sleep(250);                  // the timer shows what the search reported last
    shown = editText(strip, 106);
    pressButton(strip, 123);
    std::string copied = clipboardText();
    size_t body = copied.find("\n\n");
    std::string lines = body == std::string::npos ? "" : copied.substr(body + 2);
    bool everyLine = !shown.empty() && lines == shown;
    for (const char* number : {"1. [", "\r\n2. [", "\r\n3. [", "\r\n4. ["})
        everyLine = everyLine && lines.find(number) != std::string::npos;
    check(put && four && everyLine && copied.find("\nFEN: " + fen.substr(0, fen.find(" - "))) != std::string::npos,
          "the strip's Copy of a four-line analysis holds every line shown",
          "count \"" + controlText(strip, 1046) + "\", copied \"" + oneLine(copied.substr(0, 400)) + "\", shown \"" +
              oneLine(shown.substr(0, 200)) + "\", screenshot " + (saved ? screenshot : "not saved"));
    for (int i = 0; i < 3; i++) pressButton(strip, 1044);
    pressButton(strip, 1045);
    waitFor([&] { return !IsWindow(strip); }, 5000);
}

// The milliseconds that Copy Position takes to be answered, and whether the
// clipboard then holds the position whose FEN starts with `fen`.
struct TimedCopy {
    unsigned long long milliseconds = 0;
    bool copied = false;
};

// Taking the clipboard from the program waits on the program too.
TimedCopy timedCopyPosition(const Program& p, const std::string& fen) {
    unsigned long long start = GetTickCount64();
    putOnClipboard("not copied");
    bool answered = command(p, 40058);
    TimedCopy timed;
    timed.copied = answered && clipboardText().rfind(fen, 0) == 0;
    timed.milliseconds = GetTickCount64() - start;
    return timed;
}

// Analyze on king and bishop against king: the search runs through every
// depth within a few hundred nodes, a burst of reports for the timer. The
// window answers Copy Position within 2 s throughout, and the strip shows the
// search's last lines. A screenshot shows the strip after the burst.
void checkAnalysisBurstAnswers(const Program& p, const std::string& screenshot) {
    command(p, 42);
    const std::string fen = "7k/8/8/8/8/8/8/KB6 w - -";
    putOnClipboard(fen + " 0 1");
    PostMessageA(p.main, WM_COMMAND, 40051, 0);
    std::string box;
    waitFor([&] { return !(box = answerMessageBox(p, " Game Over ")).empty(); }, 10000);
    // The box is gone before the analysis starts.
    waitFor([&] { return findProcessWindow(p.process.dwProcessId, "#32770", " Game Over ") == nullptr; }, 5000);
    // Wine takes a while to take the box down; the window has answered since.
    sendTo(p.main, WM_NULL, 0, 0);
    PostMessageA(p.panel, WM_COMMAND, MAKEWPARAM(1016, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(p.panel, 1016)));
    unsigned long long slowest = 0, start = GetTickCount64();
    int copies = 0, wrong = 0;
    while (GetTickCount64() - start < 8000) {
        TimedCopy timed = timedCopyPosition(p, fen);
        copies++;
        wrong += timed.copied ? 0 : 1;
        slowest = std::max(slowest, timed.milliseconds);
        Sleep(100);
    }
    HWND strip = analysisWindow(p);
    std::string shown = strip ? editText(strip, 106) : "";
    bool saved = strip && saveScreenshot(takeScreenshot(p), screenshot);
    // Newest first: the search's deepest line on top.
    check(!box.empty() && slowest < 2000 && wrong == 0 && shown.rfind("[100]", 0) == 0,
          "Analyze on king and bishop against king: the window answers Copy Position within 2 s throughout",
          std::to_string(copies) + " copies, slowest " + std::to_string(slowest) + " ms, " + std::to_string(wrong) +
              " not copied, box \"" + oneLine(box) + "\", strip " + lineCount(shown) + ": " +
              oneLine(shown.substr(0, 120)) + ", screenshot " + (saved ? screenshot : "not saved"));
    pressButton(p.panel, 1016);  // back to Play: the analysis stops
    if (strip) pressButton(strip, 1045);
    waitFor([&] { return !IsWindow(strip); }, 5000);
}

void checkSearchDialog(const Program& p) {
    HWND dialog = openDialog(p, 312, "Search Settings");
    if (!dialog) return check(false, "SEARCHSET opened by \"User Defined Level\"");
    setField(dialog, 100, "0");
    setField(dialog, 101, "5");
    setCheck(dialog, 110, true);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    std::string box;
    waitFor([&] { return !(box = answerMessageBox(p, "Out of Range")).empty(); }, 10000);
    bool closed = waitFor([&] { return !IsWindow(dialog); }, 10000);
    HWND again = openDialog(p, 312, "Search Settings");
    bool wait = again && isChecked(again, 110);
    std::string after = again ? fieldText(again, 100) + "/" + fieldText(again, 101) : "";
    if (again) pressAndWaitClosed(again, IDCANCEL);
    check(closed && box == "Max ply set to 1" && after == "1/5" && wait,
          "SEARCHSET: ply 0 is corrected to 1 with its message box, 5 seconds and the wait box kept",
          "box \"" + box + "\", fields " + after);
}

void checkPreferenceDialogs(const Program& p) {
    command(p, 42);
    HWND dialog = openDialog(p, 40066, "GUI Game Preferences");
    if (!dialog) return check(false, "GUIGAME opened by \"Default Settings\"");
    setField(dialog, 100, "Tester");
    setField(dialog, 1053, "100");
    bool closed = pressAndWaitClosed(dialog, IDOK);
    std::string names = controlText(p.panel, 114) + "/" + controlText(p.panel, 115);
    std::string contempt = reopenedFields(p, 40066, "GUI Game Preferences", {1053});
    check(closed && names == "Tester/Tester" && contempt == "64",
          "GUIGAME: the player's name reaches the side panel, contempt 100 is kept as 64",
          "names " + names + ", contempt " + contempt);

    dialog = openDialog(p, 40065, "Winboard Game Preferences");
    if (!dialog) return check(false, "WINBOARD opened by \"Winboard Settings\"");
    setField(dialog, 1047, "2");
    setCheck(dialog, 1040, true);
    closed = pressAndWaitClosed(dialog, IDOK);
    HWND again = openDialog(p, 40065, "Winboard Game Preferences");
    std::string hash = again ? fieldText(again, 1047) : "";
    bool logged = again && isChecked(again, 1040);
    if (again) pressAndWaitClosed(again, IDCANCEL);
    check(closed && hash == "4" && logged, "WINBOARD: hash 2 MB is kept as 4, the log box as checked", "hash " + hash);
}

void checkBookEditor(const Program& p) {
    command(p, 42);
    command(p, 21);
    sendTo(p.main, WM_KEYDOWN, '3', 0);  // the start position into the book
    HWND dialog = openDialog(p, 40054, "Opening Book Editor");
    if (!dialog) return check(false, "BOOK opened by \"Book Edit\"");
    std::string before = controlText(dialog, 180);
    setField(dialog, 1013, "45");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1011)));
    HWND box = nullptr;
    waitFor([&] { return (box = findProcessWindow(p.process.dwProcessId, "#32770", "Clear Book?")) != nullptr; }, 10000);
    if (box) PostMessageA(box, WM_COMMAND, IDYES, 0);
    std::string cleared;
    waitFor([&] { return (cleared = controlText(dialog, 180)) == "# of Positions in Book: 0"; }, 10000);
    bool closed = pressAndWaitClosed(dialog, 1015);
    std::string after = reopenedFields(p, 40054, "Opening Book Editor", {1013, 180}, 1015);
    check(box && closed && before == "# of Positions in Book: 1 " && cleared == "# of Positions in Book: 0" &&
              after == "30/# of Positions in Book: 0 ",
          "BOOK: one position, cleared after \"Clear Book?\" with Yes; 45 moves kept as 30",
          "\"" + before + "\", \"" + cleared + "\", then " + after);
}

// The BOARDSET panel: the child of the main window with the Done button.
HWND setupPanel(const Program& p) {
    for (HWND child = FindWindowExA(p.main, nullptr, "#32770", nullptr); child;
         child = FindWindowExA(p.main, child, "#32770", nullptr))
        if (GetDlgItem(child, 1031)) return child;
    return nullptr;
}

HWND openSetupPanel(const Program& p) {
    sendTo(p.main, WM_KEYDOWN, 'S', 0);
    HWND panel = nullptr;
    waitFor([&] { return (panel = setupPanel(p)) != nullptr; }, 10000);
    return panel;
}

void placePiece(const Program& p, const Board& b, HWND panel, int paletteId, const char* square) {
    for (int id = 130; id <= 141; id++) setCheck(panel, id, id == paletteId);
    click(p, b, square);
}

// The palette as the screen shows it: the check moves from the white pawn's
// button to the black pawn's, pixel for pixel, when the panel says it does.
// Only the round boxes at the buttons' left are compared: the focus frame
// drawn around one caption is not the palette's state.
std::string paletteShownProblems(const Program& p, HWND panel, const Screenshot& before, const Screenshot& after) {
    RECT white = clientRectOf(p, GetDlgItem(panel, 135)), black = clientRectOf(p, GetDlgItem(panel, 141));
    int height = std::min(white.bottom - white.top, black.bottom - black.top);
    int width = std::min({12, static_cast<int>(white.right - white.left), static_cast<int>(black.right - black.left)});
    if (width <= 0 || height <= 0) return " no Pawn buttons";
    std::vector<COLORREF> whiteBefore = pixelsOf(before, white, width, height),
                          blackBefore = pixelsOf(before, black, width, height),
                          whiteAfter = pixelsOf(after, white, width, height),
                          blackAfter = pixelsOf(after, black, width, height);
    auto differing = [](const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
        return std::to_string(n);
    };
    std::string problems;
    if (whiteBefore == blackBefore) problems += " the two Pawn buttons look alike;";
    if (whiteBefore != blackAfter || blackBefore != whiteAfter)
        problems.append(" the check did not move on the screen (").append(differing(whiteBefore, blackAfter))
            .append(" and ").append(differing(blackBefore, whiteAfter)).append(" pixels differ of ")
            .append(std::to_string(whiteBefore.size())).append(");");
    return problems;
}

void checkBoardSetup(const Program& p, const std::string& screenshot) {
    command(p, 42);
    startNewGame(p);
    HWND panel = openSetupPanel(p);
    if (!panel) return check(false, "BOARDSET opened by the S key");
    // The analysis strip, open since the start, and the side panel were there first.
    std::string unseen = unseenControls(p, panel, {130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 150,
                                                   151, 1036, 1037, 1039, 1031, 1038, 122});
    check(unseen.empty(), "BOARDSET opens above the side panel and the analysis strip: palette and buttons in sight",
          unseen);
    checkStatusStays(panel, "Board Setup Mode", "the S key");
    Screenshot before = takeScreenshot(p);
    sendTo(p.main, WM_KEYDOWN, 'D', 0);
    bool blackPawn = isChecked(panel, 141);
    Screenshot after = takeScreenshot(p);
    bool saved = saveScreenshot(after, screenshot);
    std::string problems = paletteShownProblems(p, panel, before, after);
    check(saved && blackPawn && problems.empty(),
          "the screenshot shows the palette: D moves its check from the white pawn to the black pawn",
          screenshot + problems);
    Board b = boardOf(p);
    pressButton(panel, 1036);
    placePiece(p, b, panel, 130, "e1");
    placePiece(p, b, panel, 132, "a1");
    placePiece(p, b, panel, 136, "e8");
    pressButton(panel, 1031);
    bool closed = waitFor([&] { return !IsWindow(panel); }, 10000);
    std::string material = controlText(p.panel, 128), status = statusText(p);
    if (status == "Position Pasted.") checkStatusStays(p.panel, "Position Pasted.", "Done in set-up");
    check(closed && material == "1R" && status == "Position Pasted.",
          "BOARDSET: a position set up by clicks is accepted, and the status line says so",
          "White's material \"" + material + "\", status \"" + oneLine(status) + "\"");

    panel = openSetupPanel(p);
    if (!panel) return check(false, "BOARDSET opened again by the S key");
    pressButton(panel, 1036);
    placePiece(p, b, panel, 130, "e1");
    pressButton(panel, 1031);
    std::string shown;
    bool refused = waitFor([&] { return (shown = controlText(panel, 122)).find("Not a valid Position") != std::string::npos; },
                           10000);
    if (refused) checkStatusStays(panel, shown, "Done on a position without a black king");
    bool open = IsWindow(panel) && IsWindowVisible(panel);
    pressButton(panel, 1038);
    closed = waitFor([&] { return !IsWindow(panel); }, 10000);
    material = controlText(p.panel, 128);
    check(shown.find("Not a valid Position") != std::string::npos && open && closed && material == "1R",
          "BOARDSET refuses a position without a black king with its message; Cancel keeps the game",
          "\"" + oneLine(shown) + "\", White's material \"" + material + "\"");

    // The keyboard in the panel: Tab moves the focus among its controls, the
    // palette keys work on them too, and Escape cancels.
    panel = openSetupPanel(p);
    if (!panel) return check(false, "BOARDSET opened a third time by the S key");
    HWND done = GetDlgItem(panel, 1031);
    HWND second = checkTabMovesFocus(p, panel, done, "the set-up panel");
    HWND focus = second && IsChild(panel, second) ? second : done;
    typeKey(focus, 'D');
    bool black = waitFor([&] { return isChecked(panel, 141); }, 5000);
    typeKey(focus, 'A');
    bool white = waitFor([&] { return isChecked(panel, 135); }, 5000);
    check(black && white, "D and A typed on a control of the set-up panel move through the palette",
          "on control " + std::to_string(GetDlgCtrlID(focus)));
    command(p, 40075);
    command(p, 40075);
    HWND strip = nullptr;
    waitFor([&] { return (strip = analysisWindow(p)) != nullptr; }, 5000);
    unseen = unseenControls(p, strip, {106, 1043, 1044, 123, 1045});
    check(strip && unseen.empty(), "the analysis strip shown again while the set-up panel is open is in sight",
          strip ? unseen : "no strip");
    typeKey(done, VK_ESCAPE);
    closed = waitFor([&] { return !IsWindow(panel); }, 5000);
    material = controlText(p.panel, 128);
    check(closed && material == "1R", "Escape closes the set-up panel and keeps the game",
          "White's material \"" + material + "\"");
    // The checks after this one need set-up mode ended.
    if (!closed) pressButton(panel, 1038);
}

// A key pressed on the keyboard, not posted to a window of the driver's
// choosing: it reaches whichever window of the program has the focus, or none.
bool pressOnKeyboard(WORD key) {
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = key;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

// Escape typed in the set-up panel closes it with the focus inside; the
// next S typed on the keyboard must open set-up again without a click.
void checkKeysAfterSetupEscape(const Program& p) {
    // The keyboard serves the foreground window, as the one a person types at;
    // made so before the panel opens, so that no activation moves the focus.
    if (GetForegroundWindow() != p.main) SetForegroundWindow(p.main);
    HWND panel = openSetupPanel(p);
    if (!panel) return check(false, "BOARDSET opened by the S key before Escape on the keyboard");
    typeKey(GetDlgItem(panel, 1031), VK_TAB);
    bool inside = waitFor([&] { return IsChild(panel, programFocus(p)); }, 5000);
    pressOnKeyboard(VK_ESCAPE);
    bool closed = waitFor([&] { return !IsWindow(panel); }, 5000);
    HWND focus = programFocus(p);
    pressOnKeyboard('S');
    HWND again = nullptr;
    bool reopened = waitFor([&] { return (again = setupPanel(p)) != nullptr; }, 5000);
    check(inside && closed && reopened, "S typed on the keyboard after Escape closed the set-up panel opens it again",
          std::string(inside ? "" : "the focus never reached the panel; ") + (closed ? "" : "Escape did not close it; ") +
              "after Escape the focus is on " +
                  (focus == p.main ? std::string("the main window") : focus ? className(focus) : "no window"));
    if (again) pressAndWaitClosed(again, 1038);
}

// ---------------------------------------------------------------------------
// The book editor holds the game until Done, whatever dialog it opens

// A click of the left button at a point of the screen, made by the mouse:
// a disabled window refuses it.
bool clickOnScreen(POINT at) {
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = at.x * 65535 / std::max(width - 1, 1);
        input.mi.dy = at.y * 65535 / std::max(height - 1, 1);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

// Ctrl+V on the keyboard: the key that pastes a game into the main window.
bool pasteOnKeyboard() {
    INPUT inputs[4] = {};
    for (INPUT& input : inputs) input.type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[3].ki.wVk = VK_CONTROL;
    inputs[1].ki.wVk = inputs[2].ki.wVk = 'V';
    inputs[2].ki.dwFlags = inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(4, inputs, sizeof(INPUT)) == 4;
}

// What a person sees of the game and the program: the listed moves, the
// status line after the timer ticked, the open tuners, and which of the
// program's windows takes the mouse and the keyboard.
struct EditorScene {
    std::vector<std::string> moves;
    std::string status;
    int tuners = 0;
    bool mainEnabled = false;
    std::string inFront;  // the title of the foreground window
    std::string focus;    // the class of the program's focus
    std::string describe() const {
        return "list \"" + joined(moves) + "\", status \"" + oneLine(status) + "\", " + std::to_string(tuners) +
               " tuners, main window " + (mainEnabled ? "enabled" : "disabled") + ", \"" + inFront +
               "\" in front, the focus on " + (focus.empty() ? "no window" : focus);
    }
};

EditorScene editorScene(const Program& p, HWND editor) {
    EditorScene scene;
    scene.status = statusAfterTicks(p.panel);
    scene.moves = moveList(p);
    scene.tuners = countTuners(p);
    scene.mainEnabled = IsWindowEnabled(p.main) != FALSE;
    scene.inFront = windowText(GetForegroundWindow());
    HWND focus = programFocus(p);
    scene.focus = focus == p.main ? "the main window" : focus ? className(focus) + " " + windowText(focus) : "";
    (void)editor;
    return scene;
}

// The editor's Save As pressed on the keyboard (Tab from Save, Space); the
// file dialog that opens is left with Escape, or given a name in the
// program's directory and its button pressed.
bool saveAsFromEditor(const Program& p, HWND editor, const std::string& savedName) {
    SetForegroundWindow(editor);
    PostMessageA(editor, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(editor, 1018)), TRUE);
    Sleep(200);
    pressOnKeyboard(VK_TAB);
    pressOnKeyboard(VK_SPACE);
    HWND dialog = nullptr;
    waitFor([&] { return (dialog = findProcessWindow(p.process.dwProcessId, "#32770", "Save As")) != nullptr; }, 10000);
    if (!dialog) return false;
    Sleep(300);
    if (savedName.empty()) {
        SetForegroundWindow(dialog);
        pressOnKeyboard(VK_ESCAPE);
    } else {
        std::wstring path = widened(p.directory + "\\" + savedName);
        for (int id : {1148, 1152}) SetDlgItemTextW(dialog, id, path.c_str());
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    }
    return waitFor([&] { return !IsWindow(dialog); }, 10000);
}

struct EditorCase {
    const char* fileDialogEnd;
    std::string savedName;  // empty: the file dialog is left with Escape
    bool engineToMove;      // the engine, Black, has 1. e4 to answer
};

// Book Edit with the engine Black, to move or not; a file dialog of the
// editor comes and goes; then a person turns to the main window: a click on
// the board, Ctrl+V with a game on the clipboard, N for the tuner. Until
// Done nothing of the game changes, no engine searches, and the editor stays
// in front of a disabled main window; after Done the engine to move thinks.
void checkBookEditorHoldsTheGame(const Program& p, const EditorCase& c, const std::string& screenshot) {
    std::string what = std::string("Book Edit") + (c.engineToMove ? " with the engine to move" : "") +
                       ", Save As and " + c.fileDialogEnd;
    command(p, 42);
    startNewGame(p);
    command(p, 151);  // Max Depth 100: the engine's search lasts until its time is up
    command(p, 41);
    if (c.engineToMove) playMove(p, boardOf(p), "e2e4");
    std::vector<std::string> played = moveList(p);
    HWND editor = openDialog(p, 40054, "Opening Book Editor");
    if (!editor) return check(false, what + ": the editor opens");
    bool fileDialogClosed = saveAsFromEditor(p, editor, c.savedName);
    Sleep(300);
    EditorScene before = editorScene(p, editor);
    bool put = putOnClipboard("1. d4 *");
    POINT at = squareCentre(boardOf(p), "d2");
    ClientToScreen(p.main, &at);
    clickOnScreen(at);
    Sleep(200);
    pasteOnKeyboard();
    pressOnKeyboard('N');
    Sleep(1500);
    EditorScene after = editorScene(p, editor);
    if (!screenshot.empty()) saveScreenshot(takeScreenshot(p), screenshot);
    bool searched = before.status.rfind("Eval: ", 0) == 0 || after.status.rfind("Eval: ", 0) == 0;
    bool held = IsWindow(editor) && !after.mainEnabled && after.inFront == "Opening Book Editor" && after.tuners == 0 &&
                !searched && after.moves == played && after.status == before.status;
    bool saved = c.savedName.empty() ||
                 GetFileAttributesA((p.directory + "\\" + c.savedName).c_str()) != INVALID_FILE_ATTRIBUTES;
    check(fileDialogClosed && put && held && saved,
          what + ": the editor stays in front of a disabled main window; a click, Ctrl+V and N change nothing and "
                 "the engine does not search",
          std::string(fileDialogClosed ? "" : "the file dialog did not close; ") + (saved ? "" : "nothing saved; ") +
              "list \"" + joined(played) + "\" at the start; before the keys " + before.describe() +
              "; after them " + after.describe());
    for (HWND tuner; (tuner = findTuner(p)) != nullptr && pressAndWaitClosed(tuner, IDCANCEL);) {}
    bool closed = IsWindow(editor) && pressAndWaitClosed(editor, 1015);
    std::string status;
    bool thinks = !c.engineToMove || waitFor([&] { return (status = statusText(p)).rfind("Eval: ", 0) == 0; }, 10000);
    bool enabled = waitFor([&] { return IsWindowEnabled(p.main) != FALSE; }, 5000);
    check(closed && thinks && enabled,
          what + " and Done: the main window takes input again" + (c.engineToMove ? ", the engine thinks" : ""),
          std::string(closed ? "" : "the editor did not close; ") + "status \"" + oneLine(status) +
              "\", main window " + (enabled ? "enabled" : "disabled"));
    command(p, 42);
}

// The node count of the search figures in the status, "" when none show.
std::string statusNodes(const std::string& status) {
    if (status.rfind("Eval: ", 0) != 0) return "";
    size_t nodes = status.find("Nodes:");
    return nodes == std::string::npos ? "" : oneLine(status.substr(nodes, status.find("qs", nodes) - nodes));
}

// Analyze, Book Edit and Done: the analysis goes on. The status shows the
// figures of a search that runs again, its node count moving on, and the
// strip takes new lines. A screenshot shows the window then.
void checkAnalysisGoesOnAfterBookEdit(const Program& p, const std::string& screenshot) {
    command(p, 42);
    startNewGame(p);
    bool stripWasOpen = analysisWindow(p) != nullptr;
    pressButton(p.panel, 1016);
    std::string status;
    bool analysing = waitFor([&] { return !statusNodes(status = statusText(p)).empty(); }, 10000);
    HWND editor = openDialog(p, 40054, "Opening Book Editor");
    Sleep(1000);
    bool done = editor && pressAndWaitClosed(editor, 1015);
    HWND strip = analysisWindow(p);
    std::string stripAtDone = strip ? editText(strip, 106) : "", first, later;
    bool figures = waitFor([&] { return !(first = statusNodes(statusText(p))).empty(); }, 10000);
    bool movesOn = figures && waitFor([&] {
        later = statusNodes(statusText(p));
        return !later.empty() && later != first;
    }, 10000);
    std::string stripLater = strip ? editText(strip, 106) : "";
    saveScreenshot(takeScreenshot(p), screenshot);
    check(analysing && done && movesOn && strip && stripLater != stripAtDone,
          "Analyze, Book Edit and Done: the engine analyses again, its node count moves on and the strip takes "
          "new lines",
          std::string(analysing ? "" : "no analysis before Book Edit; ") + (done ? "" : "the editor did not close; ") +
              "nodes after Done \"" + first + "\" then \"" + later + "\", strip " +
              (strip ? (stripLater != stripAtDone ? "changed" : "unchanged") : "closed"));
    pressButton(p.panel, 1016);  // back to Play
    if (!stripWasOpen && (strip = analysisWindow(p)) != nullptr) {
        pressButton(strip, 1045);
        waitFor([&] { return !IsWindow(strip) || !IsWindowVisible(strip); }, 5000);
    }
    command(p, 42);
}

// The first case's screenshot shows the editor over the main window after
// the keys.
void checkBookEditorHoldsTheGame(const Program& p, const std::string& screenshot) {
    const EditorCase cases[] = {
        {"Escape in the file dialog", "", false},
        {"a name in the program's directory", "EditorSaved.obk", false},
        {"Escape in the file dialog", "", true},
    };
    for (const EditorCase& c : cases) checkBookEditorHoldsTheGame(p, c, &c == cases ? screenshot : std::string());
}

// The book file chosen in Default Settings: once the file dialog is left, the
// preferences dialog, still open, keeps the main window disabled.
void checkPreferencesHoldTheMainWindow(const Program& p) {
    HWND dialog = openDialog(p, 40066, "GUI Game Preferences");
    if (!dialog) return check(false, "GUIGAME opened by \"Default Settings\" before its book button");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1043, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1043)));
    HWND files = nullptr;
    waitFor([&] { return (files = findProcessWindow(p.process.dwProcessId, "#32770", "Open")) != nullptr; }, 10000);
    if (files) PostMessageA(files, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    bool filesClosed = files && waitFor([&] { return !IsWindow(files); }, 10000);
    Sleep(300);
    bool mainEnabled = IsWindowEnabled(p.main) != FALSE;
    std::string inFront = windowText(GetForegroundWindow());
    bool closed = IsWindow(dialog) && pressAndWaitClosed(dialog, IDCANCEL);
    bool enabledAfter = waitFor([&] { return IsWindowEnabled(p.main) != FALSE; }, 5000);
    check(filesClosed && !mainEnabled && inFront == "GUI Game Preferences" && closed && enabledAfter,
          "GUIGAME: after its book file dialog is cancelled the main window stays disabled until Cancel",
          std::string(filesClosed ? "" : "no file dialog came and went; ") + "main window " +
              (mainEnabled ? "enabled" : "disabled") + " with \"" + inFront + "\" in front, then " +
              (enabledAfter ? "enabled" : "disabled") + " after Cancel");
}

// ---------------------------------------------------------------------------
// Exit while the tuner imports games

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

// The names in a folder besides "." and "..".
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// An hour older than now, so that the games beside it count as newer.
void makeAnHourOld(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
    time.QuadPart -= 36000000000ULL;  // one hour in 100 ns steps
    FILETIME old{time.LowPart, time.HighPart};
    SetFileTime(file, nullptr, nullptr, &old);
    CloseHandle(file);
}

// How the user leaves the program: the message that File, Exit or the close
// box sends to the main window.
struct WayOut {
    const char* name;
    UINT message;
    WPARAM wParam;
};

// Import Base PGN scoring games for far longer than the check waits, then
// the way out: the program must end within seconds, leaving the earlier set
// whole and no unfinished one beside it. Runs the program again in its
// folder, after the first run has ended.
void checkExitDuringImport(const std::string& exe, const std::string& samplePgn, const WayOut& way) {
    std::string folder = exe.substr(0, exe.find_last_of("\\/"));
    std::string games, sample;
    if (FILE* in = std::fopen(samplePgn.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) sample.append(buffer, n);
        std::fclose(in);
    }
    for (int copy = 0; copy < 16; copy++) games += sample + "\n";
    const std::string earlier = "8/8/8/8/8/8/8/K6k w - - 0 1 \"0.500\";\n";
    const std::string epdFolder = folder + "\\Training\\epd", output = epdFolder + "\\velkin-allEndgames.epd";
    CreateDirectoryA((folder + "\\Training").c_str(), nullptr);
    CreateDirectoryA((folder + "\\Training\\pgn").c_str(), nullptr);
    CreateDirectoryA(epdFolder.c_str(), nullptr);
    bool prepared = !sample.empty() && writeWholeFile(output, earlier) &&
                    writeWholeFile(folder + "\\Training\\pgn\\AllEndgames.pgn", games);
    makeAnHourOld(output);
    std::vector<std::string> before = folderNames(epdFolder);
    Program p;
    if (!prepared || !startProgram(p, exe)) return check(false, "Exit during Import Base PGN", "not prepared");
    HWND tuner = openTuner(p);
    bool scoring = tuner && pressTunerButton(tuner, 1076) && logShows(tuner, "Score positions");
    DWORD exitAt = GetTickCount();
    PostMessageA(p.main, way.message, way.wParam, 0);
    bool gone = WaitForSingleObject(p.process.hProcess, 10000) == WAIT_OBJECT_0;
    DWORD took = GetTickCount() - exitAt;
    if (!gone) TerminateProcess(p.process.hProcess, 1);
    WaitForSingleObject(p.process.hProcess, 10000);
    CloseHandle(p.process.hProcess);
    CloseHandle(p.process.hThread);
    std::string shown = readFile(output);
    std::vector<std::string> names = folderNames(epdFolder);
    check(scoring && gone && shown == earlier && names == before,
          std::string(way.name) +
              " while Import Base PGN scores ends the program within seconds and keeps the earlier set whole",
          std::string(scoring ? "" : "the scoring never showed; ") + "ended " +
              (gone ? "after " + std::to_string(took) + " ms" : "not within 10 s") + ", " +
              std::to_string(names.size()) + " files in Training\\epd (" + std::to_string(before.size()) +
              " before), the set " +
              (shown == earlier ? "as it was" : "changed"));
}

// Filter Sharp epd shows its lines in the log as it writes them, each on its
// own line, without another command to bring them out; without its games it
// says so and keeps the earlier sharp file whole, and with them it saves the
// openings of the round the engine lost.
void checkSharpFilterShowsItsLines(const Program& p) {
    const std::string games = "Training/pgn/GeneralAuto_combined.pgn", sharp = "openingBook/sharpGeneral.epd";
    const std::string gamesPath = p.directory + "\\Training\\pgn\\GeneralAuto_combined.pgn";
    const std::string sharpPath = p.directory + "\\openingBook\\sharpGeneral.epd";
    const std::string earlier = "8/8/8/8/8/8/8/K6k w - - 0 1;\n8/8/8/8/8/8/8/K5k1 w - - 0 1;\n";
    CreateDirectoryA((p.directory + "\\Training").c_str(), nullptr);
    CreateDirectoryA((p.directory + "\\Training\\pgn").c_str(), nullptr);
    CreateDirectoryA((p.directory + "\\openingBook").c_str(), nullptr);
    DeleteFileA(gamesPath.c_str());
    bool prepared = writeWholeFile(sharpPath, earlier);
    HWND tuner = openTuner(p);
    if (!prepared || !tuner) return check(false, "Filter Sharp epd shows its lines", "not prepared");

    const std::string header = "Filter Sharp epd from " + games + "\r\n";
    const std::string missing = header + "Missing games file " + games + "; " + sharp +
                                " is not written and its earlier file is kept\r\n";
    bool shown = pressTunerButton(tuner, 1057) && waitFor([&] { return tunerLog(tuner) == missing; }, 20000);
    check(shown, "Filter Sharp epd without its games names them in the log, each line on its own",
          "\"" + oneLine(tunerLog(tuner)) + "\"");
    check(readFile(sharpPath) == earlier, "Filter Sharp epd without its games keeps the earlier sharp file whole",
          std::to_string(readFile(sharpPath).size()) + " bytes");

    const std::string lostRound =
        "[White \"VelkinDev\"]\n[Black \"Other\"]\n[Round \"1\"]\n[Result \"0-1\"]\n"
        "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n0-1\n\n"
        "[White \"Other\"]\n[Black \"VelkinDev\"]\n[Round \"1\"]\n[Result \"1/2-1/2\"]\n"
        "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1/2-1/2\n\n";
    const std::string saved = header + "Saved 1 to sharpGeneral.epd\r\n";
    shown = writeWholeFile(gamesPath, lostRound) && pressTunerButton(tuner, 1057) &&
            waitFor([&] { return tunerLog(tuner) == saved; }, 20000);
    check(shown && readFile(sharpPath) == "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;\n",
          "Filter Sharp epd shows its Saved line as it ends and writes the lost round's start",
          "\"" + oneLine(tunerLog(tuner)) + "\", " + oneLine(readFile(sharpPath)));
    DeleteFileA(gamesPath.c_str());
    PostMessageA(tuner, WM_CLOSE, 0, 0);
    waitFor([&] { return !IsWindow(tuner); }, 10000);
}

// Run Match with an opponent and Rounds 2 whose match tool fails: the log
// shows the results table, then what failed and the last lines of the tool's
// error output; with the batch file's place taken by a folder, why nothing
// ran. The failing tool is failing-match-tool.exe from beside the driver,
// put beside the program as cutechess-cli.exe.
void checkFailedMatchIsReported(const Program& p, const std::string& screenshot) {
    char driver[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, driver, MAX_PATH);
    std::string failingTool = driver;
    failingTool = failingTool.substr(0, failingTool.find_last_of("\\/") + 1) + "failing-match-tool.exe";
    const std::string tool = p.directory + "\\cutechess-cli.exe", training = p.directory + "\\Training";
    const std::string batch = training + "\\autoCommand.bat";
    CreateDirectoryA(training.c_str(), nullptr);
    CreateDirectoryA((training + "\\pgn").c_str(), nullptr);
    bool prepared = CopyFileA(failingTool.c_str(), tool.c_str(), FALSE) != 0;
    HWND tuner = openTuner(p);
    if (!prepared || !tuner) {
        DeleteFileA(tool.c_str());
        return check(false, "Run Match with a failing match tool reports the failure", "not prepared");
    }
    sendTo(GetDlgItem(tuner, 1069), CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Berserk8"));
    setField(tuner, 1052, "2");
    const std::string table = "No match results: there is no match file Training/pgn/autoMatch0.pgn.\r\n";
    const std::string failed = table +
                               "The match against \"Berserk8\" failed: the match tool ended with status 1.\r\n"
                               "    Warning: Unknown engine configuration: \"Berserk8\"\r\n    Finished match\r\n";
    bool shown = pressTunerButton(tuner, 1065) && waitFor([&] { return tunerLog(tuner) == failed; }, 20000);
    std::string command = readFile(batch);
    bool asked = command.find("conf=\"Berserk8\"") != std::string::npos && command.find(" -rounds 2 ") != std::string::npos;
    check(shown && asked,
          "Run Match against Berserk8, Rounds 2, with a failing match tool: the results table, then the failure and "
          "the tool's error lines in the log",
          "log \"" + oneLine(tunerLog(tuner)) + "\", command \"" + oneLine(command) + "\"");
    saveScreenshot(takeScreenshotOf(tuner), screenshot);
    DeleteFileA(tool.c_str());

    DeleteFileA(batch.c_str());
    bool folder = CreateDirectoryA(batch.c_str(), nullptr) != 0;
    std::string where;
    for (char c : batch) where += c == '\\' ? '/' : c;
    shown = folder && pressTunerButton(tuner, 1065) && waitFor([&] {
                std::string log = tunerLog(tuner);
                return log.rfind(table, 0) == 0 && log.find("The match against \"Berserk8\" failed: the batch file \"") !=
                                                       std::string::npos &&
                       log.size() > 20 && log.compare(log.size() - 20, 20, "cannot be written.\r\n") == 0;
            }, 20000);
    check(shown, "Run Match with Training\\autoCommand.bat a folder: the results table, then why the match failed",
          "log \"" + oneLine(tunerLog(tuner)) + "\"");
    RemoveDirectoryA(batch.c_str());
    PostMessageA(tuner, WM_CLOSE, 0, 0);
    waitFor([&] { return !IsWindow(tuner); }, 10000);
}

// ---------------------------------------------------------------------------
// The tuner with outside tools that end well but leave nothing usable, or fail
// in training: stand-ins beside the program and in its nets' training folder

std::string besideTheDriver(const std::string& name) {
    char driver[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, driver, MAX_PATH);
    std::string path = driver;
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

bool isThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The match tool put beside the program as cutechess-cli.exe and the trainer
// in the nets' training folder as python.exe, where the trainer's command
// runs; an empty name puts none.
bool putStandIns(const Program& p, const std::string& matchTool, const std::string& trainer) {
    const std::string training = p.directory + "\\Training";
    for (const char* folder : {"", "\\pgn", "\\epd", "\\NN"}) CreateDirectoryA((training + folder).c_str(), nullptr);
    bool put = true;
    if (!matchTool.empty())
        put &= CopyFileA(besideTheDriver(matchTool).c_str(), (p.directory + "\\cutechess-cli.exe").c_str(), FALSE) != 0;
    if (!trainer.empty())
        put &= CopyFileA(besideTheDriver(trainer).c_str(), (training + "\\NN\\python.exe").c_str(), FALSE) != 0;
    return put;
}

// The stand-ins and what the runs left, so that later checks meet none of it.
void removeStandInsAndTheirFiles(const Program& p) {
    const std::string training = p.directory + "\\Training";
    DeleteFileA((p.directory + "\\cutechess-cli.exe").c_str());
    DeleteFileA((training + "\\NN\\python.exe").c_str());
    for (int i = 0; i < 4; i++) {
        std::string name = "autoMatch" + std::to_string(i);
        for (const std::string& file : {training + "\\pgn\\" + name + ".pgn", training + "\\pgn\\" + name + ".pgn.failed",
                                        training + "\\epd\\" + name + ".epd"})
            DeleteFileA(file.c_str());
    }
    for (const char* file : {"GeneralWeights.txt", "GeneralPawnWeights.txt", "GeneralWeights_0.txt",
                             "GeneralPawnWeights_0.txt"})
        DeleteFileA((training + "\\NN\\" + file).c_str());
    DeleteFileA((training + "\\epd\\velkin-standard3.epd").c_str());
}

void closeTuner(HWND tuner) {
    PostMessageA(tuner, WM_CLOSE, 0, 0);
    waitFor([&] { return !IsWindow(tuner); }, 10000);
}

// The tuner over stand-ins that were put in place; null, the stand-ins gone
// and the check failed, when they were not or the tuner does not open.
HWND openTunerOverStandIns(const Program& p, bool prepared, const std::string& what) {
    HWND tuner = prepared ? openTuner(p) : nullptr;
    if (tuner) return tuner;
    removeStandInsAndTheirFiles(p);
    check(false, what, "not prepared");
    return nullptr;
}

// Whether the tuner's Auto Learn button is drawn pressed, as a person sees it.
bool autoLearnDrawnPressed(HWND tuner) {
    HWND button = GetDlgItem(tuner, 1063);
    RECT face;
    if (!button || !GetWindowRect(button, &face)) return false;
    POINT inside{face.right - 6, face.bottom - 6};
    ScreenToClient(tuner, &inside);
    return takeScreenshotOf(tuner).at(inside.x, inside.y) == RGB(0xCC, 0xCC, 0x99);
}

// One round of Auto Learn against Berserk8.
void chooseOneRoundAgainstBerserk(HWND tuner) {
    sendTo(GetDlgItem(tuner, 1069), CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Berserk8"));
    setField(tuner, 1052, "1");
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Auto Learn against Berserk8 with Rounds 1, a match tool that plays and a
// trainer that fails at once: it ends after its first round, and the log
// keeps the failure with the trainer's error lines above the closing line.
void checkAutoLearnEndsWhenItsTrainingFails(const Program& p, const std::string& screenshot) {
    HWND tuner = openTunerOverStandIns(p, putStandIns(p, "playing-match-tool.exe", "failing-trainer.exe"),
                                       "Auto Learn with a failing trainer ends");
    if (!tuner) return;
    chooseOneRoundAgainstBerserk(tuner);
    const std::string failed =
        "Training of \"General\" failed: the trainer ended with status 1; the net keeps its weights.\r\n"
        "    Traceback (most recent call last):\r\n    ModuleNotFoundError: No module named 'torch'\r\n"
        "Auto Learn ended: the training of this round failed.\r\n";
    bool ended = pressTunerButton(tuner, 1063) && waitFor([&] { return endsWith(tunerLog(tuner), failed); }, 120000);
    // A loop that went on would start its second match at once.
    Sleep(1500);
    const std::string pgn = p.directory + "\\Training\\pgn\\autoMatch";
    bool oneRound = isThere(pgn + "0.pgn") && !isThere(pgn + "1.pgn");
    std::string log = tunerLog(tuner);
    bool buttonUp = waitFor([&] { return !autoLearnDrawnPressed(tuner); }, 2000);
    saveScreenshot(takeScreenshotOf(tuner), screenshot);
    check(ended && endsWith(log, failed) && oneRound && buttonUp,
          "Auto Learn with a trainer that fails at once ends after one round; the failure and the trainer's error "
          "lines stay in the log, and the Auto Learn button is up",
          "log \"" + oneLine(log) + "\", " + (oneRound ? "one match" : "not one match file") + ", button " +
              (buttonUp ? "up" : "still pressed"));
    closeTuner(tuner);
    removeStandInsAndTheirFiles(p);
}

// Auto Learn with a match tool that ends well after writing an empty games
// file: the match failed and is not counted, Auto Learn ends at once, and
// the tuner closed and opened again shows that log at once.
void checkAutoLearnEndsOnAMatchWithoutGames(const Program& p) {
    HWND tuner = openTunerOverStandIns(p, putStandIns(p, "empty-games-match-tool.exe", ""),
                                       "Auto Learn with a match tool that writes no games ends");
    if (!tuner) return;
    chooseOneRoundAgainstBerserk(tuner);
    const std::string failed = "No match results: there is no match file Training/pgn/autoMatch0.pgn.\r\n"
                               "The match against \"Berserk8\" failed: it wrote no games.\r\n"
                               "Auto Learn ended: no match of this run wrote its games.\r\n";
    bool ended = pressTunerButton(tuner, 1063) && waitFor([&] { return tunerLog(tuner) == failed; }, 30000);
    Sleep(1000);
    std::string log = tunerLog(tuner);
    bool uncounted = !isThere(p.directory + "\\Training\\pgn\\autoMatch0.pgn");
    check(ended && log == failed && uncounted,
          "Auto Learn with a match tool that ends well but writes an empty games file: the match failed, is not "
          "counted, and Auto Learn ends",
          "log \"" + oneLine(log) + "\", " + (uncounted ? "no match file" : "autoMatch0.pgn stands"));
    closeTuner(tuner);
    tuner = openTuner(p);
    bool kept = tuner && waitFor([&] { return tunerLog(tuner) == failed; }, 5000);
    check(kept, "the tuner opened again shows the log of the failed match at once",
          "log \"" + (tuner ? oneLine(tunerLog(tuner)) : std::string("no tuner")) + "\"");
    if (tuner) closeTuner(tuner);
    removeStandInsAndTheirFiles(p);
}

// Tune Weights with a trainer that ends with status 0 after writing weights
// no net takes: the run failed, the refused file is named with why, and no
// "Done!" closes the log.
void checkRefusedWeightsFailTheTraining(const Program& p) {
    bool prepared = putStandIns(p, "", "damaging-trainer.exe") &&
                    writeWholeFile(p.directory + "\\Training\\epd\\velkin-standard3.epd",
                                   "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 \"0.5\";\n"
                                   "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2 \"0.5\";\n"
                                   "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2 \"0.6\";\n");
    HWND tuner = openTunerOverStandIns(p, prepared, "Tune Weights with refused weights fails");
    if (!tuner) return;
    const std::string refused = "Training/NN/GeneralWeights.txt\" are refused: it holds 2 numbers where the net has ";
    bool ended = pressTunerButton(tuner, 1079) && waitFor([&] {
                     std::string log = tunerLog(tuner);
                     return log.find(refused) != std::string::npos && endsWith(log, "; the net keeps its weights.\r\n");
                 }, 60000);
    Sleep(500);
    std::string log = tunerLog(tuner);
    check(ended && log.find("Training of \"General\" failed: its weights \"") != std::string::npos &&
              log.find("Done!") == std::string::npos,
          "Tune Weights with a trainer that ends well but writes weights no net takes: a failed run naming the file "
          "and why, without \"Done!\"",
          "log \"" + oneLine(log) + "\"");
    closeTuner(tuner);
    removeStandInsAndTheirFiles(p);
}

// What the dialogs changed reaches the settings files written at the exit.
// ---------------------------------------------------------------------------
// Names in any script: typed into Preferences, shown, saved and loaded again

// A control's text in its wide form, which keeps letters outside the code page.
std::wstring wideControlText(HWND dialog, int id) {
    wchar_t text[4096] = L"";
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 20000,
                        &copied);
    std::wstring wide(text, std::min<size_t>(copied, 4095));
    std::erase(wide, L'\r');
    return wide;
}

std::string utf8Of(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// The player's name typed letter by letter into Preferences, then OK.
bool typePlayerName(const Program& p, const std::wstring& name) {
    HWND dialog = openDialog(p, 40066, "GUI Game Preferences");
    if (!dialog) return false;
    HWND field = GetDlgItem(dialog, 100);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_NORMAL, 20000, &result);
    for (wchar_t letter : name) PostMessageW(field, WM_CHAR, letter, 1);
    bool typed = waitFor([&] { return wideControlText(dialog, 100) == name; }, 5000);
    return pressAndWaitClosed(dialog, IDOK) && typed;
}

bool waitForWideStatus(const Program& p, const std::wstring& wanted, std::wstring& status) {
    return waitFor([&] { return (status = wideControlText(p.panel, 122)).find(wanted) != std::wstring::npos; }, 10000);
}

// A Latin-1 name and one in Cyrillic and Chinese letters typed into
// Preferences show in the side panel, are saved by Save Game (Latin-1 bytes
// and UTF-8) and Load PGN shows them again; a UTF-8 file with a byte-order
// mark shows its names as they are. The screenshot shows the panel's names.
void checkNamesInAnyScript(const Program& p, const std::string& screenshot) {
    const std::wstring ivanLi = L"Иван 李", joerg = L"Jörg Müller";
    const std::string saved = p.directory + "\\names.pgn", utf8File = p.directory + "\\utf8-names.pgn";
    command(p, 42);
    command(p, 21);  // games without moves: no Game Over box when loaded
    DeleteFileA(saved.c_str());
    std::string problems;
    std::wstring status;
    // Latin-1 bytes for a name that Latin-1 holds, UTF-8 for one it does not.
    for (const auto& [name, bytes] : {std::pair{joerg, std::string("J\xF6rg M\xFCller")}, std::pair{ivanLi, utf8Of(ivanLi)}}) {
        bool typed = typePlayerName(p, name);
        std::wstring shown = wideControlText(p.panel, 114) + L"/" + wideControlText(p.panel, 115);
        bool chosen = chooseInFileDialog(p, 40011, widened(saved), "Save As");
        if (!typed || shown != name + L"/" + name) problems += " names shown \"" + utf8Of(shown) + "\";";
        std::string tags = "[White \"" + bytes + "\"]\n[Black \"" + bytes + "\"]\n";
        if (!chosen || !waitFor([&] { return readFile(saved).find(tags) != std::string::npos; }, 10000))
            problems += " the file lacks the name \"" + bytes + "\";";
    }
    bool loaded = chooseInFileDialog(p, 40009, widened(saved));
    if (!loaded || !waitForWideStatus(p, L"Game 1\n", status) || status.find(L"White: Jörg Müller\nBlack: Jörg Müller\n") == std::wstring::npos)
        problems += " game 1 loaded shows \"" + oneLine(utf8Of(status)) + "\";";
    PostMessageA(p.main, WM_KEYDOWN, 'L', 0);
    if (!waitForWideStatus(p, L"Game 2\n", status) || status.find(L"White: Иван 李\nBlack: Иван 李\n") == std::wstring::npos)
        problems += " game 2 loaded shows \"" + oneLine(utf8Of(status)) + "\";";
    writeWholeFile(utf8File, "\xEF\xBB\xBF[Event \"Rated\"]\n[White \"" + utf8Of(L"Müller, Jörg") + "\"]\n[Black \"" +
                                 utf8Of(L"Иванов") + "\"]\n[Result \"*\"]\n\n1. e4 *\n");
    loaded = chooseInFileDialog(p, 40009, widened(utf8File));
    if (!loaded || !waitForWideStatus(p, L"White: Müller, Jörg\nBlack: Иванов\n", status))
        problems += " the UTF-8 file shows \"" + oneLine(utf8Of(status)) + "\";";
    bool shot = saveScreenshot(takeScreenshot(p), screenshot);
    typePlayerName(p, L"Tester");  // as the checks of the settings files expect
    check(problems.empty() && shot,
          "names in Latin-1, Cyrillic and Chinese letters: typed in Preferences, shown, saved by Save Game and "
          "shown again by Load PGN; a UTF-8 file's names shown as they are",
          problems + " screenshot " + (shot ? screenshot : "not saved"));
}

void checkDialogSettingsInFiles(const Program& p) {
    std::string gui = readFile(p.directory + "\\engineGUI.dft"), wb = readFile(p.directory + "\\engineWB.dft");
    std::string missing;
    for (const char* line : {"Minutes=7\n", "Seconds=3\n", "AlwaysWait=1\n", "ContemptMid=64\n", "Name=Tester\n"})
        if (gui.find(line) == std::string::npos) missing += std::string(" engineGUI.dft:") + oneLine(line);
    for (const char* line : {"HashMB=4\n", "LogGames=1\n"})
        if (wb.find(line) == std::string::npos) missing += std::string(" engineWB.dft:") + oneLine(line);
    check(missing.empty(), "the dialogs' values in engineGUI.dft and engineWB.dft", missing.empty() ? "" : "missing" + missing);
}

}  // namespace

// ---- The move list against the game, and a new Chess960 game's rights.

// The words of a game's moves: move numbers, results, separators and comments left out.
std::vector<std::string> moveWords(const std::string& text) {
    std::vector<std::string> words;
    bool inComment = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(" \t\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (inComment || word[0] == '{') {
            inComment = word.back() != '}';
            continue;
        }
        if (word == "|" || word.back() == '.' || word == "*" || word == "1-0" || word == "0-1" || word == "1/2-1/2")
            continue;
        words.push_back(word);
    }
    return words;
}

// The moves of the list as the window shows them, and those of Copy Game.
std::vector<std::string> listedMoves(const Program& p) {
    std::string lines;
    for (const std::string& line : moveList(p)) lines += line + " ";
    return moveWords(lines);
}
std::vector<std::string> copiedGameMoves(const Program& p) {
    command(p, 40006);
    std::string text = clipboardText(), movetext;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text[at] != '[') movetext += text.substr(at, end - at) + " ";
        at = end + 1;
    }
    return moveWords(movetext);
}

std::string movesText(const std::vector<std::string>& moves) {
    std::string text;
    for (const std::string& move : moves) text += (text.empty() ? "" : " ") + move;
    return text.size() > 160 ? text.substr(0, 80) + " ... " + text.substr(text.size() - 80) : text;
}

// A paste that may end the game: the game-over box is answered. The status once shown.
std::string pasteAnswered(const Program& p, const std::string& text, int id, const std::string& wanted) {
    putOnClipboard(text);
    PostMessageA(p.main, WM_COMMAND, static_cast<WPARAM>(id), 0);
    std::string status;
    waitFor([&] {
        answerMessageBox(p, " Game Over ");
        return (status = statusText(p)).rfind(wanted, 0) == 0;
    }, 15000);
    return status;
}

// Paste, paste a game that fills as many list lines, Undo Last Paste: the
// list holds the game brought back, as Copy Game gives it.
void checkListAfterUndoOfAPaste(const Program& p) {
    command(p, 42);
    startNewGame(p);
    // Sent, not posted: both pastes say "Transcript Pasted", so the status
    // cannot tell that the second has been made, and the Undo sent after a
    // posted paste would be handled before it.
    for (const char* game : {"1. d4 Nf6 2. c4 e6 *", "1. e4 e5 2. Nf3 Nc6 *"}) {
        putOnClipboard(game);
        command(p, 40004);
    }
    sendTo(p.main, WM_COMMAND, 103, 0);
    std::vector<std::string> listed = listedMoves(p), copied = copiedGameMoves(p);
    check(listed == copied && copied.size() == 4 && copied[0].find("d4") != std::string::npos,
          "Undo Last Paste: the move list holds the game brought back, as Copy Game gives it",
          "list \"" + movesText(listed) + "\", Copy Game \"" + movesText(copied) + "\"");
}

// A paste longer than the game record ends at its last move: the status says
// so, the list holds what Copy Game holds, and the board shows its position
// (the start again after 249 rounds of knight moves), also after < and >.
void checkPasteLongerThanTheRecord(const Program& p) {
    command(p, 42);
    startNewGame(p);
    const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string text;
    for (int ply = 0; ply < 1040; ply++)
        text += (ply % 2 ? "" : std::to_string(ply / 2 + 1) + ". ") + std::string(shuffle[ply % 4]) + " ";
    text += "e4 e5 d4 *";
    std::string status = oneLine(pasteAnswered(p, text, 40004, "Transcript Pasted"));
    std::vector<std::string> listed = listedMoves(p), copied = copiedGameMoves(p);
    command(p, 40058);
    std::string fen = clipboardText();
    auto button = [&](int id) {
        sendTo(p.panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(p.panel, id)));
    };
    button(125);
    button(126);
    command(p, 40058);
    std::string stepped = clipboardText();
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    check(status.find("cut after move 498") != std::string::npos && listed == copied && copied.size() == 996 &&
              fen.rfind(start, 0) == 0 && stepped == fen,
          "Paste of a game longer than the record: it ends at the record's last move, list and board agree",
          "status \"" + status + "\", " + std::to_string(listed.size()) + " listed, " +
              std::to_string(copied.size()) + " copied" + (listed == copied ? "" : " (they differ)") +
              ", position \"" + fen + "\", after < and > \"" + stepped + "\"");
}

// New Chess960 Game after a pasted position without castling: all four rights.
void checkChess960RightsAfterAPaste(const Program& p) {
    command(p, 42);
    putOnClipboard("4k3/p7/8/8/8/8/P7/4K3 w - - 0 1");
    command(p, 40051);
    command(p, 40092);
    command(p, 40058);
    std::string fen = clipboardText();
    std::string rights;
    size_t at = 0;
    for (int field = 0; field < 2 && at != std::string::npos; field++) at = fen.find(' ', at + 1);
    if (at != std::string::npos) rights = fen.substr(at + 1, fen.find(' ', at + 1) - at - 1);
    int upper = 0, lower = 0;
    for (char c : rights) upper += std::isupper(static_cast<unsigned char>(c)) ? 1 : 0, lower += std::islower(static_cast<unsigned char>(c)) ? 1 : 0;
    check(upper == 2 && lower == 2, "New Chess960 Game after a position without castling: four castling rights",
          "Copy Position \"" + fen + "\"");
    command(p, 21);
}

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: gui-driver PROGRAM.exe BANNER_SUFFIX SCREENSHOT.bmp [SAMPLE.pgn]\n");
        return 2;
    }
    std::string exe = argv[1], suffix = argv[2], screenshot = argv[3];
    std::string samplePgn = argc == 5 ? argv[4] : "";
    std::string analysisScreenshot = screenshot.substr(0, screenshot.rfind('.')) + "-analysis.bmp";
    std::string setupScreenshot = screenshot.substr(0, screenshot.rfind('.')) + "-setup.bmp";
    std::string pasteScreenshot = screenshot.substr(0, screenshot.rfind('.')) + "-paste.bmp";
    std::string pasteMoveScreenshot = screenshot.substr(0, screenshot.rfind('.')) + "-pastemove.bmp";
    std::string multiPvScreenshot = screenshot.substr(0, screenshot.rfind('.')) + "-multipv.bmp";
    std::string bracePasteScreenshot = screenshot.substr(0, screenshot.rfind('.')) + "-bracepaste.bmp";
    checkResources(exe);
    Program p;
    if (startProgram(p, exe)) {
        checkStartState(p, suffix);
        checkMenuBar(p, threadsInStatus(p));
        checkOpeningMove(p);
        checkRunTimeMenuItems(p);
        checkNewGame(p);
        checkFlipBoard(p);
        checkPromotion(p, screenshot);
        checkNavigation(p);
        checkNewGame(p);
        checkSelfPlay(p);
        checkResize(p);
        checkEngineMovesAfterPaste(p, pasteMoveScreenshot);
        checkRetractWhileEngineThinks(p, screenshot.substr(0, screenshot.rfind('.')) + "-retract.bmp");
        checkEngineSideChangedWhileThinking(p);
        checkIncrementOnlyClock(p);
        checkSideHandedToTheEngineAfterTwoPlayer(p);
        checkGoToEndWhileThinking(p);
        checkTimeDialog(p);
        checkSearchDialog(p);
        checkPreferenceDialogs(p);
        checkBookEditor(p);
        checkBoardSetup(p, setupScreenshot);
        checkKeysAfterSetupEscape(p);
        checkTunerDialog(p);
        checkSharpFilterShowsItsLines(p);
        checkFailedMatchIsReported(p, screenshot.substr(0, screenshot.rfind('.')) + "-failedmatch.bmp");
        checkAutoLearnEndsWhenItsTrainingFails(p, screenshot.substr(0, screenshot.rfind('.')) + "-autolearn.bmp");
        checkAutoLearnEndsOnAMatchWithoutGames(p);
        checkRefusedWeightsFailTheTraining(p);
        checkAnalysisWindow(p, analysisScreenshot);
        checkClipboard(p);
        checkCopyOfSeveralLines(p, multiPvScreenshot);
        checkAnalysisBurstAnswers(p, screenshot.substr(0, screenshot.rfind('.')) + "-burst.bmp");
        checkPasteWhileThinking(p);
        checkBookEditorHoldsTheGame(p, screenshot.substr(0, screenshot.rfind('.')) + "-bookedit.bmp");
        checkAnalysisGoesOnAfterBookEdit(p, screenshot.substr(0, screenshot.rfind('.')) + "-bookanalysis.bmp");
        checkPreferencesHoldTheMainWindow(p);
        checkClockAfterPasteWithBlackToMove(p);
        checkPasteOfAStrayBrace(p, bracePasteScreenshot);
        if (!samplePgn.empty()) {
            std::string sample = readFile(samplePgn);
            std::string firstGameList = checkPasteOfAMate(p, firstGames(sample, 1), pasteScreenshot);
            checkPasteOfTwoGames(p, firstGames(sample, 2), firstGameList);
            checkLoadPgn(p, samplePgn);
        }
        checkListAfterUndoOfAPaste(p);
        checkPasteLongerThanTheRecord(p);
        checkChess960RightsAfterAPaste(p);
        checkNamesInAnyScript(p, screenshot.substr(0, screenshot.rfind('.')) + "-names.bmp");
        checkExit(p);
        checkDialogSettingsInFiles(p);
        if (!samplePgn.empty())
            for (const WayOut& way : {WayOut{"File, Exit", WM_COMMAND, 24}, WayOut{"The close box", WM_CLOSE, 0}})
                checkExitDuringImport(exe, samplePgn, way);
    }
    checkDamagedDataFileGreeting(exe);
    if (p.process.hProcess) {
        if (WaitForSingleObject(p.process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(p.process.hProcess, 1);
        CloseHandle(p.process.hProcess);
        CloseHandle(p.process.hThread);
    }
    std::printf("driver: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
