#include "model/TNoteArray.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "model/TitleOrder.h"

namespace {

bool NotesLeftToExit = false;

bool PointerTitleLess(const TVelNote* a, const TVelNote* b)
{
    return TitleLess(*a, *b);
}

// Below this many notes a sort collates at each comparison; from here it collates each title once.
constexpr size_t KeyedFrom = 64;

// A stable sort in title order. Many titles are collated once each, into keys compared as
// bytes: collating at every comparison makes a large import pay the collator n log n times.
void SortByTitle(std::vector<TVelNote*>& notes)
{
    if (notes.size() < KeyedFrom) {
        std::stable_sort(notes.begin(), notes.end(), PointerTitleLess);
        return;
    }
    // The keys lie in one buffer: a million small strings would cost as much to allocate and
    // free as the sort itself. Each key's first bytes travel with it, so most comparisons read
    // nothing else.
    struct TKeyed {
        uint64_t Head; // the first 8 bytes, big-endian, 0 after a shorter key's end
        size_t Offset;
        size_t Length;
        TVelNote* Note;
    };
    std::string keys;
    std::vector<TKeyed> keyed;
    keyed.reserve(notes.size());
    for (TVelNote* note : notes) {
        const std::string key = TitleSortKey(note->Title());
        uint64_t head = 0;
        for (size_t i = 0; i < 8; ++i)
            head = head << 8 | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0);
        keyed.push_back({ head, keys.size(), key.size(), note });
        keys += key;
    }
    const char* base = keys.data();
    std::stable_sort(keyed.begin(), keyed.end(), [base](const TKeyed& a, const TKeyed& b) {
        if (a.Head != b.Head)
            return a.Head < b.Head;
        const int order = std::string_view(base + a.Offset, a.Length)
                              .compare(std::string_view(base + b.Offset, b.Length));
        if (order)
            return order < 0;
        return a.Note->Title() < b.Note->Title();
    });
    for (size_t i = 0; i < notes.size(); ++i)
        notes[i] = keyed[i].Note;
}

// The first note of a block for which holds is false (holds is true for a prefix). The notes
// lie scattered on the heap, so while one is compared the two the next step may need are
// fetched.
template <typename TPredicate>
size_t PartitionPoint(const std::vector<TVelNote*>& block, TPredicate holds)
{
    const TVelNote* const* notes = block.data();
    size_t first = 0, count = block.size();
    while (count > 0) {
        const size_t half = count / 2;
        __builtin_prefetch(notes[first + half / 2]);
        if (count - half > 1)
            __builtin_prefetch(notes[first + half + 1 + (count - half - 1) / 2]);
        if (holds(*notes[first + half])) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

// Room for one more element, growing geometrically as push_back would; may throw
// std::bad_alloc, changing nothing.
template <typename T> void ReserveOneMore(std::vector<T>& v)
{
    if (v.size() == v.capacity())
        v.reserve(2 * v.size() + 1);
}

} // namespace

TNoteArray::~TNoteArray()
{
    if (NotesLeftToExit)
        Abandon();
    else
        Flush();
}

void TNoteArray::LeaveNotesToExit()
{
    NotesLeftToExit = true;
}

// The blocks move, the notes stay where they are.
void TNoteArray::Abandon() noexcept
{
    static auto* const kept = new std::vector<std::vector<TVelNote*>>; // never freed
    static std::mutex lock;
    try {
        std::lock_guard guard(lock);
        kept->reserve(kept->size() + Blocks.size() + 1);
        for (std::vector<TVelNote*>& block : Blocks)
            kept->push_back(std::move(block));
        kept->push_back(std::move(Tail));
    } catch (const std::bad_alloc&) {
    }
    Flush(); // whatever could not be kept
}

void TNoteArray::Add(TOwned note)
{
    if (!note)
        return;
    // Arriving in title order (the common case) keeps the list settled.
    if (Tail.empty() && (Sorted == 0 || !TitleLess(*note, *Blocks.back().back()))) {
        if (Blocks.empty() || Blocks.back().size() >= BlockSize) {
            std::vector<TVelNote*> block;
            block.reserve(BlockSize);
            ReserveOneMore(Starts);
            block.push_back(note.get());
            Blocks.push_back(std::move(block));
            Starts.push_back(Sorted);
        } else {
            Blocks.back().push_back(note.get());
        }
        ++Sorted;
    } else {
        Tail.push_back(note.get());
    }
    (void)note.release();
}

int TNoteArray::Insert(TOwned note)
{
    if (!note)
        return -1;
    Settle();
    const size_t position = UpperBound(note->Title());
    if (Blocks.empty()) {
        Add(std::move(note));
        return 0;
    }
    // At a block boundary the note could end one block or start the next: the next, unless
    // it goes after the last note.
    const size_t b = position == Sorted ? Blocks.size() - 1 : BlockOf(position);
    std::vector<TVelNote*>& block = Blocks[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(position - Starts[b]), note.get());
    (void)note.release();
    ++Sorted;
    Shift(b + 1, +1);
    SplitIfFull(b);
    return static_cast<int>(position);
}

void TNoteArray::TakeAll(TNoteArray& from)
{
    if (&from == this)
        return;
    from.Settle();
    if (from.Count() == 0)
        return;
    if (Count() == 0) {
        SwapStorage(from);
    } else {
        Settle();
        // Stable: of equal titles, the ones already here come first.
        std::vector<TVelNote*> order;
        order.reserve(Sorted + from.Sorted);
        std::merge(TMutable(Blocks.data(), 0), TMutable(Blocks.data() + Blocks.size(), 0),
            TMutable(from.Blocks.data(), 0), TMutable(from.Blocks.data() + from.Blocks.size(), 0),
            std::back_inserter(order), PointerTitleLess);
        Rebuild(order, &from);
    }
    ++from.Departures;
}

void TNoteArray::Merge() const
{
    // Stable sorting keeps equal titles of the tail in arrival order, and the merge puts them
    // after the equal titles already placed: the classic backward-scanning insertion's order.
    // Should what follows fail, a sorted tail is as good as any.
    std::vector<TVelNote*> order;
    order.reserve(Sorted + Tail.size());
    if (Tail.size() >= KeyedFrom && Tail.size() >= Sorted) {
        // A large arrival: merging would collate at each of its steps, where sorting the placed
        // notes in with it (they come first, so they stay first among equals) collates each
        // title once.
        std::copy(TMutable(Blocks.data(), 0), TMutable(Blocks.data() + Blocks.size(), 0),
            std::back_inserter(order));
        order.insert(order.end(), Tail.begin(), Tail.end());
        SortByTitle(order);
    } else {
        SortByTitle(Tail);
        std::merge(TMutable(Blocks.data(), 0), TMutable(Blocks.data() + Blocks.size(), 0),
            Tail.begin(), Tail.end(), std::back_inserter(order), PointerTitleLess);
    }
    Rebuild(order, nullptr);
}

void TNoteArray::Rebuild(const std::vector<TVelNote*>& order, TNoteArray* donor) const
{
    const size_t count = order.size();
    const size_t blockCount = (count + BlockSize - 1) / BlockSize;
    std::vector<std::vector<TVelNote*>> blocks(blockCount);
    std::vector<size_t> starts(blockCount);
    for (size_t b = 0; b < blockCount; ++b) {
        blocks[b].reserve(BlockSize);
        starts[b] = b * BlockSize;
    }
    // Everything is allocated; from here on nothing can fail, so no note is held twice or
    // not at all.
    for (size_t i = 0; i < count; ++i)
        blocks[i / BlockSize].push_back(order[i]);
    Tail.clear();
    if (donor) {
        donor->Blocks.clear();
        donor->Tail.clear();
        donor->Starts.clear();
        donor->Sorted = 0;
    }
    Blocks.swap(blocks);
    Starts.swap(starts);
    Sorted = count;
}

size_t TNoteArray::BlockOf(size_t i) const
{
    return static_cast<size_t>(std::upper_bound(Starts.begin(), Starts.end(), i) - Starts.begin())
        - 1;
}

size_t TNoteArray::UpperBound(std::string_view title) const
{
    auto notAfter
        = [title](const TVelNote& note) { return CompareTitles(title, note.Title()) >= 0; };
    const auto block = std::partition_point(Blocks.begin(), Blocks.end(),
        [&](const std::vector<TVelNote*>& b) { return notAfter(*b.back()); });
    if (block == Blocks.end())
        return Sorted;
    return Starts[static_cast<size_t>(block - Blocks.begin())] + PartitionPoint(*block, notAfter);
}

size_t TNoteArray::LowerBound(std::string_view title) const
{
    auto before = [title](const TVelNote& note) { return CompareTitles(note.Title(), title) < 0; };
    const auto block = std::partition_point(Blocks.begin(), Blocks.end(),
        [&](const std::vector<TVelNote*>& b) { return before(*b.back()); });
    if (block == Blocks.end())
        return Sorted;
    return Starts[static_cast<size_t>(block - Blocks.begin())] + PartitionPoint(*block, before);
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
        const size_t half = size / 2;
        std::vector<TVelNote*> upper;
        upper.reserve(std::max(size - half, BlockSize));
        ReserveOneMore(Blocks);
        ReserveOneMore(Starts);
        upper.assign(Blocks[b].begin() + static_cast<std::ptrdiff_t>(half), Blocks[b].end());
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
    Settle();
    const size_t last = UpperBound(key.Title);
    for (size_t i = LowerBound(key.Title); i < last; ++i)
        if (At(i)->Serial() == key.Serial)
            return static_cast<int>(i);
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
        if (CompareTitles(title, At(mid < i ? mid : mid + 1)->Title()) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    const size_t target = lo;
    const size_t b = BlockOf(i);
    const size_t tb = BlockOf(target);
    std::vector<TVelNote*>& from = Blocks[b];
    const auto at = from.begin() + static_cast<std::ptrdiff_t>(i - Starts[b]);
    if (tb == b) {
        const auto to = from.begin() + static_cast<std::ptrdiff_t>(target - Starts[b]);
        if (to < at)
            std::rotate(to, at, at + 1);
        else
            std::rotate(at, at + 1, to + 1);
    } else {
        // Towards the end the note goes after the note now at target, else before it.
        std::vector<TVelNote*>& dest = Blocks[tb];
        const size_t offset = target - Starts[tb] + (target > i ? 1 : 0);
        try {
            ReserveOneMore(dest);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        // Nothing below can fail.
        TVelNote* note = *at;
        from.erase(at);
        dest.insert(dest.begin() + static_cast<std::ptrdiff_t>(offset), note);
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
        SplitIfFull(emptied && b < tb ? tb - 1 : tb);
    }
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
    std::vector<TVelNote*>& block = Blocks[b];
    const auto at = block.begin() + static_cast<std::ptrdiff_t>(i - Starts[b]);
    TOwned note(*at);
    block.erase(at);
    --Sorted;
    Shift(b + 1, -1);
    if (block.empty()) {
        Blocks.erase(Blocks.begin() + static_cast<std::ptrdiff_t>(b));
        Starts.erase(Starts.begin() + static_cast<std::ptrdiff_t>(b));
    }
    ++Departures;
    return note;
}

void TNoteArray::Flush()
{
    for (const std::vector<TVelNote*>& block : Blocks)
        for (TVelNote* note : block)
            delete note;
    for (TVelNote* note : Tail)
        delete note;
    Blocks.clear();
    Starts.clear();
    Tail.clear();
    Sorted = 0;
    ++Departures;
}
