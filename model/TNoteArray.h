// The owning list of notes in title order: notes come in as unique_ptr and go out as read-only
// views. A note inserted later goes after every note whose title compares equal to its own.
// Positions are zero-based and dense. The notes sit in blocks of a few hundred, so an insert or
// a removal moves one block's pointers and a count per block, not the whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/TVelNote.h"

// A note named by a question that is still open, to be found again when it is answered. The
// list finds it if it is still there, wherever it moved, and never takes another note for it:
// not a note of the same title, nor a new note made at the address of the freed one.
struct TNoteKey {
    const TVelNote* Note = nullptr; // followed only while no note has left the list since
    uint32_t Serial = 0; // 0: no note
    std::string Title; // its title when the key was made
    uint64_t Departures = 0; // the list's counts when the key was made
    uint64_t Retitles = 0;
};

class TNoteArray {
public:
    using TOwned = std::unique_ptr<TVelNote>;

    // Visits the notes in title order.
    template <typename TNote> class TBasicIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TNote*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TNote*;

        TBasicIterator() = default;
        TNote* operator*() const { return (*Block)[Offset]; }
        TBasicIterator& operator++()
        {
            if (++Offset == Block->size()) {
                ++Block;
                Offset = 0;
            }
            return *this;
        }
        TBasicIterator operator++(int)
        {
            TBasicIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const TBasicIterator&) const = default;

    private:
        friend class TNoteArray;
        TBasicIterator(const std::vector<TVelNote*>* block, size_t offset)
            : Block(block)
            , Offset(offset)
        {
        }
        const std::vector<TVelNote*>* Block = nullptr;
        size_t Offset = 0;
    };
    using TIterator = TBasicIterator<const TVelNote>;

    TNoteArray() = default;
    ~TNoteArray();
    TNoteArray(const TNoteArray&) = delete;
    TNoteArray& operator=(const TNoteArray&) = delete;

    // Sorted insertion, lazily so that bulk imports are not quadratic: a note arriving out of
    // order joins an unsorted tail, which is stably sorted and merged in at the next positional
    // access, giving exactly the order of one sorted insertion after another. When the list
    // cannot grow, std::bad_alloc leaves it as it was (the note is freed).
    void Add(TOwned note);
    // Sorted insertion found by binary search (after every equal title); returns the note's
    // position. Out of memory as for Add.
    int Insert(TOwned note);
    // Moves every note of from into this list, as one Add after another would; from ends
    // empty. All or nothing: std::bad_alloc leaves both lists unchanged.
    void TakeAll(TNoteArray& from);

    // Position of a note known to be in the list, or -1: a binary search by its title, then
    // its identity among the equal titles only.
    int Locate(const TVelNote& note) const;
    // The key of the note at position i (no note for a position beyond the list).
    TNoteKey KeyOf(size_t i) const;
    // Where the key's note is now, or -1 once it is gone. While no note has left the list
    // since the key was made this is Locate; after that only notes still in the list are read,
    // those of the key's title first, and the whole list only if a rename came in between.
    int Find(const TNoteKey& key) const;

    unsigned Count() const { return static_cast<unsigned>(Sorted + Tail.size()); }
    // The note at i; i must be below the count.
    const TVelNote* At(size_t i) const
    {
        Settle();
        const size_t b = BlockOf(i);
        return Blocks[b][i - Starts[b]];
    }
    // The note at i to change; never its title, which Retitle changes.
    TVelNote* Edit(size_t i)
    {
        Settle();
        const size_t b = BlockOf(i);
        return Blocks[b][i - Starts[b]];
    }

    // Gives the note at i a new title and moves it to its place after every equal title;
    // returns the new position, or -1 (nothing changed) for a position beyond the list or
    // when the list cannot make room.
    int Retitle(size_t i, std::string title);
    // Takes the note at i out of the list, closing the gap; null for a position beyond it.
    [[nodiscard]] TOwned Remove(size_t i);
    // Frees every note.
    void Flush();

    // For a process whose work ends with it (velctl): lists destroyed from here on leave their
    // notes to the process's exit, which gives all its memory back at once, where freeing a
    // million notes one by one costs more than reading them did. The notes stay reachable, so
    // a leak checker finds nothing lost.
    static void LeaveNotesToExit();

    // Iteration in title order.
    TIterator begin() const
    {
        Settle();
        return { Blocks.data(), 0 };
    }
    TIterator end() const
    {
        Settle();
        return { Blocks.data() + Blocks.size(), 0 };
    }

private:
    // A block takes this many notes in order before the next begins, and splits in two once an
    // insert takes it past twice as many.
    static constexpr size_t BlockSize = 256;
    // The notes of the blocks, for the list itself to give new places.
    using TMutable = TBasicIterator<TVelNote>;

    void Settle() const
    {
        if (!Tail.empty())
            Merge();
    }
    // May throw std::bad_alloc, leaving the list as it was.
    void Merge() const;
    // Replaces the storage by the notes of order, which holds every note of Blocks and Tail
    // (and of the donor's, which ends empty) once. May throw std::bad_alloc before anything
    // changes.
    void Rebuild(const std::vector<TVelNote*>& order, TNoteArray* donor) const;
    size_t BlockOf(size_t i) const;
    // The first position whose title compares greater than title (Upper) or not less (Lower).
    size_t UpperBound(std::string_view title) const;
    size_t LowerBound(std::string_view title) const;
    void Shift(size_t fromBlock, std::ptrdiff_t by);
    void SplitIfFull(size_t b);
    void SwapStorage(TNoteArray& other) noexcept;
    void Abandon() noexcept;

    // The list owns every note of Blocks and Tail. Plain pointers, so that a block's insert
    // is one memmove.
    mutable std::vector<std::vector<TVelNote*>> Blocks; // in title order, none empty
    mutable std::vector<size_t> Starts; // Starts[b]: the position of Blocks[b].front()
    mutable std::vector<TVelNote*> Tail; // arrived out of order, not merged yet
    mutable size_t Sorted = 0; // the notes in Blocks
    uint64_t Departures = 0; // notes that left the list (removed, freed or moved out)
    uint64_t Retitles = 0;
};
