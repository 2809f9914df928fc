// A dialog without a window: control texts, check boxes and list boxes are
// maps that a test fills before a command and reads afterwards.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gui/dialog_host.h"

class FakeDialog : public DialogControls {
public:
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::map<int, bool> enabled;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> selections;
    bool ended = false;
    int result = 0;

    std::string text(int id) override { return texts[id]; }
    void setText(int id, const std::string& text) override { texts[id] = text; }
    bool checked(int id) override { return checks[id]; }
    void setChecked(int id, bool on) override { checks[id] = on; }
    void enable(int id, bool on) override { enabled[id] = on; }
    void listReset(int id) override {
        lists[id].clear();
        selections[id] = -1;
    }
    void listAdd(int id, const std::string& text) override { lists[id].push_back(text); }
    int listSelection(int id) override {
        auto it = selections.find(id);
        return it == selections.end() ? -1 : it->second;
    }
    void listSelect(int id, int index) override {
        selections[id] = index >= 0 && index < static_cast<int>(lists[id].size()) ? index : -1;
    }
    void end(int code) override {
        ended = true;
        result = code;
    }

    // Presses a button: the command the window would send.
    bool press(DialogLogic& logic, int id) { return logic.onCommand(*this, id, 0); }
};
