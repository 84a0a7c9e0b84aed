// velctl diff: the note-level difference, the textconv form and git's external-diff form.
#include <string>

#include <gtest/gtest.h>

#include "tests/velctl/VelctlRun.h"

using namespace VelctlRun;

namespace {

class DiffCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's directory,
        // and remove_all clears what an earlier run with the same id left behind.
        Dir = fs::temp_directory_path() / ("velctl-diff-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        WriteNotes(Dir / "a.vel",
            { { "Alpha", "one\r\ntwo\r\nthree" }, { "Beta", "b" }, { "Caf\xC3\xA9", "x" },
                { "Gone", "g" } });
        // Against a.vel, Alpha has one line changed, Beta only a new title, and the accented note
        // a new text, while Gone gives way to New.
        WriteNotes(Dir / "b.vel",
            { { "Alpha", "one\r\n2\r\nthree" }, { "Beta renamed", "b" }, { "Caf\xC3\xA9", "y" },
                { "New", "n" } });
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

TEST_F(DiffCommand, NamesEachNoteThatDiffersWithItsLines)
{
    const TRun r = RunVelctl({ "diff", "a.vel", "b.vel" }, Dir);
    EXPECT_EQ(r.Status, 1) << r.Err;
    // Beta's text is the same under the new title, so it is reported as a rename and not as a
    // removal and an addition. A range of one line leaves out its count, as in -1 +1.
    EXPECT_EQ(r.Out,
        "removed: Gone\n@@ -1 +0,0 @@\n-g\n"
        "added: New\n@@ -0,0 +1 @@\n+n\n"
        "changed: Alpha\n@@ -1,3 +1,3 @@\n one\n-two\n+2\n three\n"
        "renamed: Beta -> Beta renamed\n"
        "changed: Caf\xC3\xA9\n@@ -1 +1 @@\n-x\n+y\n");
    const TRun same = RunVelctl({ "diff", "a.vel", "a.vel" }, Dir);
    EXPECT_EQ(same.Status, 0) << same.Err;
    EXPECT_EQ(same.Out, "");
    // Trouble gives 2, which keeps it apart from 1 for files that differ.
    EXPECT_EQ(RunVelctl({ "diff", "a.vel", "missing.vel" }, Dir).Status, 2);
    EXPECT_EQ(RunVelctl({ "diff", "a.vel" }, Dir).Status, 2);
}

TEST_F(DiffCommand, TextconvPrintsTitlesAndTexts)
{
    WriteNotes(Dir / "c.vel", { { "B", "" }, { "A", "1\r\n2" }, { "Caf\xC3\xA9", "x\r\n" } });
    const TRun r = RunVelctl({ "diff", "--textconv", "c.vel" }, Dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Notes come out by title although B was written first, and the line break ending the last
    // text adds no extra empty line.
    EXPECT_EQ(r.Out, "## A\n1\n2\n\n## B\n\n## Caf\xC3\xA9\nx\n\n");
}

TEST_F(DiffCommand, GitExternalFormTakesDevNullAsNoNotes)
{
    // git passes the path, then file, hash and mode for the old and the new side. The status is 0
    // despite the differences, because git takes any other as a failed diff program.
    const TRun r = RunVelctl({ "diff", "--git-external", "notes.vel", "/dev/null", "0000000", ".",
                                 "b.vel", "1234567", "100644" },
        Dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("diff --vel a/notes.vel b/notes.vel\nadded: Alpha\n", 0), 0u) << r.Out;
}

} // namespace
