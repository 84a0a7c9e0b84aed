#include "dde/TNotesScripting.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dde/TTestDdeApplication.h"

namespace {

using std::chrono::steady_clock;

std::vector<std::string> Listed(const TNotesScripting::TSearchResult& result)
{
    std::vector<std::string> listed;
    for (const TNotesScripting::TMatch& m : result.Matches)
        listed.push_back(std::to_string(m.Note) + ":" + std::to_string(m.Position) + ":" + m.Title);
    return listed;
}

// Slices of no time still go on, within a note and from note to note, and together answer as
// one search does, skipped matches and the cap included.
TEST(TNotesScripting, ASearchInSlicesAnswersAsOneSearch)
{
    TTestDdeApplication app;
    app.Doc->AddNote(std::make_unique<TVelNote>("long", std::string(3000, 'a') + "b"));
    app.Doc->AddNote(std::make_unique<TVelNote>("none", "xyz"));
    app.Doc->AddNote(std::make_unique<TVelNote>("short", "bab"));
    TNotesScripting notes(app);
    for (const auto& [pattern, regex, skip] : { std::tuple { "a", false, size_t { 0 } },
             std::tuple { "a?b", true, size_t { 1 } }, std::tuple { "b", false, size_t { 1 } } }) {
        const auto whole = notes.Search(pattern, regex, false, nullptr, skip);
        ASSERT_TRUE(whole);
        const auto progress = notes.StartSearch(pattern, regex, false, nullptr, skip);
        ASSERT_TRUE(progress);
        int slices = 1;
        while (!notes.ContinueSearch(*progress, steady_clock::duration::zero()))
            ++slices;
        EXPECT_EQ(Listed(progress->Result), Listed(*whole)) << pattern;
        EXPECT_EQ(progress->Result.Truncated, whole->Truncated);
        if (std::string(pattern) == "a")
            EXPECT_GT(slices, 5);
    }
    std::string refusal;
    EXPECT_FALSE(notes.StartSearch("a**", true, false, &refusal));
    EXPECT_EQ(refusal.rfind("Refused: ", 0), 0u) << refusal;
}

// Notes that change between slices are searched as they are when a slice reaches them.
TEST(TNotesScripting, ASearchInSlicesSurvivesNotesChangingMeanwhile)
{
    TTestDdeApplication app;
    app.Doc->AddNote(std::make_unique<TVelNote>("long", std::string(3000, 'a')));
    app.Doc->AddNote(std::make_unique<TVelNote>("next", "a"));
    TNotesScripting notes(app);
    const auto progress = notes.StartSearch("a", false, false);
    ASSERT_TRUE(progress);
    ASSERT_FALSE(notes.ContinueSearch(*progress, steady_clock::duration::zero()));
    app.Doc->SetNoteText(0, "aa");
    app.Doc->DeleteNote(1);
    while (!notes.ContinueSearch(*progress, steady_clock::duration::zero()))
        ;
    EXPECT_EQ(progress->Result.Matches.size(), 256u); // the first slice's, none after
}

} // namespace
