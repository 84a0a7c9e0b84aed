#include "model/TNoteArray.h"

#include <algorithm>

namespace {

bool PointerTitleLess(const TVelNote* a, const TVelNote* b)
{
    return TitleLess(*a, *b);
}

} // namespace

TNoteArray::~TNoteArray()
{
    Flush(TShouldDelete::Yes);
}

void TNoteArray::Add(TVelNote* note)
{
    Items.push_back(note);
    // Arriving in title order (the common case) keeps the list settled.
    if (SortedCount + 1 == Items.size()
        && (SortedCount == 0 || !TitleLess(*note, *Items[SortedCount - 1])))
        SortedCount = Items.size();
}

int TNoteArray::Insert(TVelNote* note)
{
    Settle();
    const auto at = std::upper_bound(Items.begin(), Items.end(), note, PointerTitleLess);
    const auto position = at - Items.begin();
    Items.insert(at, note);
    SortedCount = Items.size();
    return static_cast<int>(position);
}

void TNoteArray::AddAll(std::span<TVelNote* const> notes)
{
    Items.reserve(Items.size() + notes.size());
    for (TVelNote* note : notes)
        Add(note); // cannot throw after the reserve
}

void TNoteArray::Merge() const
{
    const auto middle = Items.begin() + static_cast<std::ptrdiff_t>(SortedCount);
    // Stable sorting keeps equal titles of the tail in arrival order, and the merge puts them
    // after the equal titles already placed: the classic backward-scanning insertion's order.
    std::stable_sort(middle, Items.end(), PointerTitleLess);
    std::inplace_merge(Items.begin(), middle, Items.end(), PointerTitleLess);
    SortedCount = Items.size();
}

int TNoteArray::IndexOf(const TVelNote* note) const
{
    Settle();
    const auto it = std::find(Items.begin(), Items.end(), note);
    return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

int TNoteArray::Locate(const TVelNote& note) const
{
    Settle();
    // Only the notes whose titles equal this one's are compared by identity.
    const auto [first, last]
        = std::equal_range(Items.begin(), Items.end(), &note, PointerTitleLess);
    const auto it = std::find(first, last, &note);
    return it == last ? -1 : static_cast<int>(it - Items.begin());
}

void TNoteArray::Detach(size_t i, TShouldDelete del)
{
    if (i >= Items.size())
        return;
    Settle();
    TVelNote* note = Items[i];
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
    SortedCount = Items.size();
    if (del == TShouldDelete::Yes)
        delete note;
}

void TNoteArray::Flush(TShouldDelete del)
{
    if (del == TShouldDelete::Yes)
        for (TVelNote* note : Items)
            delete note;
    Items.clear();
    SortedCount = 0;
}
