// The search state of a run: the find and replace histories (owned here and stored), the
// current pattern, the options of the last Find or Replace dialog (reset at every start) and the
// last goto text. Owned by whoever runs the searches (the shell's wiring, velctl, each test) and
// handed to the search commands, the dialogs and the settings' load and save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "settings/TKHistoryList.h"

class TKSearchString;

class TSearchConfig {
public:
    TSearchConfig();

    std::unique_ptr<TKHistoryList> FindHistory;
    // The pattern of the last confirmed dialog; its one owner is this object. A shared_ptr only
    // because the pattern type belongs to search/, which is built on top of settings/.
    std::shared_ptr<TKSearchString> CurrentPattern;
    std::unique_ptr<TKHistoryList> ReplaceHistory;
    std::string ReplaceText;
    int32_t Forward = 1;
    int32_t AllNotes = 1;
    int32_t RegularExpression = 0;
    int32_t WholeWords = 0;
    int32_t PromptOnReplace = 1;
    int32_t IgnoreCase = 1;
    std::string GotoText;
    int32_t ReplaceAll = 0;
    // Set while a command of an encrypted document asks: what it is given stays in memory.
    bool EntriesPrivate = false;
    bool GotoPrivate = false; // GotoText was typed there and is not saved
};
