/*
 * Keeps notes in title order in a chain of short blocks, so an insertion or removal shifts one
 * block's pointers rather than the whole list's. Starts holds the position of each block's first
 * note and Sorted the number of notes in blocks; both must follow every block edit. Add parks
 * out-of-order arrivals in Tail and Merge later sorts them in, so code that works by position
 * settles the list first. No block may stay empty, since the searches read each block's last note.
 * Departures and Retitles count removals and renames, which tells Find how much of a key still
 * holds.
 */
#include "notes/TNoteArray.h"

#include <algorithm>
#include <new>

#include "platform/TitleOrder.h"

namespace {

bool PointerTitleLess(const TVelNote* a, const TVelNote* b)
{
    return TitleLess(*a, *b);
}

} // namespace

TNoteArray::~TNoteArray() = default;

// A title equal to the last one is appended behind it. Once Tail holds anything, later arrivals
// join it whatever their title, so Tail stays in arrival order.
bool TNoteArray::Add(TOwned note)
{
    if (!note)
        return false;
    try {
        // Arriving in title order (the common case) keeps the list settled.
        if (Tail.empty() && (Sorted == 0 || !TitleLess(*note, *Blocks.back().back()))) {
            if (Blocks.empty() || Blocks.back().size() >= BlockSize) {
                std::vector<TOwned> block;
                block.reserve(BlockSize);
                // Room in Starts is made before Blocks changes, so the last push_back cannot throw
                // and leave a block without a start.
                Starts.reserve(Starts.size() + 1);
                block.push_back(std::move(note));
                Blocks.push_back(std::move(block));
                Starts.push_back(Sorted);
            } else {
                Blocks.back().push_back(std::move(note));
            }
            ++Sorted;
        } else {
            Tail.push_back(std::move(note));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int TNoteArray::Insert(TOwned note)
{
    if (!note)
        return -1;
    try {
        Settle();
        const size_t position = UpperBound(note->Title());
        if (Blocks.empty())
            return Add(std::move(note)) ? 0 : -1;
        // At a block boundary the note could end one block or start the next: the next, unless
        // it goes after the last note.
        const size_t b = position == Sorted ? Blocks.size() - 1 : BlockOf(position);
        std::vector<TOwned>& block = Blocks[b];
        block.insert(
            block.begin() + static_cast<std::ptrdiff_t>(position - Starts[b]), std::move(note));
        ++Sorted;
        // Shifting comes first: SplitIfFull gives the new block a correct start, which a later
        // shift would push one too far.
        Shift(b + 1, +1);
        SplitIfFull(b);
        return static_cast<int>(position);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

bool TNoteArray::TakeAll(TNoteArray& from)
{
    if (&from == this)
        return true;
    try {
        from.Settle();
        if (from.Count() == 0)
            return true;
        if (Count() == 0) {
            SwapStorage(from);
        } else {
            Settle();
            // Stable: of equal titles, the ones already here come first.
            std::vector<TVelNote*> order;
            order.reserve(Sorted + from.Sorted);
            std::merge(TMutable(Blocks.data(), 0), TMutable(Blocks.data() + Blocks.size(), 0),
                TMutable(from.Blocks.data(), 0),
                TMutable(from.Blocks.data() + from.Blocks.size(), 0), std::back_inserter(order),
                PointerTitleLess);
            Rebuild(order, &from);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Keys made by from hold pointers to notes it no longer owns; the new count stops Find from
    // following them.
    ++from.Departures;
    return true;
}

void TNoteArray::Merge() const
{
    std::vector<TVelNote*> tail(Tail.size());
    std::transform(Tail.begin(), Tail.end(), tail.begin(), [](const TOwned& n) { return n.get(); });
    // Stable sorting keeps equal titles of the tail in arrival order, and the merge puts them
    // after the equal titles already placed: the classic backward-scanning insertion's order.
    std::stable_sort(tail.begin(), tail.end(), PointerTitleLess);
    std::vector<TVelNote*> order;
    order.reserve(Sorted + tail.size());
    std::merge(TMutable(Blocks.data(), 0), TMutable(Blocks.data() + Blocks.size(), 0), tail.begin(),
        tail.end(), std::back_inserter(order), PointerTitleLess);
    Rebuild(order, nullptr);
}

// order must name each note of this list, and of donor if given, exactly once: the old owners let
// go of all of them, and only those in order are owned again.
void TNoteArray::Rebuild(const std::vector<TVelNote*>& order, TNoteArray* donor) const
{
    const size_t count = order.size();
    // Rounds up: with a BlockSize of 4, 10 notes give (10 + 3) / 4 = 3 blocks, starting at 0, 4
    // and 8.
    const size_t blockCount = (count + BlockSize - 1) / BlockSize;
    std::vector<std::vector<TOwned>> blocks(blockCount);
    std::vector<size_t> starts(blockCount);
    for (size_t b = 0; b < blockCount; ++b) {
        blocks[b].reserve(BlockSize);
        starts[b] = b * BlockSize;
    }
    // Everything is allocated; from here on nothing can fail, so no note is owned twice or
    // not at all.
    auto disown = [](std::vector<std::vector<TOwned>>& from, std::vector<TOwned>& tail) {
        for (std::vector<TOwned>& block : from)
            for (TOwned& note : block)
                (void)note.release();
        for (TOwned& note : tail)
            (void)note.release();
        from.clear();
        tail.clear();
    };
    disown(Blocks, Tail);
    if (donor) {
        disown(donor->Blocks, donor->Tail);
        donor->Starts.clear();
        donor->Sorted = 0;
    }
    for (size_t i = 0; i < count; ++i)
        blocks[i / BlockSize].emplace_back(order[i]);
    Blocks.swap(blocks);
    Starts.swap(starts);
    Sorted = count;
}

// Finds the last block starting at or before i. With Starts 0, 4, 8 and i = 4, upper_bound stops
// at index 2, giving block 1. i = Sorted gives the last block; with no blocks the subtraction
// would wrap.
size_t TNoteArray::BlockOf(size_t i) const
{
    return static_cast<size_t>(std::upper_bound(Starts.begin(), Starts.end(), i) - Starts.begin())
        - 1;
}

// Finds the block by its last note, then the place inside it. With blocks (A, B) and (B, C), title
// B gives 3 here and 1 from LowerBound, so the equal titles are at positions 1 and 2.
size_t TNoteArray::UpperBound(std::string_view title) const
{
    auto notAfter
        = [title](const TVelNote& note) { return CompareTitles(title, note.Title()) >= 0; };
    const auto block = std::partition_point(Blocks.begin(), Blocks.end(),
        [&](const std::vector<TOwned>& b) { return notAfter(*b.back()); });
    if (block == Blocks.end())
        return Sorted;
    const auto in = std::partition_point(
        block->begin(), block->end(), [&](const TOwned& note) { return notAfter(*note); });
    return Starts[static_cast<size_t>(block - Blocks.begin())]
        + static_cast<size_t>(in - block->begin());
}

size_t TNoteArray::LowerBound(std::string_view title) const
{
    auto before = [title](const TVelNote& note) { return CompareTitles(note.Title(), title) < 0; };
    const auto block = std::partition_point(Blocks.begin(), Blocks.end(),
        [&](const std::vector<TOwned>& b) { return before(*b.back()); });
    if (block == Blocks.end())
        return Sorted;
    const auto in = std::partition_point(
        block->begin(), block->end(), [&](const TOwned& note) { return before(*note); });
    return Starts[static_cast<size_t>(block - Blocks.begin())]
        + static_cast<size_t>(in - block->begin());
}

void TNoteArray::Shift(size_t fromBlock, std::ptrdiff_t by)
{
    for (size_t b = fromBlock; b < Starts.size(); ++b)
        Starts[b] = static_cast<size_t>(static_cast<std::ptrdiff_t>(Starts[b]) + by);
}

// A block grown past twice its size gives its upper half to a new block after it. Without the
// memory for that it simply stays long.
void TNoteArray::SplitIfFull(size_t b)
{
    const size_t size = Blocks[b].size();
    if (size <= 2 * BlockSize)
        return;
    try {
        // With a BlockSize of 4, a block of 9 keeps 4 notes and passes on 5. All allocation
        // happens before the first pointer moves, so a failure leaves the block whole.
        const size_t half = size / 2;
        std::vector<TOwned> upper;
        upper.reserve(std::max(size - half, BlockSize));
        Blocks.reserve(Blocks.size() + 1);
        Starts.reserve(Starts.size() + 1);
        std::move(Blocks[b].begin() + static_cast<std::ptrdiff_t>(half), Blocks[b].end(),
            std::back_inserter(upper));
        Blocks[b].resize(half);
        Blocks.insert(Blocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
        Starts.insert(Starts.begin() + static_cast<std::ptrdiff_t>(b) + 1, Starts[b] + half);
    } catch (const std::bad_alloc&) {
    }
}

void TNoteArray::SwapStorage(TNoteArray& other) noexcept
{
    Blocks.swap(other.Blocks);
    Starts.swap(other.Starts);
    Tail.swap(other.Tail);
    std::swap(Sorted, other.Sorted);
}

int TNoteArray::Locate(const TVelNote& note) const
{
    Settle();
    // Only the notes whose titles equal this one's are compared by identity.
    const size_t last = UpperBound(note.Title());
    for (size_t i = LowerBound(note.Title()); i < last; ++i)
        if (At(i) == &note)
            return static_cast<int>(i);
    return -1;
}

TNoteKey TNoteArray::KeyOf(size_t i) const
{
    if (i >= Count())
        return {};
    const TVelNote* note = At(i);
    return { note, note->Serial(), note->Title(), Departures, Retitles };
}

int TNoteArray::Find(const TNoteKey& key) const
{
    if (key.Serial == 0)
        return -1;
    // No note has left since the key was made, so its note is still here and may be read.
    if (key.Departures == Departures && key.Note)
        return Locate(*key.Note);
    // From here the key's pointer may dangle, so only its title and serial are used.
    Settle();
    const size_t last = UpperBound(key.Title);
    for (size_t i = LowerBound(key.Title); i < last; ++i)
        if (At(i)->Serial() == key.Serial)
            return static_cast<int>(i);
    // With no rename since, the note would have been in the title's range, so the full scan is
    // skipped.
    if (key.Retitles == Retitles)
        return -1;
    // A rename since may have taken it under another title.
    int position = 0;
    for (const TVelNote* note : *this) {
        if (note->Serial() == key.Serial)
            return position;
        ++position;
    }
    return -1;
}

int TNoteArray::Retitle(size_t i, std::string title)
{
    if (i >= Count())
        return -1;
    try {
        Settle();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The new place among the other notes: a binary search that steps over the note itself.
    size_t lo = 0, hi = Sorted - 1;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        // mid counts among the other Sorted - 1 notes, so from i on the real index is one higher.
        // Renaming B to CC in A, B, C, D compares with C, then D, and ends at target 2.
        if (CompareTitles(title, At(mid < i ? mid : mid + 1)->Title()) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    const size_t target = lo;
    const size_t b = BlockOf(i);
    const size_t tb = BlockOf(target);
    std::vector<TOwned>& from = Blocks[b];
    const auto at = from.begin() + static_cast<std::ptrdiff_t>(i - Starts[b]);
    if (tb == b) {
        const auto to = from.begin() + static_cast<std::ptrdiff_t>(target - Starts[b]);
        if (to < at)
            std::rotate(to, at, at + 1);
        else
            std::rotate(at, at + 1, to + 1);
    } else {
        // Towards the end the note goes after the note now at target, else before it.
        std::vector<TOwned>& dest = Blocks[tb];
        // With Starts 0 and 4, moving from 1 to 5 inserts at offset 5 - 4 + 1 = 2; block 1 then
        // starts at 3, so the note ends up at 5.
        const size_t offset = target - Starts[tb] + (target > i ? 1 : 0);
        try {
            dest.reserve(dest.size() + 1);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        // Nothing below can fail.
        TOwned note = std::move(*at);
        from.erase(at);
        dest.insert(dest.begin() + static_cast<std::ptrdiff_t>(offset), std::move(note));
        // One note left b and one joined tb, so only the starts between them move; blocks beyond
        // keep theirs.
        if (b < tb)
            for (size_t k = b + 1; k <= tb; ++k)
                --Starts[k];
        else
            for (size_t k = tb + 1; k <= b; ++k)
                ++Starts[k];
        const bool emptied = from.empty();
        if (emptied) {
            Blocks.erase(Blocks.begin() + static_cast<std::ptrdiff_t>(b));
            Starts.erase(Starts.begin() + static_cast<std::ptrdiff_t>(b));
        }
        // Erasing block b in front of tb has moved tb down by one.
        SplitIfFull(emptied && b < tb ? tb - 1 : tb);
    }
    // The title changes only now, so a failure above returns with the note still under its old
    // title and in its old place.
    Edit(target)->SetTitle(std::move(title));
    ++Retitles;
    return static_cast<int>(target);
}

TNoteArray::TOwned TNoteArray::Remove(size_t i)
{
    if (i >= Count())
        return nullptr;
    Settle();
    const size_t b = BlockOf(i);
    std::vector<TOwned>& block = Blocks[b];
    const auto at = block.begin() + static_cast<std::ptrdiff_t>(i - Starts[b]);
    TOwned note = std::move(*at);
    block.erase(at);
    --Sorted;
    Shift(b + 1, -1);
    if (block.empty()) {
        Blocks.erase(Blocks.begin() + static_cast<std::ptrdiff_t>(b));
        Starts.erase(Starts.begin() + static_cast<std::ptrdiff_t>(b));
    }
    // Find must stop using the pointers in older keys, as the caller may now free the note.
    ++Departures;
    return note;
}

void TNoteArray::Flush()
{
    Blocks.clear();
    Starts.clear();
    Tail.clear();
    Sorted = 0;
    // As in Remove, the notes that earlier keys point to are gone.
    ++Departures;
}
