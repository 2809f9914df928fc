// The seam between the interface's logic and the window system: GuiHost is
// what the logic asks of the windows (drawing, control texts, menus, boxes,
// timers, the promotion dialog), and the on... functions below are what the
// window system tells the logic (creation, size, paint, mouse, commands, keys,
// the timer tick, destruction).
//
// How the Win32 side uses it:
// - Implement GuiHost once (gui/win32/) and hand it over with setGuiHost
//   before anything else of the interface runs; pass null after WM_DESTROY.
// - createMainWindow: call startGuiEngine() first (settings and engine start,
//   before any window exists), then create the main window, boldFont, the
//   CLIENT panel and the 32 bitmaps (slot numbers: pieceBitmapSlot in
//   gui/board_view.h, names in bitmapResourceName), measure the panel and call
//   onMainWindowCreated(panelWidth, panelHeightPlus16): it starts the timer
//   through startTimer, sizes the window, builds the run-time menu items, sets
//   the check marks and starts the first game. Show the window afterwards.
// - The window procedure only translates: WM_SIZE -> onWindowSize, WM_PAINT
//   (when there is an update region) -> onPaint between BeginPaint/EndPaint,
//   WM_LBUTTONDOWN/UP, WM_MOUSEMOVE, WM_RBUTTONDOWN -> the mouse functions
//   with the signed 16-bit coordinates, WM_COMMAND -> onMenuCommand(low word
//   of wParam), WM_KEYDOWN (main window and forwarded from the set-up panel)
//   -> onKeyDown(virtual key, Ctrl held by GetKeyState), WM_DESTROY ->
//   onMainWindowDestroyed then PostQuitMessage(0). The timer procedure calls
//   onTimer. WM_CLOSE keeps the default handling (it destroys the window).
// - The CLIENT panel's WM_COMMAND goes to onPanelCommand(control id), except
//   the move list's (109), which goes to onMoveListPicked(LB_GETCURSEL); its
//   WM_DRAWITEM asks clockButtonFace (112, 113) and modeButtonPressed (108, 1016).
// - The message loop gives a WM_KEYDOWN that setupTakesKey claims, for the
//   main window or any window inside it, to onKeyDown; then the open modeless
//   dialogs (set-up panel, analysis window, tuner) their dialog keyboard
//   (IsDialogMessage); everything else is translated and dispatched.
// - After the message loop ends, call onMessageLoopEnded (stops the engine).
// - Every GuiHost call comes from the window thread; the engine threads never
//   call into the host. Drawing calls arrive only between beginDraw and
//   endDraw (GetDC of the main window and ReleaseDC; brackets never nest), also
//   while onPaint runs inside BeginPaint/EndPaint.
// - WinMain: register the class with RES_CLASS_NAME, RES_MENU_NAME and
//   RES_ICON_NAME after uciStartup has chosen the graphical mode; the title is
//   the engine's banner.
// - Colours are COLORREF values 0x00BBGGRR; rectangles are right- and
//   bottom-exclusive, as in Win32.
#pragma once

#include <cstdint>
#include <string>

#include "chess/types.h"
#include "gui/dialog_host.h"

class TunerDialogLogic;

using GuiColor = uint32_t;

struct GuiRect {
    int32_t left, top, right, bottom;
    bool operator==(const GuiRect&) const = default;
};

struct GuiPoint {
    int32_t x, y;
    bool operator==(const GuiPoint&) const = default;
};

// The windows that own controls the logic writes to.
enum class GuiWindow : int { Main = 0, Panel = 1, SetupPanel = 2, Analysis = 3 };

// Label alignment flags, with the values of DrawText's DT_ flags.
enum GuiTextAlign : uint32_t {
    AlignTop = 0x00,
    AlignLeft = 0x00,
    AlignRight = 0x02,
    AlignBottom = 0x08,
    AlignSingleLine = 0x20,
};

// Menu handles as the logic names them: 0..7 are the top-level popups of
// CHESSMENU by position (MENU_POS_... of gui/resource_ids.h); popups made by
// createPopupMenu get the numbers the host returns (100 and above).
using GuiMenu = int;

// Message box flags and answers, with the values of MessageBoxA.
constexpr uint32_t GuiBoxOk = 0x00, GuiBoxYesNo = 0x04, GuiBoxIconStop = 0x10, GuiBoxIconInfo = 0x40;
constexpr int GuiAnswerOk = 1, GuiAnswerYes = 6, GuiAnswerNo = 7;

class GuiHost {
public:
    virtual ~GuiHost() = default;

    // ---- Drawing on the main window's client area ----
    virtual void beginDraw() = 0;
    virtual void endDraw() = 0;
    virtual void fillRect(const GuiRect& rect, GuiColor color) = 0;
    // A one-pixel frame along the inside of the rectangle.
    virtual void frameRect(const GuiRect& rect, GuiColor color) = 0;
    // Bitmap slot 0..31 scaled into the rectangle (a plain copy when the size
    // matches); a slot without a bitmap draws nothing.
    virtual void drawBitmap(int slot, const GuiRect& target) = 0;
    // Geometric pen with flat end caps.
    virtual void drawLine(GuiPoint from, GuiPoint to, GuiColor color, int width) = 0;
    // A triangle filled by GradientFill with all three vertices in the colour.
    virtual void fillGradientTriangle(const GuiPoint (&vertices)[3], GuiColor color) = 0;
    // Text with a transparent background, DrawText with the alignment flags.
    virtual void drawLabel(const GuiRect& rect, const char* text, GuiColor color, uint32_t align) = 0;

    // ---- Controls and windows ----
    virtual void setControlText(GuiWindow window, int id, const char* text) = 0;
    // Repaints an owner-drawn control (the clock and mode buttons).
    virtual void invalidateControl(GuiWindow window, int id) = 0;
    virtual void invalidateMain() = 0;
    // List box: empty it, append a line, delete a line, select a line.
    virtual void listReset(GuiWindow window, int id) = 0;
    virtual void listAdd(GuiWindow window, int id, const char* text) = 0;
    virtual void listDelete(GuiWindow window, int id, int index) = 0;
    virtual void listSelect(GuiWindow window, int id, int index) = 0;
    // Places a child window (panel, set-up panel, analysis window) in the
    // main window's client area, repainting it.
    virtual void moveWindow(GuiWindow window, const GuiRect& rect) = 0;
    virtual void moveControl(GuiWindow window, int id, const GuiRect& rect) = 0;
    // Restores the main window and gives it this outer size without moving it.
    virtual void resizeMainWindow(int width, int height) = 0;
    virtual void focusMainWindow() = 0;
    // Posts WM_COMMAND with the id to the main window (runs after the current message).
    virtual void postCommand(int id) = 0;
    // Posts WM_DESTROY to the main window.
    virtual void postDestroy() = 0;

    // ---- Menus ----
    virtual void checkMenuItem(int id, bool checked) = 0;
    virtual void enableMenuItem(int id, bool enabled) = 0;
    virtual int menuItemCount(GuiMenu menu) = 0;
    virtual GuiMenu createPopupMenu() = 0;
    // Appends the popup to the parent as an item with the text.
    virtual void appendPopup(GuiMenu parent, GuiMenu popup, const char* text) = 0;
    virtual void appendMenuItem(GuiMenu menu, int id, const char* text) = 0;
    virtual void appendSeparator(GuiMenu menu, int id) = 0;
    // Renames the item at the position, keeping its submenu attached.
    virtual void setMenuItemText(GuiMenu menu, int position, const char* text) = 0;

    // ---- Boxes, sound, timers, modal dialogs ----
    virtual int messageBox(const char* text, const char* caption, uint32_t flags) = 0;
    // MessageBeep with the type (0 or 64).
    virtual void beep(uint32_t type) = 0;
    virtual void startTimer(int id, int milliseconds) = 0;
    virtual void killTimer(int id) = 0;
    // Milliseconds of a steady clock, for what the interface times itself
    // (the monotonic clock of the platform unless a host has its own).
    virtual uint64_t timeMs();
    // Opens the PAWN dialog modally and answers the piece chosen (Queen,
    // Rook, Bishop or Knight); it cannot be closed without a choice.
    virtual PieceType askPromotion() = 0;

    // Runs the dialog of the named template modally with the logic and
    // answers the value its end() gave (0 when it could not be shown).
    virtual int runModalDialog(const char* templateName, DialogLogic& logic) { (void)templateName; (void)logic; return 0; }
    // The common open-file (save false) or save-file dialog. fileName holds
    // the proposed name on entry and the chosen path when it answers true;
    // the filter is one description and its pattern ("PGN Chess Game
    // (*.pgn)", "*.pgn").
    virtual bool chooseFile(bool save, std::string& fileName, const char* description, const char* pattern) {
        (void)save; (void)fileName; (void)description; (void)pattern;
        return false;
    }

    // ---- Child dialogs over the main window (set-up panel, analysis window) ----
    // Creates the modeless dialog of the template as the window, visible, with
    // the logic, which is initialised at once; answers its controls, valid
    // until closeChildDialog, or null when it could not be made.
    virtual DialogControls* openChildDialog(GuiWindow window, const char* templateName, DialogLogic& logic) {
        (void)window; (void)templateName; (void)logic;
        return nullptr;
    }
    // Shows a child dialog whose template makes it hidden (the analysis window).
    virtual void showChildDialog(GuiWindow window) { (void)window; }
    // Puts a child window above its siblings (the side panel and the other
    // child dialogs). Windows adds a new child window below those it has, so
    // a dialog that opens over the others must be raised to be seen at all.
    virtual void raiseWindow(GuiWindow window) { (void)window; }
    // Destroys a child dialog; nothing when it is not open.
    virtual void closeChildDialog(GuiWindow window) { (void)window; }
    // Creates and shows the modeless tuner dialog over the logic, owned by
    // the main window; answers whether it was created.
    virtual bool openTunerDialog(TunerDialogLogic& logic) { (void)logic; return false; }

    // ---- Clipboard (used by the clipboard commands once they exist) ----
    virtual bool setClipboardText(const std::string&) { return false; }
    virtual std::string clipboardText() { return {}; }
};

// The host the logic draws through; null before the window exists and after
// it is destroyed (then nothing is drawn or shown).
void setGuiHost(GuiHost* host);
GuiHost* guiHost();

// ---- Entry points, all on the window thread ----

// First part of createMainWindow: activates the GUI settings and starts the
// engine with their "Threads" and "HashMB".
void startGuiEngine();
// Rest of createMainWindow, once the main window and the panel exist.
void onMainWindowCreated(int panelWidth, int panelHeightPlus16);
// WM_DESTROY: writes both settings files.
void onMainWindowDestroyed();
// After the message loop: stops the engine threads.
void onMessageLoopEnded();
void onWindowSize(int width, int height);
void onPaint();
void onLeftButtonDown(int x, int y);
void onLeftButtonUp(int x, int y);
void onMouseMove(int x, int y, bool leftHeld, bool rightHeld);
void onRightButtonDown(int x, int y);
void onMenuCommand(int id);
void onPanelCommand(int id);
// Any notification of the move list (109), with its selected line (0-based).
void onMoveListPicked(int selectedLine);
// Virtual-key code: letters by upper-case code, digits of the main row.
void onKeyDown(int key, bool ctrlHeld);
// Whether board set-up takes the key wherever the focus is in the main
// window (its palette keys while set-up mode is on): the message loop gives
// it to onKeyDown before a dialog's keyboard handling sees it.
bool setupTakesKey(int key);
void onTimer();

// Virtual-key codes the key table uses besides letters and digits.
constexpr int GuiKeyLeft = 0x25, GuiKeyRight = 0x27;

// What the owner-drawn clock buttons show.
enum class ClockColors : int { Unchanged = 0, ToMove = 1, Waiting = 2 };
struct ClockButtonFace {
    const char* text;     // valid until the next clock refresh
    ClockColors colors;   // ToMove: highlight background, white text; Waiting: button face, black text
};
ClockButtonFace clockButtonFace(int id);
// Whether the Book (108) or Analyze (1016) button is drawn pressed.
bool modeButtonPressed(int id);
