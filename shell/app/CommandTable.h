// The program's menus, accelerators and tool bar as data: main menu 100, the context menus 101
// (editor) and 102 (title list), accelerator table 100 and the tool-bar buttons in their order.
// Header-only so that any shell folder can build menus from it without linking the application.
#pragma once

#include <span>

enum class TMenuEntryKind { Item, Separator, Popup, EndPopup };

struct TMenuEntry {
    TMenuEntryKind Kind;
    int Id; // the command; for a popup, the id of its hint string (0: none)
    const char* Text; // with "&" before the mnemonic and "\t" before the key text
    bool Grey; // starts disabled
};

// Keys in Qt's portable text form ("Ctrl+N", "Shift+Del").
struct TAccelEntry {
    int Id;
    const char* Keys;
};

namespace MenuTable {

using enum TMenuEntryKind;

// clang-format off
inline constexpr TMenuEntry MainMenu[] = {
    { Popup, 24330, "&File", false },
        { Item, 24331, "&New\tCtrl+N", false },
        { Item, 24332, "&Open...\tCtrl+O", false },
        { Separator, 0, nullptr, false },
        { Item, 24333, "&Save\tCtrl+S", true },
        { Item, 24334, "Save &As...\tCtrl+Shift+S", true },
        { Item, 102, "&Write...", true },
        { Item, 101, "&Insert...", true },
        { Separator, 0, nullptr, false },
        { Item, 24340, "Print Pre&view...", true },
        { Item, 24337, "&Print...\tCtrl+P", true },
        { Item, 24338, "P&rint Setup...", true },
        { Separator, 0, nullptr, false },
        { Item, 191, "Recent File", true },
        { Separator, 0, nullptr, false },
        { Item, 24310, "E&xit\tAlt+F4", false },
    { EndPopup, 0, nullptr, false },
    { Popup, 24320, "&Edit", false },
        { Item, 24321, "&Undo\tCtrl+Z", true },
        { Item, 202, "&Redo\tCtrl+Y", true },
        { Separator, 0, nullptr, false },
        { Item, 24322, "Cu&t\tCtrl+X", true },
        { Item, 24323, "&Copy\tCtrl+C", true },
        { Item, 24324, "&Paste\tCtrl+V", true },
        { Item, 24325, "Cle&ar\tDel", true },
        { Item, 24326, "Cl&ear All\tCtrl+Del", true },
        { Separator, 0, nullptr, false },
        { Item, 201, "Select A&ll\tCtrl+Shift+A", true },
    { EndPopup, 0, nullptr, false },
    { Popup, 300, "&Note", false },
        { Item, 301, "&Add...\tCtrl+A", true },
        { Item, 302, "Cu&t", true },
        { Item, 303, "&Copy", true },
        { Item, 304, "&Paste", true },
        { Item, 305, "&Delete", true },
        { Separator, 0, nullptr, false },
        { Item, 306, "D&uplicate", true },
        { Item, 307, "&Rename...\tCtrl+R", true },
        { Item, 308, "R&evert", true },
    { EndPopup, 0, nullptr, false },
    { Popup, 24350, "&Search", false },
        { Item, 24351, "&Find...\tCtrl+F", true },
        { Item, 24352, "&Replace...\tCtrl+H", true },
        { Item, 24353, "&Next\tF3", true },
        { Item, 24354, "Pre&vious\tShift+F3", true },
        { Separator, 0, nullptr, false },
        { Item, 401, "&Goto...\tCtrl+G", true },
        { Item, 402, "Fi&lter\tCtrl+L", true },
    { EndPopup, 0, nullptr, false },
    { Popup, 0, "&Tool", false },
        { Item, 501, "&Autodial...\tF5", true },
        { Item, 503, "&Timestamp\tCtrl+T", true },
        { Item, 502, "&Fill Text\tF8", true },
        // The Options popup's first item is 552, yet it shows the hint of 551.
        { Popup, 551, "&Options", false },
            { Item, 552, "&Editor...", false },
            { Item, 553, "&Page Setup...", false },
            { Item, 551, "&Autodial...", false },
            { Item, 555, "&File...", false },
        { EndPopup, 0, nullptr, false },
        { Separator, 0, nullptr, false },
        { Item, 590, "AddOn", true },
    { EndPopup, 0, nullptr, false },
    { Popup, 24380, "&Help", false },
        { Item, 24381, "&Contents", false },
        { Item, 24382, "&Using help", false },
        { Item, 901, "&Reference", false },
        { Separator, 0, nullptr, false },
        { Item, 24389, "&About...", false },
    { EndPopup, 0, nullptr, false },
};

inline constexpr TMenuEntry EditorContextMenu[] = {
    { Item, 24322, "Cu&t", false },
    { Item, 24321, "&Undo", false },
    { Item, 24323, "&Copy", false },
    { Item, 24324, "&Paste", false },
    { Item, 24325, "Cle&ar", false },
};

inline constexpr TMenuEntry TitleListContextMenu[] = {
    { Item, 301, "&Add", false },
    { Item, 302, "Cu&t", false },
    { Item, 303, "&Copy", false },
    { Item, 304, "&Paste", false },
    { Item, 305, "&Delete", false },
    { Item, 306, "D&uplicate", false },
    { Item, 307, "&Rename", false },
};

// A command may have several keys; each is its own entry.
inline constexpr TAccelEntry Accelerators[] = {
    { 24331, "Ctrl+N" }, { 24332, "Ctrl+O" }, { 24333, "Ctrl+S" }, { 24337, "Ctrl+P" },
    { 24310, "Alt+F4" },
    { 24321, "Ctrl+Z" }, { 24321, "Alt+Backspace" },
    { 24322, "Ctrl+X" }, { 24322, "Shift+Del" },
    { 24323, "Ctrl+C" }, { 24323, "Ctrl+Ins" },
    { 24324, "Ctrl+V" }, { 24324, "Shift+Ins" },
    { 24326, "Ctrl+Del" },
    { 301, "Ctrl+A" }, { 301, "F7" },
    { 307, "Ctrl+R" }, { 307, "F6" },
    { 391, "Alt+Home" }, { 392, "Alt+End" }, { 393, "Alt+PgDown" }, { 394, "Alt+PgUp" },
    { 24351, "Ctrl+F" }, { 24353, "F3" }, { 401, "Ctrl+G" },
    { 501, "F5" }, { 503, "Ctrl+T" }, { 502, "F8" },
    // Keys a Linux desktop user expects, beside the program's own.
    { 24310, "Ctrl+Q" }, { 24334, "Ctrl+Shift+S" }, { 202, "Ctrl+Y" }, { 202, "Ctrl+Shift+Z" },
    { 201, "Ctrl+Shift+A" }, { 307, "F2" }, { 24352, "Ctrl+H" }, { 24354, "Shift+F3" },
    { 402, "Ctrl+L" },
};

// 0 stands for a separator.
inline constexpr int ToolBar[] = {
    24331, 24332, 24333, 0, 24322, 24323, 24324, 24321, 0, 24351, 24353, 24352, 0, 301, 503, 0,
    24337, 24340, 0, 24381,
};
// clang-format on

} // namespace MenuTable

// The entries of menu resource id (100, 101 or 102); empty for any other.
inline std::span<const TMenuEntry> MenuResource(int id)
{
    switch (id) {
    case 100:
        return MenuTable::MainMenu;
    case 101:
        return MenuTable::EditorContextMenu;
    case 102:
        return MenuTable::TitleListContextMenu;
    default:
        return {};
    }
}
