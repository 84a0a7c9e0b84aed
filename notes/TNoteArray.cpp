#include "notes/TNoteArray.h"

#include <algorithm>
#include <new>

TNoteArray::~TNoteArray() { Flush(TShouldDelete::Yes); }

bool TNoteArray::Add(TVelNote* note)
{
    // The list is sorted, so the place the classic backward scan stops at is the upper bound:
    // after every note whose title is not greater than the new one.
    try {
        if (Items.empty() || !TitleLess(*note, *Items.back())) {
            Items.push_back(note); // the common case: notes arriving in title order
            return true;
        }
        auto pos = std::upper_bound(Items.begin(), Items.end(), note,
            [](const TVelNote* a, const TVelNote* b) { return TitleLess(*a, *b); });
        Items.insert(pos, note);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TNoteArray::AddAll(std::span<TVelNote* const> notes)
{
    if (notes.empty())
        return true;
    auto less = [](const TVelNote* a, const TVelNote* b) { return TitleLess(*a, *b); };
    try {
        const size_t oldCount = Items.size();
        Items.reserve(oldCount + notes.size());
        Items.insert(Items.end(), notes.begin(), notes.end());
        const auto middle = Items.begin() + static_cast<std::ptrdiff_t>(oldCount);
        // Stable: equal new titles keep their arrival order, and inplace_merge puts them after
        // the equal titles already present, exactly as one Add after another would.
        if (!std::is_sorted(middle, Items.end(), less))
            std::stable_sort(middle, Items.end(), less);
        if (oldCount > 0 && less(*middle, *(middle - 1)))
            std::inplace_merge(Items.begin(), middle, Items.end(), less);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int TNoteArray::IndexOf(const TVelNote* note) const
{
    auto it = std::find(Items.begin(), Items.end(), note);
    return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

void TNoteArray::Detach(size_t i, TShouldDelete del)
{
    if (i >= Items.size())
        return;
    TVelNote* note = Items[i];
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
    if (del == TShouldDelete::Yes)
        delete note;
}

void TNoteArray::Flush(TShouldDelete del)
{
    if (del == TShouldDelete::Yes)
        for (TVelNote* note : Items)
            delete note;
    Items.clear();
}
