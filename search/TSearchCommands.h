// The Find, Replace, Next and Goto commands of the notes view, over the view and document seen
// through TKSearchTarget. The dialogs and the goto prompt are reached through TKSearchDialogs
// so the commands run without widgets. Messages go through the desktop seam.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "search/TKSearchString.h"
#include "search/TKSearchTarget.h"
#include "settings/TSearchConfig.h"

class TKSearchDialogs {
public:
    virtual ~TKSearchDialogs() = default;
    // Run the Find or Replace dialog; true when a new current pattern was made.
    virtual bool ExecuteFind(std::string_view initialText) = 0;
    virtual bool ExecuteReplace(std::string_view initialText) = 0;
    // The platform's text-input dialog; nullopt on Cancel.
    virtual std::optional<std::string> InputText(
        std::string_view caption, std::string_view prompt, std::string_view initial, int maxChars)
        = 0;
};

// The search flags of the options as they are now.
int SearchFlags(const TSearchConfig& config);

// The replacement for one match: every '%' of the replacement text becomes the matched text,
// except a '%' that the replacement text itself writes as "\%", which stays as typed.
std::string ExpandReplacement(std::string_view replaceText, std::string_view matched);

class TSearchCommands {
public:
    TSearchCommands(TKSearchTarget& target, TKSearchDialogs& dialogs, TSearchConfig& state);

    void CmFind();
    void CmReplace();
    void CmNext();
    // Next in the other direction than the options say.
    void CmPrevious();
    void CmGoto();

    bool CeFind() const;
    bool CeReplace() const;
    bool CeNext() const;
    bool CeGoto() const;

    // Selects the next match of the current pattern, in this note or, with AllNotes, in the
    // following (or preceding) ones; false when there is none. Needs a valid pattern.
    bool FindNext();

private:
    std::string SelectedText() const;
    bool FindNextMatch();
    std::optional<int> FindInEditor(TKSearchString& pattern, int flags);
    void RunReplacements();
    bool OfferToWrap(int startNote, int startPos) const;

    TKSearchTarget& Target;
    TKSearchDialogs& Dialogs;
    TSearchConfig& State;
    // The zero-length match the last search selected, so that Next steps past it.
    int EmptyMatchNote = -1;
    int EmptyMatchPos = -1;
};
