// The transfer records of the Find and Replace dialogs: what the forms show and hand back.
// The rule half (SearchDialogs.h) fills them from the search settings before a dialog runs and
// reads them after OK; one record of each kind lives for the whole run.
#pragma once

#include "settings/TComboBoxData.h"

struct KSearchDialogXfer {
    TComboBoxData FindData; // 210
    int CaseSensitive = 0; // 212
    int WholeWordsBox = 0; // 217
    int RegexBox = 0; // 220
    int ForwardBox = 0; // 222
    int BackwardBox = 0; // 224
    int AllNotesBox = 0; // 211
};

struct KReplaceDialogXfer {
    TComboBoxData FindData; // 210
    TComboBoxData ReplaceData; // 232
    int CaseSensitive = 0; // 212
    int WholeWordsBox = 0; // 217
    int RegexBox = 0; // 220
    int PromptBox = 0; // 234
    int ForwardBox = 0; // 222
    int BackwardBox = 0; // 224
    int AllNotesBox = 0; // 211
};
