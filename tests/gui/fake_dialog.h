// A dialog without a window: control texts, check boxes and list boxes are
// maps that a test fills before a command and reads afterwards.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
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
    // Boxes that sort their lines as they are added, without regard to case,
    // like the combo boxes with CBS_SORT.
    std::set<int> sortedLists;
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
    void listAdd(int id, const std::string& text) override {
        std::vector<std::string>& lines = lists[id];
        if (!sortedLists.count(id)) {
            lines.push_back(text);
            return;
        }
        auto lower = [](const std::string& s) {
            std::string out = s;
            for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
            return out;
        };
        auto at = std::upper_bound(lines.begin(), lines.end(), text,
                                   [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
        lines.insert(at, text);
    }
    std::string listText(int id, int index) override {
        const std::vector<std::string>& lines = lists[id];
        return index >= 0 && index < static_cast<int>(lines.size()) ? lines[size_t(index)] : std::string();
    }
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
