// The numeric choice popups of the "Search" menu (Hash Size, Max Depth,
// Threads): their items, the check mark on the value in force, the caption
// that names it, and what choosing a value does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/gui_host.h"

enum class ChoiceKind : int { Threads = 0, Hash = 1, Depth = 2 };

struct ChoiceMenu {
    GuiMenu popup = -1;
    int position = 0;  // index of the popup's item in the parent menu
    GuiMenu parent = 0;
    const char* title = "";
    const char* unit = "";
    std::vector<int32_t> values;  // item k has the id firstId + k
    int firstId = 0;
    ChoiceKind kind = ChoiceKind::Threads;
};

extern ChoiceMenu hashChoiceMenu;
extern ChoiceMenu depthChoiceMenu;
extern ChoiceMenu threadChoiceMenu;

// An entry of a popup's item list: a value, or a separator (no value).
struct ChoiceEntry {
    bool separator;
    int32_t value;
    bool operator==(const ChoiceEntry&) const = default;
};
std::vector<ChoiceEntry> hashChoiceEntries();
std::vector<ChoiceEntry> depthChoiceEntries();
// 1 to 8; above 8 hardware threads (counted up to 256) a separator, half of
// them from 18 on, one less than all, and all.
std::vector<ChoiceEntry> threadChoiceEntries(unsigned hardwareThreads);

// Creates the three popups under "Search" and checks their starting values.
void buildChoiceMenus(unsigned hardwareThreads);
void addChoiceItem(ChoiceMenu& menu, int32_t value);
void checkChoiceItem(ChoiceMenu& menu, int32_t value);
// True when the id belongs to the popup (it is then handled).
bool onChoiceCommand(ChoiceMenu& menu, int id);
// "%s = %d %s" of title, value and unit.
std::string choiceCaption(const ChoiceMenu& menu, int32_t value);
