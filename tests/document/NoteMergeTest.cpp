/*
 * Checks the merge of two versions of a note list, with or without a common base, mostly through a
 * table of cases. Each case gives base, ours and theirs as title and text pairs; the test turns
 * them into fingerprints and notes, runs MergeNotes on them in both orders and compares the
 * resulting set and the counts. The remaining tests pin down what the merge rests on: the
 * fingerprint values, the marked title given to a conflicting note, and the time text inside it.
 */
#include "document/NoteMerge.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using TNotePair = std::pair<std::string, std::string>; // title, text
using TNoteList = std::vector<TNotePair>;

// Must stay above the table: Marked reads it while Cases is being initialised, and globals of one
// source file are initialised in the order they are written.
const std::string Time = "2027-01-03 10:15";
// Spells out the expected title here instead of calling MarkedTitle, so a mistake there can't hide
// itself.
std::string Marked(const std::string& title)
{
    return title + " (changed elsewhere " + Time + ")";
}

// One row of the table. A name has to stay unique after everything but letters and digits is
// turned into underscores, because it becomes the name of the test.
struct TMergeCase {
    const char* Name;
    // False asks for a two-way merge, in which a note missing on one side can't be told from one
    // added on the other, so nothing is removed.
    bool HasBase;
    TNoteList Base, Ours, Theirs;
    TNoteList Expected; // the result as a set: its titles (marked ones too) and texts
    // Counted from our side. A change of theirs kept beside ours, or after we removed the note, is
    // one added and one conflict. Our change kept after they removed the note is a conflict alone,
    // as nothing new comes in.
    TMergeCounts Counts;
};

// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const TMergeCase& c, std::ostream* os)
{
    *os << c.Name;
}

// clang-format off
const TMergeCase Cases[] = {
    { "added here", true, {{"a", "1"}}, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}},
      {{"a", "1"}, {"b", "2"}}, {} },
    { "added there", true, {{"a", "1"}}, {{"a", "1"}}, {{"a", "1"}, {"b", "2"}},
      {{"a", "1"}, {"b", "2"}}, { .Added = 1 } },
    { "removed here, unchanged there", true, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}},
      {{"a", "1"}, {"b", "2"}}, {{"a", "1"}}, {} },
    { "removed there, unchanged here", true, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}},
      {{"a", "1"}}, {{"a", "1"}}, { .Removed = 1 } },
    { "removed on both", true, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}}, {{"a", "1"}},
      {{"a", "1"}}, {} },
    { "changed here", true, {{"a", "1"}}, {{"a", "1x"}}, {{"a", "1"}}, {{"a", "1x"}}, {} },
    { "changed there", true, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}},
      {{"a", "1y"}, {"b", "2"}}, {{"a", "1y"}, {"b", "2"}}, { .Changed = 1 } },
    { "changed alike on both", true, {{"a", "1"}}, {{"a", "1x"}}, {{"a", "1x"}},
      {{"a", "1x"}}, {} },
    { "changed differently on both: both kept, theirs marked", true, {{"a", "1"}},
      {{"a", "1x"}}, {{"a", "1y"}}, {{"a", "1x"}, {Marked("a"), "1y"}},
      { .Added = 1, .Conflicts = 1 } },
    { "renamed there, matched by its unchanged text", true, {{"a", "1"}}, {{"a", "1"}},
      {{"b", "1"}}, {{"b", "1"}}, { .Changed = 1 } },
    { "renamed here, text changed there", true, {{"a", "1"}}, {{"b", "1"}}, {{"a", "1y"}},
      {{"b", "1"}, {Marked("a"), "1y"}}, { .Added = 1, .Conflicts = 1 } },
    { "renamed differently on both", true, {{"a", "1"}}, {{"b", "1"}}, {{"c", "1"}},
      {{"b", "1"}, {Marked("c"), "1"}}, { .Added = 1, .Conflicts = 1 } },
    { "removed here, changed there: the change is kept", true, {{"a", "1"}, {"b", "2"}},
      {{"b", "2"}}, {{"a", "1y"}, {"b", "2"}}, {{"a", "1y"}, {"b", "2"}},
      { .Added = 1, .Conflicts = 1 } },
    { "changed here, removed there: the change is kept", true, {{"a", "1"}}, {{"a", "1x"}}, {},
      {{"a", "1x"}}, { .Conflicts = 1 } },
    { "added on both under one title, different texts", true, {}, {{"n", "1"}}, {{"n", "2"}},
      {{"n", "1"}, {Marked("n"), "2"}}, { .Added = 1, .Conflicts = 1 } },
    { "added on both alike", true, {{"a", "1"}}, {{"a", "1"}, {"n", "3"}},
      {{"a", "1"}, {"n", "3"}}, {{"a", "1"}, {"n", "3"}}, {} },
    { "duplicate titles: the changed one of two followed by its title", true,
      {{"d", "1"}, {"d", "2"}}, {{"d", "1"}, {"d", "2"}}, {{"d", "1"}, {"d", "2y"}},
      {{"d", "1"}, {"d", "2y"}}, { .Changed = 1 } },
    { "duplicate titles: both changed there", true, {{"d", "1"}, {"d", "2"}},
      {{"d", "1"}, {"d", "2"}}, {{"d", "1y"}, {"d", "2y"}}, {{"d", "1y"}, {"d", "2y"}},
      { .Changed = 2 } },
    { "duplicate notes: a copy added here is kept", true, {{"d", "1"}},
      {{"d", "1"}, {"d", "1"}}, {{"d", "1"}}, {{"d", "1"}, {"d", "1"}}, {} },
    { "duplicate notes: a copy removed there goes", true, {{"d", "1"}, {"d", "1"}},
      {{"d", "1"}, {"d", "1"}}, {{"d", "1"}}, {{"d", "1"}}, { .Removed = 1 } },
    { "added there under the title of a changed note of ours", true, {{"a", "1"}},
      {{"a", "1x"}}, {{"a", "1"}, {"a", "9"}}, {{"a", "1x"}, {Marked("a"), "9"}},
      { .Added = 1, .Conflicts = 1 } },
    { "two-way: the union", false, {}, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"c", "3"}},
      {{"a", "1"}, {"b", "2"}, {"c", "3"}}, { .Added = 1 } },
    { "two-way: one title, different texts", false, {}, {{"a", "1"}}, {{"a", "2"}},
      {{"a", "1"}, {Marked("a"), "2"}}, { .Added = 1, .Conflicts = 1 } },
    { "two-way: nothing is removed", false, {{"a", "1"}}, {}, {{"a", "1"}}, {{"a", "1"}},
      { .Added = 1 } },
    { "two-way: duplicates kept as often as either side has them", false, {},
      {{"d", "1"}, {"d", "1"}}, {{"d", "1"}}, {{"d", "1"}, {"d", "1"}}, {} },
};
// clang-format on

struct TSideNotes {
    // Owns the notes that Pointers refers to. The merge result points to them too, so this object
    // must outlive the result.
    std::vector<std::unique_ptr<TVelNote>> Owned;
    std::vector<const TVelNote*> Pointers;
    explicit TSideNotes(const TNoteList& list)
    {
        for (const auto& [title, text] : list) {
            Owned.push_back(std::make_unique<TVelNote>(title, text));
            Pointers.push_back(Owned.back().get());
        }
    }
    // Compares addresses, not content, so an equal note from the other side doesn't count.
    bool Holds(const TVelNote* note) const
    {
        return std::find(Pointers.begin(), Pointers.end(), note) != Pointers.end();
    }
};

// Takes the list by value so it can sort a copy. Duplicates stay, so a note expected twice must
// also be found twice.
TNoteList Sorted(TNoteList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

class NoteMergeOutcome : public ::testing::TestWithParam<TMergeCase> { };

TEST_P(NoteMergeOutcome, KeepsWhatEitherSideChanged)
{
    const TMergeCase& c = GetParam();
    std::vector<TNoteFingerprint> base;
    for (const auto& [title, text] : c.Base)
        base.push_back(FingerprintOf(title, text));
    const TSideNotes ours(c.Ours), theirs(c.Theirs);
    // The merge may not lean on the order of its inputs; reversed sides give the same set.
    for (const bool reversed : { false, true }) {
        std::vector<const TVelNote*> oursIn = ours.Pointers, theirsIn = theirs.Pointers;
        if (reversed) {
            std::reverse(oursIn.begin(), oursIn.end());
            std::reverse(theirsIn.begin(), theirsIn.end());
        }
        // The base is passed even when HasBase is false. The case "two-way: nothing is removed"
        // has note a in it and none on our side; if the base were used, a would count as removed
        // here, but it must come back as added.
        const TMergeResult result = MergeNotes({ base, c.HasBase, oursIn, theirsIn, Time });
        TNoteList got;
        for (const TMergedNote& note : result.Notes) {
            // The result must point at the very notes that were passed in, on the side it names.
            EXPECT_TRUE((note.Side == TMergeSide::Ours ? ours : theirs).Holds(note.Note)) << c.Name;
            // Our notes keep their titles in every conflict; only a note of theirs may be marked.
            EXPECT_TRUE(note.MarkedTitle.empty() || note.Side == TMergeSide::Theirs) << c.Name;
            // A marked title is kept beside the note, which itself stays unchanged, so the title
            // to compare comes from one place or the other.
            got.emplace_back(note.MarkedTitle.empty() ? note.Note->Title() : note.MarkedTitle,
                note.Note->Text());
        }
        EXPECT_EQ(Sorted(got), Sorted(c.Expected)) << c.Name << (reversed ? ", reversed" : "");
        EXPECT_EQ(result.Counts, c.Counts) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NoteMergeOutcome, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<TMergeCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a test name. Each run of other
        // characters becomes one underscore: "removed here, unchanged there" gives
        // removed_here_unchanged_there.
        std::string name;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have.
        for (const char* p = info.param.Name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        return name;
    });

// Fingerprints are kept on disk between runs: a different hash would make every remembered base
// note look changed.
TEST(NoteFingerprint, IsXxh3OfTitleAndTextBytes)
{
    // The line ends are part of the hashed bytes: a text with CR LF and one with LF alone are
    // different notes to the merge.
    EXPECT_EQ(FingerprintOf("Shopping", "Milk\r\nBread\r\n"),
        (TNoteFingerprint { 0xd6885fb96db859e5ull, 0xf0bc0f1d1f2fcfd7ull }));
    EXPECT_EQ(FingerprintOf("", "").Title, 0x2d06800538d394c2ull);
    // Both overloads must agree, since the base may be built by one and the notes compared by the
    // other.
    EXPECT_EQ(FingerprintOf(TVelNote("Shopping", "Milk\r\nBread\r\n")),
        FingerprintOf("Shopping", "Milk\r\nBread\r\n"));
}

TEST(NoteMergeTitle, CutsTheTitleSoTheWholeFitsTheLimit)
{
    EXPECT_EQ(MarkedTitle("Shopping", Time), "Shopping (changed elsewhere 2027-01-03 10:15)");
    const std::string suffix = " (changed elsewhere " + Time + ")";
    // As long as a title may be, so it has to lose exactly the length of the suffix, 37 bytes with
    // this time.
    const std::string longTitle(NoteTitleMaxBytes, 'x');
    const std::string marked = MarkedTitle(longTitle, Time);
    EXPECT_EQ(marked.size(), NoteTitleMaxBytes);
    EXPECT_EQ(marked, std::string(NoteTitleMaxBytes - suffix.size(), 'x') + suffix);
    // The longest title that needs no cut: with the suffix it fills the limit to the byte.
    const std::string fits(NoteTitleMaxBytes - suffix.size(), 'y');
    EXPECT_EQ(MarkedTitle(fits, Time), fits + suffix);
    // A UTF-8 title is cut before a character, never inside one.
    std::string greek;
    // Each alpha takes two bytes. With the x in front they start at odd offsets, so a cut title
    // has an odd length before its suffix.
    while (greek.size() < NoteTitleMaxBytes)
        greek += "\xCE\xB1";
    const std::string cut = MarkedTitle("x" + greek, Time);
    // At most the limit, not exactly: stepping back to the start of a character can leave a byte
    // unused.
    EXPECT_LE(cut.size(), NoteTitleMaxBytes);
    EXPECT_EQ(cut.substr(cut.size() - suffix.size()), suffix);
    EXPECT_EQ((cut.size() - suffix.size() - 1) % 2, 0u); // whole alphas after the x
}

TEST(NoteMergeTitle, TimeIsLocal)
{
    const char* saved = std::getenv("TZ");
    // The value is copied before TZ is set, because the pointer from getenv may not survive that.
    // Afterwards the pointer only tells whether TZ was set at all.
    const std::string savedZone = saved ? saved : "";
    for (const auto& [zone, expected] :
        { std::pair { "UTC0", "2027-01-03 10:15" }, std::pair { "EST5", "2027-01-03 05:15" } }) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        // The number is 10:15 UTC on that day. EST5 means five hours behind UTC, which gives
        // 05:15.
        EXPECT_EQ(MergeTimeText(1798971300), expected) << zone;
    }
    // An unset TZ means the system's zone while an empty one means UTC, so the two have to be
    // restored differently for the tests that run later.
    if (saved)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
