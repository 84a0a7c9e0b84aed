/*
 * Merges a conflict copy's notes into a document and then checks the outcome. The texts that must
 * survive are worked out from the copy and the base beforehand, and the merged document is
 * searched for them afterwards.
 */
#include "document/ConflictCopyMerge.h"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_set>

#include "document/MergeBaseStore.h"
#include "document/TVelDocument.h"

namespace {

std::vector<const TVelNote*> NotesOf(const TNoteArray& notes)
{
    return std::vector<const TVelNote*>(notes.begin(), notes.end());
}

// The texts of the copy's notes that the base does not hold (all of them without one): what
// the merge must keep.
std::vector<uint64_t> TextsToKeep(
    const TNoteArray& theirs, const std::optional<std::vector<TNoteFingerprint>>& base)
{
    const std::span<const TNoteFingerprint> baseNotes
        = base ? *base : std::span<const TNoteFingerprint> {};
    std::vector<uint64_t> texts;
    for (const TVelNote* note : theirs) {
        const TNoteFingerprint f = FingerprintOf(*note);
        if (std::find(baseNotes.begin(), baseNotes.end(), f) == baseNotes.end())
            texts.push_back(f.Text);
    }
    return texts;
}

// Compares text fingerprints as a set: titles do not count, and one note satisfies two equal
// texts. With no texts to keep the answer is true.
bool HoldsTexts(const TNoteArray& notes, const std::vector<uint64_t>& texts)
{
    std::unordered_set<uint64_t> present;
    for (const TVelNote* note : notes)
        present.insert(FingerprintOf(*note).Text);
    return std::all_of(
        texts.begin(), texts.end(), [&](uint64_t text) { return present.contains(text); });
}

} // namespace

TCopyMerge MergeConflictCopy(TVelDocument& doc, const std::string& file,
    const std::vector<TNoteFingerprint>& fileVersion, TNoteArray& theirs, int64_t when)
{
    const std::optional<std::vector<TNoteFingerprint>> base
        = MergeBaseFor(file, fileVersion, FingerprintsOf(NotesOf(theirs)));
    // Taken before the merge, because MergeNotesIn receives theirs as a changeable array and it
    // need not be intact afterwards.
    const std::vector<uint64_t> keep = TextsToKeep(theirs, base);
    TCopyMerge merge;
    merge.Counts = doc.MergeNotesIn(theirs, base ? &*base : nullptr, MergeTimeText(when));
    merge.Kept = HoldsTexts(doc.GetNotes(), keep);
    return merge;
}
