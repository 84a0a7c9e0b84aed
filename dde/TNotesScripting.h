// The stateless scripting interface: whole-note operations, each one call with no conversation
// to hold, over the same application the Editor topic drives. A note is named by its id (its
// serial, valid while the program runs, see ScriptNotes.h) or by its title, where titles that
// occur twice name the first in list order. Every change goes through the document's note
// operations, so the changed flag, the view and the advise loops follow as for the menus.
// Titles and texts are Windows-1252 bytes here; the transport converts them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dde/TKDdeApplication.h"
#include "search/TKSearchString.h"

class TNotesScripting {
public:
    enum class TRefusal { None, NoSuchNote, Refused };
    struct TOutcome {
        TRefusal Refusal = TRefusal::None;
        std::string Reason;
        int Position = -1; // AddNote, RenameNote: where the note went
        uint32_t Id = 0; // AddNote: the new note's id
        bool Ok() const { return Refusal == TRefusal::None; }
    };
    struct TMatch {
        int Note;
        int Position;
        std::string Title;
    };
    struct TSearchResult {
        std::vector<TMatch> Matches;
        bool Truncated = false; // more matches than the limit were found
    };
    struct TListed {
        uint32_t Id;
        std::string Title;
    };

    // A Search answer holds at most this many matches, so it stays far inside the bus's limit.
    static constexpr size_t MaxMatches = 100000;

    explicit TNotesScripting(TKDdeApplication& application)
        : App(application)
    {
    }

    // The position of the first note titled title, or -1.
    int Find(std::string_view title) const;
    // The id of the first note titled title, or 0.
    uint32_t IdOf(std::string_view title) const;

    std::vector<std::string> ListTitles() const;
    std::vector<TListed> ListNotes() const;
    // The text with the editor's pending edits; nullopt when no note has the title or id.
    std::optional<std::string> GetNote(std::string_view title);
    std::optional<std::string> GetNoteById(uint32_t id);
    TOutcome SetNote(std::string_view title, std::string text);
    TOutcome SetNoteById(uint32_t id, std::string text);
    TOutcome AddNote(std::string title, std::string text);
    TOutcome DeleteNote(std::string_view title);
    TOutcome DeleteNoteById(uint32_t id);
    TOutcome RenameNote(std::string_view oldTitle, std::string newTitle);
    TOutcome RenameNoteById(uint32_t id, std::string newTitle);
    // Every match in list order, as the Next command would step through them, after the first
    // skip and up to MaxMatches; nullopt with the refusal's reason when the pattern cannot be
    // searched for (a regular expression takes no ignoreCase, as in velctl).
    std::optional<TSearchResult> Search(std::string_view pattern, bool regex, bool ignoreCase,
        std::string* refusal = nullptr, size_t skip = 0);

    // A search in progress: the pattern, where the next slice goes on, and what it found.
    struct TSearchProgress {
        std::unique_ptr<TKSearchString> Pattern;
        int Flags = 0;
        size_t Note = 0; // in list order
        int From = 0; // in that note's text
        size_t Skip = 0; // matches still to pass over
        TSearchResult Result;
    };
    // Search in slices, so that a long one lets the user's events run between them: null with
    // the refusal where Search refuses; then ContinueSearch until it says done. Each slice
    // searches the notes as they are when it runs.
    std::unique_ptr<TSearchProgress> StartSearch(std::string_view pattern, bool regex,
        bool ignoreCase, std::string* refusal = nullptr, size_t skip = 0);
    // Searches on for about slice (at least one step); true when progress.Result is the answer.
    bool ContinueSearch(TSearchProgress& progress, std::chrono::steady_clock::duration slice);

private:
    // The document when it may be changed, else the refusal in outcome.
    TVelDocument* Writable(TOutcome& outcome);
    // The note's position when it exists and the document may change, else -1 and the refusal.
    int Target(std::string_view title, TOutcome& outcome);
    int TargetId(uint32_t id, TOutcome& outcome);
    TOutcome SetAt(int position, std::string text, TOutcome outcome);
    TOutcome RenameAt(int position, std::string newTitle, TOutcome outcome);
    std::optional<std::string> TextAt(int position);

    TKDdeApplication& App;
};
