// Two versions of a notes file compared note by note, for velctl diff: a note of both is the
// same; of the rest, a note of A is followed into B by its title (its text changed), else by
// its text (it was renamed); what is left was removed from A or added in B. Duplicates pair
// in list order. The pairing points into the caller's notes.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "model/TVelNote.h"

struct TNotePairing {
    std::vector<const TVelNote*> Removed; // in A's order
    std::vector<const TVelNote*> Added; // in B's order
    std::vector<std::pair<const TVelNote*, const TVelNote*>> Changed; // A's note, B's; A's order

    bool Same() const { return Removed.empty() && Added.empty() && Changed.empty(); }
};

TNotePairing PairNotes(std::span<const TVelNote* const> a, std::span<const TVelNote* const> b);
