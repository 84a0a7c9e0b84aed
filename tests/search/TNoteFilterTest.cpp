#include "search/TNoteFilter.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Just the notes: the filter reads titles and texts only.
class TNotes : public TKSearchTarget {
public:
    explicit TNotes(std::vector<std::pair<std::string, std::string>> notes)
        : Notes(std::move(notes))
    {
    }
    int NoteCount() const override { return int(Notes.size()); }
    std::string_view NoteTitle(int i) const override { return Notes[size_t(i)].first; }
    std::string_view NoteText(int i) const override { return Notes[size_t(i)].second; }
    bool IsReadOnly() const override { return false; }
    int CurrentNote() const override { return -1; }
    void Commit() override { }
    void MakeCurrent(int) override { }
    std::string EditorText() const override { return {}; }
    TSelection Selection() const override { return { 0, 0 }; }
    void SetSelection(int, int) override { }
    void ReplaceSelection(std::string_view) override { }

    std::vector<std::pair<std::string, std::string>> Notes;
};

const TNotes Sample({
    { "Alpha plan", "first steps" },
    { "beta", "Second PLAN\r\nline" },
    { "Café list", "milk 50% off" },
    { "gamma ray", "" },
    { "Καλημέρα κόσμε", "Привет, мир" },
});

TEST(TNoteFilter, EveryWordMustOccurInTheTitleOrWithTextsInTheText)
{
    using enum TFilterScope;
    // clang-format off
    const struct { const char* Text; TFilterScope Scope; std::vector<int> Expected; } cases[] = {
        { "plan",         Titles, { 0 } },
        { "PLAN",         Titles, { 0 } },          // ASCII letters without regard to case
        { "plan",         Texts,  { 0, 1 } },       // the title or the text
        { "a  p",         Titles, { 0 } },          // every word, in any order
        { "ray gamma",    Titles, { 3 } },
        { "alpha beta",   Titles, { } },
        { "café",         Titles, { 2 } },
        { "CAFÉ",         Titles, { } },            // Windows-1252's accented letters compare exactly
        { "50%",          Texts,  { 2 } },          // nothing but bytes: no pattern syntax
        { "line plan",    Texts,  { 1 } },
        { "e",            Titles, { 1 } },          // é is not an e
        { "ΚΑΛΗΜΈΡΑ",     Titles, { 4 } },          // letters beyond Windows-1252 fold
        { "κόσμε καλη",   Titles, { 4 } },
        { "МИР",          Texts,  { 4 } },
        { "ΚΑΛΗΜΕΡΑ",     Titles, { } },            // Ε is not Έ
    };
    // clang-format on
    for (const auto& c : cases) {
        TNoteFilter filter;
        EXPECT_EQ(filter.Apply(Sample, c.Text, c.Scope), c.Expected) << c.Text;
        EXPECT_TRUE(filter.Active()) << c.Text;
    }
    TNoteFilter blank;
    EXPECT_TRUE(blank.Apply(Sample, " \t", TFilterScope::Titles).empty());
    EXPECT_FALSE(blank.Active()) << "a blank text lets every note through";
}

TEST(TNoteFilter, TypingOnNarrowsTheLastResultAndAChangeOfNotesStartsAfresh)
{
    TNotes notes({ { "ab", "" }, { "abc", "" }, { "abd", "x" }, { "b", "" } });
    TNoteFilter typed;
    const char* steps[] = { "a", "ab", "abc", "ab", "ab x", "b" };
    for (const char* text : steps) {
        const TFilterScope scope = std::string(text).find('x') != std::string::npos
            ? TFilterScope::Texts
            : TFilterScope::Titles;
        TNoteFilter fresh;
        EXPECT_EQ(typed.Apply(notes, text, scope), fresh.Apply(notes, text, scope)) << text;
    }
    // A note that now matches is found once the filter knows the notes changed.
    EXPECT_EQ(typed.Apply(notes, "b", TFilterScope::Titles), (std::vector<int> { 0, 1, 2, 3 }));
    notes.Notes[3].first = "c";
    typed.Invalidate();
    EXPECT_EQ(typed.Apply(notes, "bc", TFilterScope::Titles), (std::vector<int> { 1 }));
    notes.Notes[0].first = "abc";
    typed.Invalidate();
    EXPECT_EQ(typed.Apply(notes, "bc", TFilterScope::Titles), (std::vector<int> { 0, 1 }));
}

// Enough notes for several threads and many runs each: the result keeps the notes' order, and
// narrowing (a word kept, grown or added) agrees with a search of every note.
TEST(TNoteFilter, ManyNotesShareTheWorkAndKeepTheirOrder)
{
    std::vector<std::pair<std::string, std::string>> made;
    for (int i = 0; i < 20000; ++i)
        made.push_back({ "n" + std::to_string(i), i % 7 == 0 ? "Sev" + std::to_string(i) : "" });
    const TNotes notes(std::move(made));
    // A text holds its title's number: a word of digits is in the title if it is anywhere.
    const auto expected = [&](const std::string& title, const std::string& text) {
        std::vector<int> rows;
        for (int i = 0; i < notes.NoteCount(); ++i)
            if (notes.Notes[size_t(i)].first.find(title) != std::string::npos
                && notes.Notes[size_t(i)].second.find(text) != std::string::npos)
                rows.push_back(i);
        return rows;
    };
    TNoteFilter typed;
    // clang-format off
    const struct { const char* Typed; std::string Title, Text; } steps[] = {
        { "1",       "1",  "" },
        { "1 sev",   "1",  "Sev" },
        { "12 sev",  "12", "Sev" },
        { "12 sev4", "12", "Sev4" },
    };
    // clang-format on
    for (const auto& step : steps)
        EXPECT_EQ(
            typed.Apply(notes, step.Typed, TFilterScope::Texts), expected(step.Title, step.Text))
            << step.Typed;
}

} // namespace
