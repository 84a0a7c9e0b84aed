// The note-by-note merge of two versions of one notes file: ours (the document, or the first
// file) and theirs (the file as another writer left it), against their common base when it is
// known. Notes have no identity beyond their contents, so a note is followed from the base by
// its exact contents, else by its title (its text changed), else by its text (it was renamed).
// Nothing is ever dropped that one side changed: a note changed differently on both sides is
// kept twice, theirs under a marked title. The merge only reads its inputs and says what the
// result holds; the caller builds the result from the notes it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/TVelNote.h"

// What the merge knows of a base note: hashes of its title and text. Enough to tell an
// unchanged note from a changed one, and small enough to remember between runs.
struct TNoteFingerprint {
    uint64_t Title = 0;
    uint64_t Text = 0;
    bool operator==(const TNoteFingerprint&) const = default;
};

// For hash maps keyed by fingerprint: both halves are hashes already.
struct TNoteFingerprintHash {
    size_t operator()(const TNoteFingerprint& p) const
    {
        return static_cast<size_t>(p.Title ^ (p.Text * 0x9E3779B97F4A7C15ull));
    }
};

// The fingerprint of a note: a stable 64-bit hash (XXH3) of its title bytes and of its text
// bytes, the same in every run and on every machine.
TNoteFingerprint FingerprintOf(const TVelNote& note);
TNoteFingerprint FingerprintOf(std::string_view title, std::string_view text);

enum class TMergeSide { Ours, Theirs };

// One note of the merged result: a note of ours or of theirs, under its own title, or under
// the marked title of a conflict.
struct TMergedNote {
    const TVelNote* Note = nullptr; // one of the notes the merge was given
    TMergeSide Side = TMergeSide::Ours;
    std::string MarkedTitle; // empty: the note's own title
};

// What the merge did, as the user is told.
struct TMergeCounts {
    unsigned Added = 0; // notes of theirs added (added there, or changed there and removed here)
    unsigned Changed = 0; // notes whose change there replaced our unchanged note
    unsigned Removed = 0; // notes of ours removed because they were removed there
    unsigned Conflicts = 0; // notes changed on both sides (kept twice) or changed on one side
                            // and removed on the other (kept)
    bool operator==(const TMergeCounts&) const = default;
};

struct TMergeResult {
    std::vector<TMergedNote> Notes; // the whole result, in no particular order
    TMergeCounts Counts;
};

struct TMergeInput {
    // The notes as both sides last agreed on them. A two-way merge (no base known) leaves
    // HasBase false: every note of one side that the other lacks is then kept.
    std::span<const TNoteFingerprint> Base;
    bool HasBase = false;
    std::span<const TVelNote* const> Ours;
    std::span<const TVelNote* const> Theirs;
    // Put into the marked title of a conflict: when theirs was written, "2027-01-03 10:15".
    std::string TheirTime;
};

// The merge:
// - a note identical on both sides is kept once (unchanged, changed alike or added alike);
// - a note added on one side is kept;
// - a base note removed on one side and unchanged on the other is removed;
// - a base note changed on one side and unchanged on the other takes the change;
// - a base note changed on one side and removed on the other keeps the change (a conflict);
// - a base note changed differently on both sides keeps ours under its title and theirs under
//   the marked title (a conflict); so does a note added on both sides under one title with
//   different texts.
// Its time grows linearly with the notes (hash maps by fingerprint and by title and text
// hash), however many notes share a title or a text.
TMergeResult MergeNotes(const TMergeInput& input);

// A conflict's title for theirs: "Title (changed elsewhere 2027-01-03 10:15)", the title cut
// so the whole stays within a title's limit.
std::string MarkedTitle(std::string_view title, std::string_view theirTime);

// The local time of a file's modification time (seconds since 1970) as TheirTime shows it.
std::string MergeTimeText(int64_t seconds);
