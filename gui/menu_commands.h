// The commands of the main window's menu: the CHESSMENU items, the items
// added at run time, and a few ids that only code sends.
#pragma once

#include <span>

struct MenuCommand {
    int id;
    void (*action)();
    // False while the command's work belongs to a part of the interface that
    // is not built yet; the action then does nothing.
    bool built;
};

std::span<const MenuCommand> menuCommandTable();
const MenuCommand* findMenuCommand(int id);
// onMenuCommand is declared in gui/gui_host.h.
