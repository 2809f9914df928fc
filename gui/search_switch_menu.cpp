// Developer switch menu items.
#include "gui/search_switch_menu.h"

#include <cstdio>
#include <cstring>

#include "search/engine_state.h"
#include "common/run_mode.h"
#include "gui/hash_commands.h"
#include "gui/main_window.h"
#include "gui/resource_ids.h"
#include "search/search_switches.h"

namespace {

// Room for the newline, the label, " = " and "true" or "false"; snprintf cuts off a longer text.
constexpr int SwitchTextSize = 80;

}  // namespace

void buildSearchSwitchItems() {
    GuiHost* host = guiHost();
    if (!host) return;
    for (int row = 0; row < SearchSwitchRowCount; row++) {
        // Row r always gets id IDM_SWITCH_FIRST + r, which is the id toggleSearchSwitch checks and
        // unchecks.
        host->appendMenuItem(MENU_POS_DEVELOP, IDM_SWITCH_FIRST + row, searchSwitchRows[row].label);
        host->checkMenuItem(IDM_SWITCH_FIRST + row, searchSwitch(row) != 0);
    }
}

void toggleSearchSwitch(int row) {
    if (row < 0 || row >= SearchSwitchRowCount) return;
    uint8_t& value = searchSwitch(row);
    // Any nonzero value counts as on and becomes 0.
    value = value ? 0 : 1;
    if (GuiHost* host = guiHost()) host->checkMenuItem(IDM_SWITCH_FIRST + row, value != 0);
    // The hash is emptied even when the interface is hidden; only the status text depends on that.
    if (searchSwitchRows[row].clearsTable) clearHashStopped();
    if (!interfaceVisible()) return;
    char text[SwitchTextSize];
    std::snprintf(text, sizeof text, "\n%s = %s", searchSwitchRows[row].label, value ? "true" : "false");
    guiHost()->setControlText(statusWindow(), IDC_STATUS_TEXT, text);
}

int searchSwitchRowOf(const char* label) {
    // Exact, case-sensitive match; the first matching row wins.
    for (int row = 0; row < SearchSwitchRowCount; row++)
        if (std::strcmp(searchSwitchRows[row].label, label) == 0) return row;
    return -1;
}
