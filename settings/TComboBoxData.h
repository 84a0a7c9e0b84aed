// The transfer data of a drop-down combo box: its item strings with their item data, and the
// selection. A dialog's rule half fills it; the Qt form shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TComboBoxData {
    std::vector<std::string> Strings;
    std::vector<uint32_t> ItemDatas;
    int SelIndex = -1; // -1: nothing selected
    std::string Selection; // the edit field's text

    void Clear()
    {
        Strings.clear();
        ItemDatas.clear();
        SelIndex = -1;
        Selection.clear();
    }

    void AddString(const std::string& text, bool selected = false)
    {
        Strings.push_back(text);
        ItemDatas.push_back(0);
        if (selected) {
            SelIndex = static_cast<int>(Strings.size()) - 1;
            Selection = text;
        }
    }
};
