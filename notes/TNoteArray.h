// The owning list of notes in title order. A note inserted later goes after every note whose
// title compares equal to its own. Positions are zero-based and dense.
//
// File readers and writers use a second TNoteArray that only borrows its notes: they always
// empty it with Flush(TShouldDelete::No) before it is destroyed.
#pragma once

#include "notes/TVelNote.h"

#include <cstddef>
#include <span>
#include <vector>

enum class TShouldDelete { No, Yes };

class TNoteArray {
public:
    TNoteArray() = default;
    ~TNoteArray();
    TNoteArray(const TNoteArray&) = delete;
    TNoteArray& operator=(const TNoteArray&) = delete;

    // Sorted insertion; takes ownership on success. False only when the list cannot grow.
    [[nodiscard]] bool Add(TVelNote* note);
    // Inserts many notes at once, in the same order as adding them one by one would give,
    // in O((n + m) log m). Takes ownership of all of them on success; false (nothing inserted)
    // when the list cannot grow.
    [[nodiscard]] bool AddAll(std::span<TVelNote* const> notes);

    // Position of this very note object, or -1.
    int IndexOf(const TVelNote* note) const;
    unsigned Count() const { return static_cast<unsigned>(Items.size()); }
    TVelNote* At(size_t i) const { return Items[i]; }

    // Removes the entry at i, closing the gap; destroys the note when asked. Positions
    // beyond the list are ignored.
    void Detach(size_t i, TShouldDelete del);
    void Flush(TShouldDelete del = TShouldDelete::Yes);

    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::vector<TVelNote*> Items;
};
