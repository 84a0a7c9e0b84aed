// The stateless scripting interface: whole-note operations named by title, each one call with
// no conversation to hold, over the same application the Editor topic drives. Titles that occur
// twice name the first in list order. Every change goes through the document's note operations,
// so the changed flag, the view and the advise loops follow as for the menus. Titles and texts
// are Windows-1252 bytes here; the transport converts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dde/TKDdeApplication.h"

class TNotesScripting {
public:
    enum class TRefusal { None, NoSuchNote, Refused };
    struct TOutcome {
        TRefusal Refusal = TRefusal::None;
        std::string Reason;
        int Position = -1; // AddNote: where the note went
        bool Ok() const { return Refusal == TRefusal::None; }
    };
    struct TMatch {
        int Note;
        int Position;
        std::string Title;
    };

    explicit TNotesScripting(TKDdeApplication& application)
        : App(application)
    {
    }

    // The position of the first note titled title, or -1.
    int Find(std::string_view title) const;

    std::vector<std::string> ListTitles() const;
    // The text with the editor's pending edits; nullopt when no note has the title.
    std::optional<std::string> GetNote(std::string_view title);
    TOutcome SetNote(std::string_view title, std::string text);
    TOutcome AddNote(std::string title, std::string text);
    TOutcome DeleteNote(std::string_view title);
    TOutcome RenameNote(std::string_view oldTitle, std::string newTitle);
    // Every match in list order, as the Next command would step through them; nullopt when the
    // regular expression does not compile.
    std::optional<std::vector<TMatch>> Search(
        std::string_view pattern, bool regex, bool ignoreCase);

private:
    // The document when it may be changed, else the refusal in outcome.
    TVelDocument* Writable(TOutcome& outcome);
    // The note's position when it exists and the document may change, else -1 and the refusal.
    int Target(std::string_view title, TOutcome& outcome);

    TKDdeApplication& App;
};
