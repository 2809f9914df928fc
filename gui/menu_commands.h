// The commands of the main window's menu: the CHESSMENU items, the items
// added at run time, and a few ids that only code sends.
#pragma once

#include <span>

struct MenuCommand {
    int id;
    void (*action)();
};

std::span<const MenuCommand> menuCommandTable();
const MenuCommand* findMenuCommand(int id);
// onMenuCommand is declared in gui/gui_host.h.
