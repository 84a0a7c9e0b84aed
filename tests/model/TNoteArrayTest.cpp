#include "model/TNoteArray.h"

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using TList = std::vector<const TVelNote*>;

TList Positions(const TNoteArray& list)
{
    return TList(list.begin(), list.end());
}

// Adds a new note and returns it, still owned by the list.
const TVelNote* Put(TNoteArray& list, const char* title, const char* text = "")
{
    auto note = std::make_unique<TVelNote>(title, text);
    const TVelNote* kept = note.get();
    list.Add(std::move(note));
    return kept;
}

TEST(TVelNote, CheckValueIsCrc32OfTitleThenText)
{
    EXPECT_EQ(TVelNote("abc", "").CheckValue(), 0x352441C2u);
    EXPECT_EQ(TVelNote("a", "bc").CheckValue(), 0x352441C2u); // no separator
    EXPECT_EQ(TVelNote().CheckValue(), 0u);
}

TEST(TVelNote, CopiesKeepTheCaretNewNotesStartAtZero)
{
    TVelNote n("t", "text");
    EXPECT_EQ(n.Caret(), 0u);
    n.SetCaret(3);
    TVelNote copy(n);
    EXPECT_EQ(copy.Caret(), 3u);
    EXPECT_EQ(copy.Title(), "t");
    // A copy is another note; assignment changes contents, not identity.
    EXPECT_NE(copy.Serial(), n.Serial());
    const uint32_t serial = copy.Serial();
    copy = TVelNote("u", "");
    EXPECT_EQ(copy.Serial(), serial);
    EXPECT_EQ(copy.Title(), "u");
}

TEST(TNoteArray, EqualTitlesKeepArrivalOrder)
{
    TNoteArray list;
    const TVelNote* b1 = Put(list, "b", "1");
    EXPECT_EQ(list.Locate(*b1), 0);
    const TVelNote* a = Put(list, "a");
    EXPECT_EQ(list.Locate(*a), 0);
    const TVelNote* b2 = Put(list, "b", "2");
    EXPECT_EQ(list.Locate(*b2), 2);
    EXPECT_EQ(Positions(list), (TList { a, b1, b2 }));
}

// A single insert finds its place by binary search, after every equal title; Locate finds a
// note among equal titles by identity and gives -1 for one that is not in the list.
TEST(TNoteArray, InsertGoesAfterEqualTitlesAndLocateFindsTheVeryNote)
{
    TNoteArray list;
    const TVelNote* b1 = Put(list, "b", "1");
    const TVelNote* c = Put(list, "c");
    auto a = std::make_unique<TVelNote>("a", "");
    auto b2 = std::make_unique<TVelNote>("b", "2");
    const TList expected { a.get(), b1, b2.get(), c };
    EXPECT_EQ(list.Insert(std::move(a)), 0);
    EXPECT_EQ(list.Insert(std::move(b2)), 2);
    EXPECT_EQ(Positions(list), expected);
    EXPECT_EQ(list.Locate(*b1), 1);
    EXPECT_EQ(list.Locate(*expected[2]), 2);
    EXPECT_EQ(list.Locate(*c), 3);
    const TVelNote outside("b", "2");
    EXPECT_EQ(list.Locate(outside), -1);
}

TEST(TNoteArray, RenamedNoteGoesAfterItsEqual)
{
    TNoteArray list;
    const TVelNote* first = Put(list, "same", "1");
    const TVelNote* second = Put(list, "same", "2");
    const TVelNote* z = Put(list, "z");
    EXPECT_EQ(list.Retitle(0, "same"), 1);
    EXPECT_EQ(Positions(list), (TList { second, first, z }));
    EXPECT_EQ(list.Retitle(2, "a"), 0);
    EXPECT_EQ(list.Retitle(1, "zz"), 2);
    EXPECT_EQ(Positions(list), (TList { z, first, second }));
    EXPECT_EQ(second->Title(), "zz");
    EXPECT_EQ(list.Retitle(3, "x"), -1);
}

TEST(TNoteArray, RemoveHandsTheNoteBackAndFlushFreesAll)
{
    TNoteArray list;
    Put(list, "a");
    const TVelNote* x = Put(list, "x");
    EXPECT_EQ(list.Remove(5), nullptr); // beyond the list
    EXPECT_EQ(list.Count(), 2u);
    const std::unique_ptr<TVelNote> taken = list.Remove(1);
    EXPECT_EQ(taken.get(), x);
    EXPECT_EQ(Positions(list).size(), 1u);
    list.Flush();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.begin(), list.end());
}

// The flag holds for the rest of the process; ctest runs each test in a process of its own.
// The sanitizer build stops at a note read after it was freed, and its leak checker at the
// exit reports notes that nothing reaches any more.
TEST(TNoteArray, NotesLeftToExitOutliveTheirListUnreported)
{
    TNoteArray::LeaveNotesToExit();
    const TVelNote* sorted = nullptr;
    const TVelNote* tail = nullptr;
    {
        TNoteArray list;
        Put(list, "a");
        sorted = Put(list, "b");
        tail = Put(list, "0"); // out of order: not merged in yet
    }
    EXPECT_EQ(sorted->Title(), "b");
    EXPECT_EQ(tail->Title(), "0");
}

// The reference order: the classic backward-scanning insertion, one note after another.
void InsertByScan(TList& reference, const TVelNote* n)
{
    size_t pos = reference.size();
    while (pos > 0 && TitleLess(*n, *reference[pos - 1]))
        --pos;
    reference.insert(reference.begin() + static_cast<long>(pos), n);
}

// Bulk and lazy insertion must give exactly the order of one sorted insertion after another.
TEST(TNoteArray, LazyOrderMatchesSequentialInsertion)
{
    std::mt19937 rng(7);
    const char* titles[] = { "", "a", "A", "b", "B", "ab", "aB", "\xE9", "\xC9", "z" };
    std::vector<std::unique_ptr<TVelNote>> notes;
    for (int i = 0; i < 400; ++i)
        notes.push_back(
            std::make_unique<TVelNote>(titles[rng() % std::size(titles)], std::to_string(i)));
    TList reference;
    for (const auto& n : notes)
        InsertByScan(reference, n.get());

    TNoteArray list;
    // Interleave single adds, positional reads and a bulk add.
    for (size_t i = 0; i < 100; ++i) {
        list.Add(std::move(notes[i]));
        if (i % 17 == 0)
            (void)list.At(0);
    }
    TNoteArray bulk;
    for (size_t i = 100; i < 300; ++i)
        bulk.Add(std::move(notes[i]));
    list.TakeAll(bulk);
    EXPECT_EQ(bulk.Count(), 0u);
    (void)list.At(0);
    for (size_t i = 300; i < notes.size(); ++i)
        list.Add(std::move(notes[i]));
    EXPECT_EQ(Positions(list), reference);
}

// Thousands of notes under a handful of titles, so that runs of equal titles cross block
// boundaries and blocks split and empty: every insert, rename and removal must leave the order
// a plain list would have, and every position must find its note.
// A large arrival is sorted in with the notes already placed, a small one merged with them:
// either way equal titles keep the order of one insertion after another.
TEST(TNoteArray, ArrivalsLargeOrSmallKeepTheOrderOfSequentialInsertion)
{
    const char* titles[] = { "", "a", "A", "b", "B", "ab", "aB", "\xE9", "\xC9", "z" };
    for (const size_t placed : { 150u, 300u, 500u }) {
        SCOPED_TRACE(testing::Message() << placed << " placed of 600");
        std::mt19937 rng(static_cast<unsigned>(placed));
        TNoteArray list;
        TList reference;
        for (size_t i = 0; i < 600; ++i) {
            auto note
                = std::make_unique<TVelNote>(titles[rng() % std::size(titles)], std::to_string(i));
            InsertByScan(reference, note.get());
            list.Add(std::move(note));
            if (i + 1 == placed)
                (void)list.At(0);
        }
        EXPECT_EQ(Positions(list), reference);
    }
}

TEST(TNoteArray, BlocksKeepTheOrderOfOneList)
{
    std::mt19937 rng(3);
    const char* titles[] = { "a", "b", "B", "c", "\xE9" };
    auto title = [&] { return titles[rng() % std::size(titles)]; };
    TNoteArray list;
    TList reference;
    for (int i = 0; i < 1500; ++i)
        InsertByScan(reference, Put(list, title(), "bulk"));
    for (int step = 0; step < 6000; ++step) {
        const unsigned op = rng() % 8;
        if (op < 4 || reference.empty()) {
            auto note = std::make_unique<TVelNote>(title(), "");
            const TVelNote* n = note.get();
            InsertByScan(reference, n);
            const int at = list.Insert(std::move(note));
            ASSERT_GE(at, 0);
            ASSERT_EQ(reference[static_cast<size_t>(at)], n) << "step " << step;
        } else if (op < 6) {
            const size_t i = rng() % reference.size();
            const TVelNote* n = reference[i];
            reference.erase(reference.begin() + static_cast<long>(i));
            const char* to = title();
            // A rename is a removal and an insert after the equal titles.
            TVelNote probe(to, "");
            size_t pos = reference.size();
            while (pos > 0 && TitleLess(probe, *reference[pos - 1]))
                --pos;
            reference.insert(reference.begin() + static_cast<long>(pos), n);
            ASSERT_EQ(list.Retitle(i, to), static_cast<int>(pos)) << "step " << step;
        } else {
            const size_t i = rng() % reference.size();
            ASSERT_EQ(list.Remove(i).get(), reference[i]) << "step " << step;
            reference.erase(reference.begin() + static_cast<long>(i));
        }
        if (step % 500 == 0) {
            ASSERT_EQ(Positions(list), reference) << "step " << step;
        }
    }
    ASSERT_EQ(Positions(list), reference);
    ASSERT_EQ(list.Count(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        ASSERT_EQ(list.At(i), reference[i]) << i;
        ASSERT_EQ(list.Locate(*reference[i]), static_cast<int>(i)) << i;
    }
}

// A key finds its note wherever it moved, and nothing once it has gone, even when a new note
// of the same title is made at the freed note's address.
TEST(TNoteArray, KeysFindTheirNoteAndNeverAnother)
{
    TNoteArray list;
    Put(list, "m");
    const TVelNote* named = Put(list, "p");
    Put(list, "z");
    const TNoteKey key = list.KeyOf(1);
    EXPECT_EQ(key.Title, "p");
    EXPECT_EQ(list.Find(list.KeyOf(9)), -1);

    // Moved by inserts before it; renamed; then moved again while another note left.
    ASSERT_EQ(list.Insert(std::make_unique<TVelNote>("a", "")), 0);
    EXPECT_EQ(list.Find(key), 2);
    ASSERT_EQ(list.Retitle(2, "y"), 2);
    EXPECT_EQ(list.Find(key), 2);
    list.Remove(0).reset();
    EXPECT_EQ(list.Find(key), 1); // found by its serial under the new title
    ASSERT_EQ(list.Retitle(1, "p"), 1);

    // Gone, and its place taken by a new note made where it lived, under its old title.
    std::unique_ptr<TVelNote> gone = list.Remove(1);
    ASSERT_EQ(gone.get(), named);
    TVelNote* storage = gone.release();
    storage->~TVelNote();
    TVelNote* reborn = new (storage) TVelNote("p", "not the named note");
    ASSERT_EQ(list.Insert(std::unique_ptr<TVelNote>(reborn)), 1);
    ASSERT_EQ(static_cast<const TVelNote*>(reborn), named); // the same address
    EXPECT_EQ(list.Find(key), -1);

    // A key survives the list being emptied and filled again from elsewhere.
    const TNoteKey other = list.KeyOf(0);
    TNoteArray held;
    held.TakeAll(list);
    EXPECT_EQ(list.Find(other), -1);
    list.TakeAll(held);
    EXPECT_EQ(list.Find(other), 0);
}

} // namespace
