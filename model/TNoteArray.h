// The owning list of notes in title order. A note inserted later goes after every note whose
// title compares equal to its own. Positions are zero-based and dense.
//
// File readers and writers use a second TNoteArray that only borrows its notes: they always
// empty it with Flush(TShouldDelete::No) before it is destroyed.
//
// Insertion is lazy so that bulk imports are not quadratic: a note arriving out of order joins
// an unsorted tail, which is stably sorted and merged in at the next positional access. The
// order that results is exactly the order of one sorted insertion after another. A single note
// added to a settled list (the editing case) goes straight to its place with Insert.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model/TVelNote.h"

enum class TShouldDelete { No, Yes };

class TNoteArray {
public:
    TNoteArray() = default;
    ~TNoteArray();
    TNoteArray(const TNoteArray&) = delete;
    TNoteArray& operator=(const TNoteArray&) = delete;

    // Sorted insertion; takes ownership. When the list cannot grow, std::bad_alloc leaves the
    // list as it was and the note with the caller.
    void Add(TVelNote* note);
    // Sorted insertion found by binary search (after every equal title); takes ownership and
    // returns the note's position. Out of memory as for Add.
    int Insert(TVelNote* note);
    // Adds many notes, as one Add after another would. All or nothing.
    void AddAll(std::span<TVelNote* const> notes);

    // Position of this very note object, or -1. The pointer is only compared, never followed,
    // so one to a note already deleted is safely not found; that costs a pass over the list.
    int IndexOf(const TVelNote* note) const;
    // Position of a note known to be alive, or -1: a binary search by its title, then its
    // identity among the equal titles only.
    int Locate(const TVelNote& note) const;
    unsigned Count() const { return static_cast<unsigned>(Items.size()); }
    TVelNote* At(size_t i) const
    {
        Settle();
        return Items[i];
    }

    // Removes the entry at i, closing the gap; destroys the note when asked. Positions
    // beyond the list are ignored.
    void Detach(size_t i, TShouldDelete del);
    void Flush(TShouldDelete del = TShouldDelete::Yes);

    // Iteration in title order.
    auto begin() const
    {
        Settle();
        return Items.cbegin();
    }
    auto end() const
    {
        Settle();
        return Items.cend();
    }

private:
    void Settle() const
    {
        if (SortedCount != Items.size())
            Merge();
    }
    void Merge() const;

    mutable std::vector<TVelNote*> Items;
    mutable size_t SortedCount = 0; // Items[0, SortedCount) is in title order
};
