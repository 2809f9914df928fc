// The run-time choice popups of the "Search" menu.
#include "gui/choice_menu.h"

#include <algorithm>
#include <cstdio>

#include "search/engine_state.h"
#include "engine/engine_threads.h"
#include "engine/settings.h"
#include "gui/engine_results.h"
#include "gui/hash_commands.h"
#include "gui/resource_ids.h"

// Each popup's title, unit, item values and place in the Search menu. buildChoiceMenus fills them,
// and onChoiceCommand reads them to turn a command id back into a value.
ChoiceMenu hashChoiceMenu;
ChoiceMenu depthChoiceMenu;
ChoiceMenu threadChoiceMenu;

namespace {

constexpr int ChoiceTextSize = 256;
constexpr unsigned MaxOfferedThreads = 256;
// The Max Depth item that means no limit. It is checked when the menus are built and is shown as
// 100 ply.
constexpr int32_t NoDepthLimitChoice = 100;

void setUp(ChoiceMenu& menu, const char* title, const char* unit, int firstId, ChoiceKind kind) {
    // Resetting the menu drops the values of any earlier build, so a rebuild numbers its items
    // from firstId again.
    menu = ChoiceMenu{};
    menu.title = title;
    menu.unit = unit;
    menu.firstId = firstId;
    menu.kind = kind;
}

void build(ChoiceMenu& menu, GuiHost& host, const std::vector<ChoiceEntry>& entries, int32_t checked) {
    menu.parent = MENU_POS_SEARCH;
    // The popup is appended as the last item of Search, so its index there is the item count taken
    // before appending. checkChoiceItem later renames the item at this index.
    menu.position = host.menuItemCount(menu.parent);
    menu.popup = host.createPopupMenu();
    for (const ChoiceEntry& e : entries) {
        // Separators take the shared separator id and add no value, so item ids stay consecutive
        // over values only.
        if (e.separator)
            host.appendSeparator(menu.popup, IDM_CHOICE_SEPARATOR);
        else
            addChoiceItem(menu, e.value);
    }
    host.appendPopup(menu.parent, menu.popup, menu.title);
    checkChoiceItem(menu, checked);
}

void chooseThreads(int32_t value) {
    // The engine gets the value clamped to MinThreadCount..MaxThreadCount, while the setting and
    // the status message get the chosen value as it is.
    engine.requestedThreads = std::clamp(value, MinThreadCount, MaxThreadCount);
    setIntSetting(guiSettings, "Threads", value);
    showStatus("Threads = " + std::to_string(value));
}

void chooseHash(int32_t value) {
    setHashSizeStopped(value);
    setIntSetting(guiSettings, "HashMB", value);
    showStatus("Hash = " + std::to_string(value) + " MB");
}

void chooseDepth(int32_t value) {
    // Unlike hash and threads, the depth is kept in no setting.
    guiMaxDepth = value;
    showStatus("Search Depth = " + std::to_string(value));
}

}  // namespace

std::vector<ChoiceEntry> hashChoiceEntries() {
    std::vector<ChoiceEntry> entries;
    // Powers of two from 8 to 32768 MB: 13 items.
    for (int32_t mb = 8; mb <= 32768; mb *= 2) entries.push_back({false, mb});
    return entries;
}

std::vector<ChoiceEntry> depthChoiceEntries() {
    // No limit first, then a separator, then 1 to 16.
    std::vector<ChoiceEntry> entries{{false, NoDepthLimitChoice}, {true, 0}};
    for (int32_t d = 1; d <= 16; d++) entries.push_back({false, d});
    return entries;
}

std::vector<ChoiceEntry> threadChoiceEntries(unsigned hardwareThreads) {
    std::vector<ChoiceEntry> entries;
    for (int32_t t = 1; t <= 8; t++) entries.push_back({false, t});
    // For example, 12 hardware threads give 1..8, a separator, 11 and 12. With 24 they give 1..8,
    // a separator, 12, 23 and 24. Counts above 256 are treated as 256.
    int32_t n = int32_t(std::min(hardwareThreads, MaxOfferedThreads));
    if (n > 8) {
        entries.push_back({true, 0});
        if (n >= 18) entries.push_back({false, n / 2});
        entries.push_back({false, n - 1});
        entries.push_back({false, n});
    }
    return entries;
}

void buildChoiceMenus(unsigned hardwareThreads) {
    setUp(hashChoiceMenu, "Hash Size", "MB", IDM_HASH_CHOICE_FIRST, ChoiceKind::Hash);
    setUp(depthChoiceMenu, "Max Depth", "ply", IDM_DEPTH_CHOICE_FIRST, ChoiceKind::Depth);
    setUp(threadChoiceMenu, "Threads", "", IDM_THREAD_CHOICE_FIRST, ChoiceKind::Threads);
    GuiHost* host = guiHost();
    if (!host) return;
    build(hashChoiceMenu, *host, hashChoiceEntries(), getIntSetting(activeSettings, "HashMB"));
    build(depthChoiceMenu, *host, depthChoiceEntries(), NoDepthLimitChoice);
    build(threadChoiceMenu, *host, threadChoiceEntries(hardwareThreads), engine.threadCount);
}

void addChoiceItem(ChoiceMenu& menu, int32_t value) {
    char text[ChoiceTextSize];
    std::snprintf(text, sizeof text, "%d %s", value, menu.unit);
    if (GuiHost* host = guiHost()) host->appendMenuItem(menu.popup, menu.firstId + int(menu.values.size()), text);
    // The value is pushed after the item is added, so the id uses the count before it, which is
    // its index.
    menu.values.push_back(value);
}

std::string choiceCaption(const ChoiceMenu& menu, int32_t value) {
    char text[ChoiceTextSize];
    std::snprintf(text, sizeof text, "%s = %d %s", menu.title, value, menu.unit);
    return text;
}

void checkChoiceItem(ChoiceMenu& menu, int32_t value) {
    GuiHost* host = guiHost();
    if (!host) return;
    // A value not in the list leaves no item checked, but the caption still names it.
    for (size_t k = 0; k < menu.values.size(); k++) host->checkMenuItem(menu.firstId + int(k), menu.values[k] == value);
    host->setMenuItemText(menu.parent, menu.position, choiceCaption(menu, value).c_str());
}

bool onChoiceCommand(ChoiceMenu& menu, int id) {
    // Ids of other popups fall outside this range, as do separators, whose id is not in it.
    if (id < menu.firstId || id >= menu.firstId + int(menu.values.size())) return false;
    int32_t value = menu.values[size_t(id - menu.firstId)];
    checkChoiceItem(menu, value);
    switch (menu.kind) {
    case ChoiceKind::Threads: chooseThreads(value); break;
    case ChoiceKind::Hash: chooseHash(value); break;
    case ChoiceKind::Depth: chooseDepth(value); break;
    }
    return true;
}
