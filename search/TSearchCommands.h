// The Find, Replace, Next and Goto commands of the notes view, over the view and document seen
// through TKSearchTarget. The dialogs and the goto prompt are reached through TKSearchDialogs
// so the commands run without widgets; their questions, messages, beeps and wait cursor go to
// the desktop they are handed. The search settings are the caller's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TKDesktop.h"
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
    TSearchCommands(
        TKSearchTarget& target, TKSearchDialogs& dialogs, TSearchConfig& state, TKDesktop& user);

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

    // The editor as the search sees it. During Replace All without prompts, the run moves
    // through the notes on its own, working on a copy of each note's text; the notes it leaves
    // changed are stored in one batch, and the note it ends in gets one editor update (Flush),
    // so the run stays linear in the text and lays out no note it passes through.
    struct TTextView {
        std::string_view Text; // the editor's text from Base on
        int Base;
    };
    // The editor's text from at most UnitContext bytes before `from` on (a whole-word test
    // reads the character before a match, and a start inside a character moves to its end).
    TTextView EditorText(int from);
    int CharacterAfter(int pos);
    TKSearchTarget::TSelection Selection();
    void SetSelection(int start, int end);
    void ReplaceSelection(std::string_view text);
    // The note the search is in: the run's own during Replace All without prompts.
    int CurrentNote() const;
    // The current note stored (or its copy set aside) and note made current.
    void MoveTo(int note);
    void Flush();

    TKSearchTarget& Target;
    TKSearchDialogs& Dialogs;
    TSearchConfig& State;
    TKDesktop& User;
    // The copy's text is Head followed by Tail from TailPos: replacing forwards appends to Head
    // and moves TailPos on, so no step moves the rest of the note. The bytes of Tail before
    // TailPos repeat Head's last UnitContext bytes (as many as fit), so the text from that far
    // before the gap is contiguous.
    static constexpr size_t UnitContext = 4; // the longest UTF-8 character
    struct TEditorCopy {
        bool Active = false;
        bool Loaded = false;
        bool Changed = false;
        int Note = -1; // the note the copy is of
        std::vector<TKSearchTarget::TNoteText> Left; // the changed notes the run moved on from
        std::string Head, Tail;
        size_t TailPos = 0;
        TKSearchTarget::TSelection Selected { 0, 0 };

        size_t Size() const { return Head.size() + Tail.size() - TailPos; }
        // Makes the whole text Tail (Head empty), for a step before the gap.
        void Join();
        void Replace(size_t start, size_t end, std::string_view text);
        std::string Text() const { return Head + Tail.substr(TailPos); }
    };
    void LoadCopy();
    TEditorCopy Copy;
    // The zero-length match the last search selected, so that Next steps past it.
    int EmptyMatchNote = -1;
    int EmptyMatchPos = -1;
};
