/*
 * Checks that names made by file-syncing tools are recognised as conflict copies of a given file,
 * and that a search beside the file finds them in order of time. One loop runs a table of name
 * pairs through ParseConflictName and compares the tool and time it reads from the name. The later
 * tests put real files in a temporary directory of their own and call FindConflictCopies, which
 * also has to look at what kind of file bears the name.
 */
#include "document/SyncConflicts.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One pair of names with the expected answer. A Time left at its default has Year 0, which the
// loop takes to mean that the name carries no time at all.
struct TNameCase {
    const char* Original;
    const char* Candidate;
    std::optional<TSyncTool> Tool; // none: not a conflict copy of Original
    TConflictTime Time = {};
};

// clang-format off
const TNameCase NameCases[] = {
    { "notes.vel", "notes.sync-conflict-20270103-101500-ABCDEFG.vel", TSyncTool::Syncthing, { 2027, 1, 3, 10, 15, 0, true } },
    { "notes.vel", "notes.sync-conflict-20261231-235959-7Q2ZX9A.vel", TSyncTool::Syncthing, { 2026, 12, 31, 23, 59, 59, true } },
    { "my notes.vel", "my notes.sync-conflict-20270103-101500-ABCDEFG.vel", TSyncTool::Syncthing, { 2027, 1, 3, 10, 15, 0, true } },
    { "notes", "notes.sync-conflict-20270103-101500-ABCDEFG", TSyncTool::Syncthing, { 2027, 1, 3, 10, 15, 0, true } },
    { "notes.vel", "notes (conflicted copy 2027-01-03 101500).vel", TSyncTool::Nextcloud, { 2027, 1, 3, 10, 15, 0, true } },
    { "notes.vel", "notes_conflict-20270103-101500.vel", TSyncTool::OwnCloudOld, { 2027, 1, 3, 10, 15, 0, true } },
    { "notes.vel", "notes (Alice's conflicted copy 2027-01-03).vel", TSyncTool::Dropbox, { 2027, 1, 3 } },
    { "notes.vel", "notes (Alice's conflicted copy 2027-01-03 (1)).vel", TSyncTool::Dropbox, { 2027, 1, 3 } },
    { "notes.vel", "notes (conflicted copy).vel", TSyncTool::Dropbox, {} },
    // Not conflict copies of notes.vel.
    { "notes.vel", "notes.vel", std::nullopt },
    { "notes.vel", "notes.vel.sync-conflict-20270103-101500-ABCDEFG", std::nullopt },
    { "notes.vel", "notes.sync-conflict-20270103-101500-ABCDEFG.crd", std::nullopt },
    { "notes.vel", "other.sync-conflict-20270103-101500-ABCDEFG.vel", std::nullopt },
    { "notes.vel", "notes2.sync-conflict-20270103-101500-ABCDEFG.vel", std::nullopt },
    { "notes.old.vel", "notes.sync-conflict-20270103-101500-ABCDEFG.vel", std::nullopt },
    { "notes.vel", "notes.sync-conflict-20270103-101500-abcdefg.vel", std::nullopt },
    { "notes.vel", "notes.sync-conflict-20270103-101500-ABCDEF.vel", std::nullopt },
    { "notes.vel", "notes.sync-conflict-20271303-101500-ABCDEFG.vel", std::nullopt },
    { "notes.vel", "notes.sync-conflict-2027013-101500-ABCDEFG.vel", std::nullopt },
    { "notes.vel", "notes (copy 2027-01-03 101500).vel", std::nullopt },
    { "notes.vel", "notes (conflicted copy 2027-01-03 101500).vel.tmp", std::nullopt },
    { "notes.vel", "notes_conflict-20270103.vel", std::nullopt },
    { "notes.vel", "old notes (conflicted copy 2027-01-03 101500).vel", std::nullopt },
    { "notes", "notes.sync-conflict-20270103-101500-ABCDEFG.vel", std::nullopt },
};
// clang-format on

TEST(SyncConflicts, NamesOfEveryTool)
{
    for (const TNameCase& c : NameCases) {
        SCOPED_TRACE(std::string(c.Original) + " / " + c.Candidate);
        const std::optional<TConflictName> name = ParseConflictName(c.Original, c.Candidate);
        // Either both hold a value or neither does. The assertion ends the test otherwise, because
        // the lines below dereference both.
        ASSERT_EQ(name.has_value(), c.Tool.has_value());
        if (!name)
            continue;
        EXPECT_EQ(name->Tool, *c.Tool);
        // "notes (conflicted copy).vel" names a tool but no date, so Time must be empty. A name
        // with only a date, such as 2027-01-03, must have a Time whose remaining fields keep their
        // defaults.
        if (c.Time.Year == 0)
            EXPECT_FALSE(name->Time);
        else
            EXPECT_EQ(name->Time.value_or(TConflictTime {}), c.Time);
    }
}

class SyncConflictFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "velsyncXXXXXX";
        // mkdtemp replaces the X's in the string itself, so it needs the writable buffer, and
        // pattern then holds the real directory name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The slash is part of Dir because the tests append file names to it directly.
        Dir = pattern + "/";
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk when Make returns.
    void Make(const std::string& name) { std::ofstream(Dir + name) << "x"; }
    std::string Dir;
};

TEST_F(SyncConflictFiles, OnlyTheUsersRegularFilesOldestFirst)
{
    Make("notes.vel");
    Make("notes.sync-conflict-20270105-080000-BBBBBBB.vel");
    Make("notes (conflicted copy 2027-01-04 120000).vel");
    Make("notes.sync-conflict-20270103-101500-AAAAAAA.vel");
    Make("other.sync-conflict-20270103-101500-AAAAAAA.vel");
    // The directory and the symbolic link below bear well-formed conflict names with the earliest
    // dates. If either were accepted it would take the front of the list, even though the link
    // leads to a regular file.
    ASSERT_EQ(::mkdir((Dir + "notes.sync-conflict-20270101-000000-DDDDDDD.vel").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((Dir + "notes.vel").c_str(),
                  (Dir + "notes.sync-conflict-20270102-000000-LLLLLLL.vel").c_str()),
        0);

    // The files were made with 5 January first and 3 January last, and sorting by name would put
    // the one with the space first. Only the times written in the names give the order expected
    // here.
    const std::vector<TConflictCopy> copies = FindConflictCopies(Dir + "notes.vel");
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].Path, Dir + "notes.sync-conflict-20270103-101500-AAAAAAA.vel");
    EXPECT_EQ(copies[1].Path, Dir + "notes (conflicted copy 2027-01-04 120000).vel");
    EXPECT_EQ(copies[2].Path, Dir + "notes.sync-conflict-20270105-080000-BBBBBBB.vel");
    EXPECT_EQ(copies[1].Name.Tool, TSyncTool::Nextcloud);
    EXPECT_LT(copies[0].When, copies[1].When);
}

TEST_F(SyncConflictFiles, NoneBesideAFileWithoutCopiesOrInAMissingDirectory)
{
    Make("notes.vel");
    // This name begins with the whole original name but follows no tool's pattern, so it does not
    // count.
    Make("notes.vel.bak");
    EXPECT_TRUE(FindConflictCopies(Dir + "notes.vel").empty());
    // A directory that does not exist gives an empty list, the same answer as one without copies.
    EXPECT_TRUE(FindConflictCopies(Dir + "gone/notes.vel").empty());
}

} // namespace
