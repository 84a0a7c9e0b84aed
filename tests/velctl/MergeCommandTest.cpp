// velctl merge as a user and as git run it: the merged notes, the exit status, and the file
// left behind.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/velctl/VelctlRun.h"

using namespace VelctlRun;

namespace {

// Gives each test an empty directory, in which velctl is then run so that the file names can be
// relative. The process id in its name keeps test processes running side by side apart.
class MergeCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("velctl-merge-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

// Looks for the copy a conflict leaves behind. Only the start of the added title text is compared,
// as the rest is not fixed here, but the note's text must match exactly.
bool HasMarked(const TNoteList& notes, const std::string& title, const std::string& text)
{
    for (const auto& [t, x] : notes)
        if (t.starts_with(title + " (changed elsewhere ") && x == text)
            return true;
    return false;
}

TEST_F(MergeCommand, ThreeWayTakesEachSidesChanges)
{
    WriteNotes(Dir / "base.vel", { { "A", "1" }, { "B", "2" }, { "C", "3" } });
    WriteNotes(Dir / "ours.vel", { { "A", "1 ours" }, { "B", "2" }, { "C", "3" } });
    WriteNotes(Dir / "theirs.vel", { { "A", "1" }, { "B", "2 theirs" }, { "N", "new" } });
    const TRun r = RunVelctl({ "merge", "--base", "base.vel", "ours.vel", "theirs.vel" }, Dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // A changed only in ours and B only in theirs, so each side's edit is taken. C is unchanged in
    // ours and gone from theirs, so it goes, and N is new. Without -o the result replaces
    // ours.vel.
    EXPECT_EQ(ReadNotes(Dir / "ours.vel"),
        Sorted({ { "A", "1 ours" }, { "B", "2 theirs" }, { "N", "new" } }));
    // The counts cover what came in from theirs: N added, B changed, C removed. The edit to A in
    // ours is not among them.
    EXPECT_NE(
        r.Err.find("ours.vel: merged with changes made elsewhere: 1 added, 1 changed, 1 removed"),
        std::string::npos)
        << r.Err;
}

TEST_F(MergeCommand, ConflictKeepsBothVersionsAndExitsOne)
{
    // A is edited on both sides. B is edited in ours and removed in theirs, which is a conflict
    // too.
    WriteNotes(Dir / "base.vel", { { "A", "1" }, { "B", "2" } });
    WriteNotes(Dir / "ours.vel", { { "A", "1 ours" }, { "B", "2 ours" } });
    WriteNotes(Dir / "theirs.vel", { { "A", "1 theirs" } });
    const TRun r = RunVelctl(
        { "merge", "--base", "base.vel", "ours.vel", "theirs.vel", "-o", "out.vel" }, Dir);
    EXPECT_EQ(r.Status, 1) << r.Err;
    const TNoteList out = ReadNotes(Dir / "out.vel");
    // The three are A as in ours, the marked copy of A from theirs, and B. The removal leaves no
    // copy, since there is no other text to keep.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (std::pair<std::string, std::string>("A", "1 ours")));
    EXPECT_TRUE(HasMarked(out, "A", "1 theirs"));
    EXPECT_EQ(out[2], (std::pair<std::string, std::string>("B", "2 ours"))); // changed, not removed
    // B counts along with A, although only one version of it remains.
    EXPECT_NE(r.Err.find("; 2 changed both here and elsewhere"), std::string::npos) << r.Err;
    // -o leaves OURS as it was.
    EXPECT_EQ(ReadNotes(Dir / "ours.vel"), Sorted({ { "A", "1 ours" }, { "B", "2 ours" } }));
}

TEST_F(MergeCommand, TwoWayKeepsEveryNote)
{
    WriteNotes(Dir / "ours.vel", { { "A", "1" }, { "B", "2" } });
    WriteNotes(Dir / "theirs.vel", { { "A", "1" }, { "C", "3" } });
    const TRun r = RunVelctl({ "merge", "ours.vel", "theirs.vel" }, Dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Without a base, a note found on one side only could be an addition or a removal. It is taken
    // as added, so B and C both stay.
    EXPECT_EQ(ReadNotes(Dir / "ours.vel"), Sorted({ { "A", "1" }, { "B", "2" }, { "C", "3" } }));
}

TEST_F(MergeCommand, AsksEachEncryptedFileForItsPasswordInOrder)
{
    WriteNotes(Dir / "base.vel", { { "A", "1" } });
    WriteNotes(Dir / "ours.vel", { { "A", "1" }, { "O", "o" } }, "ours-pw");
    WriteNotes(Dir / "theirs.vel", { { "A", "1 theirs" } }, "theirs-pw");
    // The base is not encrypted and uses up no line of the input: the first password goes to
    // ours.vel and the second to theirs.vel.
    const TRun r
        = RunVelctl({ "merge", "--password-stdin", "--base", "base.vel", "ours.vel", "theirs.vel" },
            Dir, "ours-pw\ntheirs-pw\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The result keeps OURS's password.
    EXPECT_EQ(
        ReadNotes(Dir / "ours.vel", "ours-pw"), Sorted({ { "A", "1 theirs" }, { "O", "o" } }));
    // The merged A holds "1 theirs", so finding that word in the raw bytes would mean the result
    // was written unencrypted.
    EXPECT_EQ(ReadText(Dir / "ours.vel").find("theirs"), std::string::npos);
}

TEST_F(MergeCommand, TroubleExitsTwoAndChangesNothing)
{
    WriteNotes(Dir / "ours.vel", { { "A", "1" } });
    std::ofstream(Dir / "junk.vel") << "not notes";
    const std::string before = ReadText(Dir / "ours.vel");
    // Besides missing and unreadable files, these cover too few files, --git with two files in
    // place of three, --git together with --base, and a password and notes both wanted from
    // standard input.
    const std::vector<std::vector<std::string>> runs = {
        { "merge", "ours.vel", "missing.vel" },
        { "merge", "ours.vel", "junk.vel" },
        { "merge", "--base", "missing.vel", "ours.vel", "ours.vel" },
        { "merge", "ours.vel" },
        { "merge", "--git", "ours.vel", "ours.vel" },
        { "merge", "--git", "--base", "ours.vel", "ours.vel", "ours.vel", "ours.vel" },
        { "merge", "--password-stdin", "ours.vel", "-" },
    };
    for (const std::vector<std::string>& args : runs) {
        const TRun r = RunVelctl(args, Dir);
        EXPECT_EQ(r.Status, 2) << args.back() << ": " << r.Err;
        EXPECT_FALSE(r.Err.empty()) << args.back();
        // The bytes are compared, not the notes, so even rewriting the file with the same content
        // would show if its bytes came out different.
        EXPECT_EQ(ReadText(Dir / "ours.vel"), before) << args.back();
    }
    EXPECT_EQ(RunVelctl({ "merge", "--help" }, Dir).Out.rfind("usage: velctl merge", 0), 0u);
}

// git hands the driver files without extensions, and an empty base for a file added on both
// branches.
TEST_F(MergeCommand, GitDriverFormReadsFilesByTheirBytes)
{
    // In git's naming, a is our side, b theirs and o the common base.
    WriteNotes(Dir / ".merge_file_a", { { "A", "1" }, { "B", "2" } });
    WriteNotes(Dir / ".merge_file_b", { { "A", "1 theirs" }, { "B", "2" } });
    // Opening the stream is enough to create the file, which stays at zero bytes and must be read
    // as a base without notes.
    std::ofstream(Dir / ".merge_file_o").flush();
    const TRun r
        = RunVelctl({ "merge", "--git", ".merge_file_o", ".merge_file_a", ".merge_file_b" }, Dir);
    EXPECT_EQ(r.Status, 1) << r.Err;
    const TNoteList out = ReadNotes(Dir / ".merge_file_a");
    // With nothing in the base both notes count as added on both sides. B is the same in each and
    // is kept once; A differs and is kept twice. The result is in the file for our side, where git
    // looks for it.
    EXPECT_EQ(out.size(), 3u);
    EXPECT_TRUE(HasMarked(out, "A", "1 theirs"));
}

// The driver under real git: a work tree with the attributes and configuration the README
// gives, two branches merged, once cleanly and once with a note changed on both.
class GitMergeDriver : public MergeCommand {
protected:
    void SetUp() override
    {
        // The base fixture has to run first: it empties and creates the directory that home and
        // repo go into.
        MergeCommand::SetUp();
        fs::create_directories(Dir / "home");
        fs::create_directories(Dir / "repo");
        // The branch is named here so that the later checkouts of main do not depend on git's
        // default.
        Git("init -q -b main .");
        Git("config user.name Tester");
        Git("config user.email tester@example.org");
        Git("config merge.vel.name 'Vel notes, note by note'");
        // Quoted twice because two shells read it: the outer quotes bring the whole command
        // through the one that runs git config, the inner ones protect the program's path when git
        // starts the driver. %O %A %B stand for base, ours and theirs, the order --git takes.
        Git("config merge.vel.driver " + Quoted(Quoted(VELCTL_PATH) + " merge --git %O %A %B"));
        Git("config diff.vel.textconv " + Quoted(Quoted(VELCTL_PATH) + " diff --textconv"));
        std::ofstream(Dir / "repo" / ".gitattributes") << "*.vel merge=vel diff=vel\n";
    }
    TRun Git(const std::string& args)
    {
        // No system, user or machine configuration reaches the test's git.
        const std::string home = Quoted((Dir / "home").string());
        const std::string env = "export GIT_CONFIG_NOSYSTEM=1 HOME=" + home
            + " XDG_CONFIG_HOME=" + home + " GIT_TERMINAL_PROMPT=0 LC_ALL=C; ";
        return RunShell(env + "git " + args, Dir / "repo");
    }
    // Returns void because the ASSERT macros need it. The attributes file is added each time, but
    // only the first commit finds it new.
    void Commit(const TNoteList& notes, const std::string& message)
    {
        WriteNotes(Dir / "repo" / "notes.vel", notes);
        ASSERT_EQ(Git("add notes.vel .gitattributes").Status, 0);
        const TRun r = Git("commit -q -m " + Quoted(message));
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
};

TEST_F(GitMergeDriver, MergesBranchesNoteByNote)
{
    Commit({ { "A", "1" }, { "B", "2" }, { "C", "3" }, { "D", "4" } }, "base");
    ASSERT_EQ(Git("checkout -q -b other").Status, 0);
    Commit({ { "A", "1" }, { "B", "2 other" }, { "C", "3" }, { "D", "4" } }, "other: B");
    ASSERT_EQ(Git("checkout -q main").Status, 0);
    // Both branches now have a commit of their own that touches notes.vel, so git can neither
    // fast-forward nor take one side's file whole and has to call the driver.
    Commit({ { "A", "1 main" }, { "B", "2" }, { "C", "3" }, { "D", "4" } }, "main: A");

    const TRun clean = Git("merge -q --no-edit other");
    EXPECT_EQ(clean.Status, 0) << clean.Err << clean.Out;
    EXPECT_EQ(ReadNotes(Dir / "repo" / "notes.vel"),
        Sorted({ { "A", "1 main" }, { "B", "2 other" }, { "C", "3" }, { "D", "4" } }));
    // Empty output means the merged file was committed and the work tree agrees with it.
    EXPECT_EQ(Git("status --porcelain notes.vel").Out, "");
    // The textconv shows the merge's change to main as lines of notes.
    const TRun shown = Git("diff HEAD^1 HEAD -- notes.vel");
    EXPECT_NE(shown.Out.find("+2 other"), std::string::npos) << shown.Out << shown.Err;

    ASSERT_EQ(Git("checkout -q -b clash").Status, 0);
    Commit({ { "A", "1 main" }, { "B", "2 other" }, { "C", "3" }, { "D", "4 clash" } }, "clash: D");
    ASSERT_EQ(Git("checkout -q main").Status, 0);
    // D is now changed on both branches, while C is removed on main and untouched on clash.
    Commit({ { "A", "1 main" }, { "B", "2 other" }, { "D", "4 main" } }, "main: D, no C");

    const TRun conflict = Git("merge -q --no-edit clash");
    EXPECT_EQ(conflict.Status, 1) << conflict.Err << conflict.Out;
    // UU marks a file changed on both sides and still unmerged: the driver's status of 1 made git
    // stop before committing.
    EXPECT_EQ(Git("status --porcelain notes.vel").Out, "UU notes.vel\n");
    const TNoteList merged = ReadNotes(Dir / "repo" / "notes.vel");
    // Even in conflict the file is a readable set of notes, with no conflict markers in it. It
    // holds A, B and both versions of D; C stays removed because clash never changed it.
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[0], (std::pair<std::string, std::string>("A", "1 main")));
    EXPECT_EQ(merged[1], (std::pair<std::string, std::string>("B", "2 other")));
    EXPECT_EQ(merged[2], (std::pair<std::string, std::string>("D", "4 main")));
    EXPECT_TRUE(HasMarked(merged, "D", "4 clash"));
}

} // namespace
