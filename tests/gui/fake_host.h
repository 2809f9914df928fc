// A host that records what the interface asks of the windows: drawing calls,
// control texts, list boxes, menus with their check marks, boxes, beeps,
// timers, posted commands and the order of the child windows on the screen.
// The promotion dialog answers a preset piece; the clock moves only when a
// test moves it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gui/gui_host.h"
#include "tests/gui/fake_dialog.h"
#include "gui/tuner_window.h"

struct DrawCall {
    enum Kind { Fill, Frame, Bitmap, Line, Triangle, Label } kind = Fill;
    GuiRect rect{};
    GuiColor color = 0;
    int slot = -1;
    GuiPoint points[3]{};
    std::string text;
    uint32_t align = 0;
    int width = 0;
};

struct FakeMenuItem {
    int id;
    std::string text;
    bool separator = false;
    GuiMenu popup = -1;  // the attached submenu, for popup items
};

class FakeHost : public GuiHost {
public:
    std::vector<DrawCall> draws;
    int openDraws = 0;
    std::map<std::pair<GuiWindow, int>, std::string> texts;
    std::vector<std::string> analysisTexts;  // every text given to the analysis window's edit control
    std::map<int, std::vector<std::string>> lists;  // by control id (panel)
    std::map<int, int> listSelection;
    std::map<int, bool> checks;
    std::map<int, bool> enabled;
    std::map<GuiMenu, std::vector<FakeMenuItem>> menus;
    GuiMenu nextPopup = 100;
    std::vector<std::string> boxes;
    std::vector<uint32_t> beeps;
    std::map<int, int> timers;
    std::vector<int> posted;
    int destroyPosted = 0;
    std::map<GuiWindow, GuiRect> windowRects;
    std::map<std::pair<GuiWindow, int>, GuiRect> controlRects;
    std::vector<std::pair<int, int>> resizes;
    std::vector<int> invalidated;
    int focusCount = 0;
    // Whether typed keys reach the main window: a press in a child dialog
    // takes the focus there, and a dialog closed with it leaves it nowhere.
    bool keysReachMain = true;
    PieceType promotionAnswer = Queen;
    int promotionAsked = 0;

    std::string text(GuiWindow window, int id) const {
        auto it = texts.find({window, id});
        return it == texts.end() ? std::string() : it->second;
    }
    std::string panelText(int id) const { return text(GuiWindow::Panel, id); }
    bool checked(int id) const {
        auto it = checks.find(id);
        return it != checks.end() && it->second;
    }
    std::vector<DrawCall> drawsOf(DrawCall::Kind kind) const {
        std::vector<DrawCall> out;
        for (const DrawCall& d : draws)
            if (d.kind == kind) out.push_back(d);
        return out;
    }

    void beginDraw() override { openDraws++; }
    void endDraw() override { openDraws--; }
    void fillRect(const GuiRect& r, GuiColor c) override { draws.push_back(call(DrawCall::Fill, r, c)); }
    void frameRect(const GuiRect& r, GuiColor c) override { draws.push_back(call(DrawCall::Frame, r, c)); }
    void drawBitmap(int slot, const GuiRect& r) override {
        DrawCall d = call(DrawCall::Bitmap, r, 0);
        d.slot = slot;
        draws.push_back(d);
    }
    void drawLine(GuiPoint from, GuiPoint to, GuiColor c, int width) override {
        DrawCall d = call(DrawCall::Line, {}, c);
        d.points[0] = from;
        d.points[1] = to;
        d.width = width;
        draws.push_back(d);
    }
    void fillGradientTriangle(const GuiPoint (&v)[3], GuiColor c) override {
        DrawCall d = call(DrawCall::Triangle, {}, c);
        for (int i = 0; i < 3; i++) d.points[i] = v[i];
        draws.push_back(d);
    }
    void drawLabel(const GuiRect& r, const char* t, GuiColor c, uint32_t align) override {
        DrawCall d = call(DrawCall::Label, r, c);
        d.text = t;
        d.align = align;
        draws.push_back(d);
    }

    void setControlText(GuiWindow w, int id, const char* t) override {
        texts[{w, id}] = t;
        if (w == GuiWindow::Analysis) analysisTexts.push_back(t);
    }
    void invalidateControl(GuiWindow, int id) override { invalidated.push_back(id); }
    void invalidateMain() override {}
    void listReset(GuiWindow, int id) override { lists[id].clear(); }
    void listAdd(GuiWindow, int id, const char* t) override { lists[id].push_back(t); }
    void listDelete(GuiWindow, int id, int index) override {
        auto& l = lists[id];
        if (index >= 0 && index < int(l.size())) l.erase(l.begin() + index);
    }
    void listSelect(GuiWindow, int id, int index) override { listSelection[id] = index; }
    void moveWindow(GuiWindow w, const GuiRect& r) override { windowRects[w] = r; }
    void moveControl(GuiWindow w, int id, const GuiRect& r) override { controlRects[{w, id}] = r; }
    void resizeMainWindow(int width, int height) override { resizes.push_back({width, height}); }
    void focusMainWindow() override {
        focusCount++;
        keysReachMain = true;
    }
    void postCommand(int id) override { posted.push_back(id); }
    void postDestroy() override { destroyPosted++; }

    void checkMenuItem(int id, bool on) override { checks[id] = on; }
    void enableMenuItem(int id, bool on) override { enabled[id] = on; }
    int menuItemCount(GuiMenu menu) override { return int(menus[menu].size()); }
    GuiMenu createPopupMenu() override {
        menus[nextPopup];
        return nextPopup++;
    }
    void appendPopup(GuiMenu parent, GuiMenu popup, const char* t) override {
        menus[parent].push_back({-1, t, false, popup});
    }
    void appendMenuItem(GuiMenu menu, int id, const char* t) override { menus[menu].push_back({id, t}); }
    void appendSeparator(GuiMenu menu, int id) override { menus[menu].push_back({id, "Separator", true}); }
    void setMenuItemText(GuiMenu menu, int position, const char* t) override {
        auto& items = menus[menu];
        if (position >= 0 && position < int(items.size())) items[size_t(position)].text = t;
    }

    int messageBox(const char* t, const char* caption, uint32_t) override {
        boxes.push_back(std::string(caption) + "|" + t);
        return boxAnswer;
    }
    void beep(uint32_t type) override { beeps.push_back(type); }
    void startTimer(int id, int ms) override { timers[id] = ms; }
    void killTimer(int id) override { timers.erase(id); }
    // The interface's clock stands still until a test moves it on.
    uint64_t clockMs = 0;
    uint64_t timeMs() override { return clockMs; }
    PieceType askPromotion() override {
        promotionAsked++;
        return promotionAnswer;
    }

    // Modal dialogs: each run gets a fresh FakeDialog, initialised by the
    // logic; onDialog (when set) then plays the user's part, and the dialog
    // is kept in dialogs for the test to read.
    std::vector<std::string> dialogNames;
    std::vector<FakeDialog> dialogs;
    std::function<void(FakeDialog&, DialogLogic&)> onDialog;
    int runModalDialog(const char* templateName, DialogLogic& logic) override {
        dialogNames.push_back(templateName);
        FakeDialog dialog;
        logic.onInit(dialog);
        if (onDialog && !dialog.ended) onDialog(dialog, logic);
        dialogs.push_back(dialog);
        return dialog.result;
    }
    // File dialogs answer the queued names in turn; none left means Cancel.
    std::vector<std::string> chosenFiles;
    std::vector<std::string> fileDialogPatterns;
    bool chooseFile(bool, std::string& fileName, const char*, const char* pattern) override {
        fileDialogPatterns.push_back(pattern);
        if (chosenFiles.empty()) return false;
        fileName = chosenFiles.front();
        chosenFiles.erase(chosenFiles.begin());
        return true;
    }
    // What message boxes answer.
    int boxAnswer = GuiAnswerOk;
    // Child dialogs: one FakeDialog per window, kept after closing so that a
    // logic that closes its own panel never loses the controls it is using.
    std::map<GuiWindow, FakeDialog> childDialogs;
    std::map<GuiWindow, DialogLogic*> childLogic;
    std::map<GuiWindow, bool> childOpen;
    DialogControls* openChildDialog(GuiWindow w, const char* templateName, DialogLogic& logic) override {
        dialogNames.push_back(templateName);
        FakeDialog& dialog = childDialogs[w];
        dialog = FakeDialog();
        childLogic[w] = &logic;
        childOpen[w] = true;
        std::erase(siblingOrder, w);
        siblingOrder.push_back(w);
        logic.onInit(dialog);
        return &dialog;
    }
    std::map<GuiWindow, bool> childShown;
    void showChildDialog(GuiWindow w) override { childShown[w] = childOpen[w]; }
    void closeChildDialog(GuiWindow w) override {
        childOpen[w] = false;
        childShown[w] = false;
        std::erase(siblingOrder, w);
    }
    // The main window's child windows from the top one down, kept as Windows
    // keeps them: the side panel is there from the start, a window that opens
    // goes below the others, and only raiseWindow lifts it.
    std::vector<GuiWindow> siblingOrder{GuiWindow::Panel};
    void raiseWindow(GuiWindow w) override {
        if (std::erase(siblingOrder, w)) siblingOrder.insert(siblingOrder.begin(), w);
    }
    // Whether the window is open and no sibling lies above it.
    bool onTop(GuiWindow w) const { return !siblingOrder.empty() && siblingOrder.front() == w; }
    // Presses a button of an open child dialog.
    bool pressChild(GuiWindow w, int id) {
        if (!childOpen[w]) return false;
        keysReachMain = false;
        return childDialogs[w].press(*childLogic[w], id);
    }

    // The tuner dialog: each opening gets a fresh FakeDialog whose combo
    // boxes sort as the real ones do.
    int tunerOpenings = 0;
    FakeDialog tunerDialog;
    TunerDialogLogic* tunerLogic = nullptr;
    bool openTunerDialog(TunerDialogLogic& logic) override {
        tunerOpenings++;
        tunerLogic = &logic;
        tunerDialog = FakeDialog();
        tunerDialog.sortedLists = {IDC_TUNER_NET, IDC_TUNER_FIRST_OPPONENT, IDC_TUNER_SECOND_OPPONENT,
                                   IDC_TUNER_OPENINGS, IDC_TUNER_TIME};
        logic.onInit(tunerDialog);
        return true;
    }
    std::string clipboard;
    bool setClipboardText(const std::string& text) override {
        clipboard = text;
        return true;
    }
    std::string clipboardText() override { return clipboard; }

private:
    static DrawCall call(DrawCall::Kind kind, const GuiRect& rect, GuiColor color) {
        DrawCall d;
        d.kind = kind;
        d.rect = rect;
        d.color = color;
        return d;
    }
};
