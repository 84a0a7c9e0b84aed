#include "model/TNoteArray.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<TVelNote*> Positions(const TNoteArray& list)
{
    return std::vector<TVelNote*>(list.begin(), list.end());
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
}

TEST(TNoteArray, EqualTitlesKeepArrivalOrder)
{
    TNoteArray list;
    auto* b1 = new TVelNote("b", "1");
    auto* a = new TVelNote("a", "");
    auto* b2 = new TVelNote("b", "2");
    list.Add(b1);
    EXPECT_EQ(list.IndexOf(b1), 0);
    list.Add(a);
    EXPECT_EQ(list.IndexOf(a), 0);
    list.Add(b2);
    EXPECT_EQ(list.IndexOf(b2), 2);
    EXPECT_EQ(Positions(list), (std::vector<TVelNote*> { a, b1, b2 }));
}

// A single insert finds its place by binary search, after every equal title; Locate finds a
// note among equal titles by identity and gives -1 for one that is not in the list.
TEST(TNoteArray, InsertGoesAfterEqualTitlesAndLocateFindsTheVeryNote)
{
    TNoteArray list;
    auto* b1 = new TVelNote("b", "1");
    auto* a = new TVelNote("a", "");
    auto* b2 = new TVelNote("b", "2");
    auto* c = new TVelNote("c", "");
    list.Add(b1);
    list.Add(c);
    EXPECT_EQ(list.Insert(a), 0);
    EXPECT_EQ(list.Insert(b2), 2);
    EXPECT_EQ(Positions(list), (std::vector<TVelNote*> { a, b1, b2, c }));
    EXPECT_EQ(list.Locate(*b1), 1);
    EXPECT_EQ(list.Locate(*b2), 2);
    EXPECT_EQ(list.Locate(*c), 3);
    const TVelNote outside("b", "2");
    EXPECT_EQ(list.Locate(outside), -1);
}

TEST(TNoteArray, RenamedNoteGoesAfterItsEqual)
{
    TNoteArray list;
    auto* first = new TVelNote("same", "1");
    auto* second = new TVelNote("same", "2");
    list.Add(first);
    list.Add(second);
    list.Detach(0, TShouldDelete::No);
    first->SetTitle("same");
    list.Add(first);
    EXPECT_EQ(Positions(list), (std::vector<TVelNote*> { second, first }));
}

TEST(TNoteArray, DetachAndFlush)
{
    TNoteArray list;
    auto* keep = new TVelNote("x", "");
    list.Add(new TVelNote("a", ""));
    list.Add(keep);
    list.Detach(5, TShouldDelete::Yes); // ignored
    EXPECT_EQ(list.Count(), 2u);
    list.Detach(1, TShouldDelete::No);
    EXPECT_EQ(list.IndexOf(keep), -1);
    list.Flush(TShouldDelete::Yes);
    EXPECT_EQ(list.Count(), 0u);
    delete keep;
}

// Bulk and lazy insertion must give exactly the order of one sorted insertion after another.
TEST(TNoteArray, LazyOrderMatchesSequentialInsertion)
{
    std::mt19937 rng(7);
    const char* titles[] = { "", "a", "A", "b", "B", "ab", "aB", "\xE9", "\xC9", "z" };
    std::vector<TVelNote*> notes;
    for (int i = 0; i < 400; ++i)
        notes.push_back(new TVelNote(titles[rng() % std::size(titles)], std::to_string(i)));

    // Reference: the classic backward-scanning insertion.
    std::vector<TVelNote*> reference;
    for (TVelNote* n : notes) {
        size_t pos = reference.size();
        while (pos > 0 && TitleLess(*n, *reference[pos - 1]))
            --pos;
        reference.insert(reference.begin() + static_cast<long>(pos), n);
    }

    TNoteArray list;
    // Interleave single adds, positional reads and a bulk add.
    for (size_t i = 0; i < 100; ++i) {
        list.Add(notes[i]);
        if (i % 17 == 0)
            (void)list.At(0);
    }
    list.AddAll(std::span(notes).subspan(100, 200));
    (void)list.IndexOf(notes[0]);
    for (size_t i = 300; i < notes.size(); ++i)
        list.Add(notes[i]);
    EXPECT_EQ(Positions(list), reference);
}

} // namespace
