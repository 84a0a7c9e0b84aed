/*
 * Checks how backup and autosave files are named, where they are kept and which left copies are
 * offered for recovery. The directories come from environment variables and are kept once worked
 * out, so a test sets the variables first and calls ResetFileSafety when it wants them read again.
 * The fixture provides a new scratch directory and starts with TMP and TEMP unset. An autosave
 * copy has a record beside it with the path of its file, and the search for left copies is tested
 * on such pairs with chosen modification times. Checks that need files of another owner run only
 * as root.
 */
#include "document/FileSafety.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string MakeScratch()
{
    // mkdtemp overwrites the six X in place, so it needs a writable string. The result ends in a
    // slash, and callers append names directly.
    std::string pattern = ::testing::TempDir() + "velsafetyXXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern + "/";
}

void WriteText(const std::string& path, const std::string& text)
{
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the caller goes on.
    std::ofstream(path) << text;
}

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scratch = MakeScratch();
        ::unsetenv("TMP");
        ::unsetenv("TEMP");
        // Comes after the variables are unset, so the first question for a directory starts from a
        // clean environment.
        ResetFileSafety();
    }
    void TearDown() override { ResetFileSafety(); }
    std::string Scratch;
};

// The three letters of WORK.VEL give way to the new extension, while the four of WORK.HTML are
// kept and .BAK is added after them. A lone final dot counts as an empty extension and is
// replaced.
TEST(FileSafetyNames, ReplaceExtension)
{
    // clang-format off
    const struct { const char* Path; const char* Expected; } cases[] = {
        { "WORK.VEL", "WORK.BAK" },
        { "WORK.HTML", "WORK.HTML.BAK" },
        { "NOTES", "NOTES.BAK" },
        { "/x/NOTE.TXT", "/x/NOTE.BAK" },
        { "/srv/n.d/x", "/srv/n.d/x.BAK" }, // a dot in a directory is no extension
        { "a.", "a.BAK" },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceExtension(c.Path, ".BAK"), c.Expected) << c.Path;
}

// The slash stays at the end, so part and name can be joined again as they are; a bare name gives
// an empty part.
TEST(FileSafetyNames, DirectoryPart)
{
    EXPECT_EQ(DirectoryPart("/home/u/WORK.VEL"), "/home/u/");
    EXPECT_EQ(DirectoryPart("/WORK.VEL"), "/");
    EXPECT_EQ(DirectoryPart("WORK.VEL"), "");
}

TEST_F(FileSafety, TemporaryDirectoryFromEnvironmentWorkedOutOnce)
{
    ::setenv("TEMP", "/d/t", 1);
    EXPECT_EQ(LegacyAutosaveName("A.VEL"), "/d/t/A.asv");
    ::setenv("TMP", "/d/tmp/", 1);
    // TMP would now win over TEMP, but the first answer stands until the reset.
    EXPECT_EQ(TempDirectory(), "/d/t"); // kept for the rest of the run
    ResetFileSafety();
    // With both variables set TMP is taken, its final slash is not doubled, and a document without
    // a path is called untitled.
    EXPECT_EQ(LegacyAutosaveName(""), "/d/tmp/untitled.asv");
    // Just the last part of the path is used, so "../.." cannot lead the copy out of the
    // directory.
    EXPECT_EQ(LegacyAutosaveName("../../etc/WORK.VEL"), "/d/tmp/WORK.asv");
}

TEST_F(FileSafety, StateDirectoryIsPrivateAndFollowsXdg)
{
    ::setenv("XDG_STATE_HOME", (Scratch + "state").c_str(), 1);
    EXPECT_EQ(StateDirectory(), Scratch + "state/vel");
    struct stat info;
    // The test did not create this directory; asking for its name did, with access for the owner
    // alone.
    ASSERT_EQ(::stat(StateDirectory().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ResetFileSafety();
    ::setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", Scratch.c_str(), 1);
    // The double slash comes from Scratch, which ends in one and is used as HOME unaltered.
    EXPECT_EQ(StateDirectory(), Scratch + "/.local/state/vel");
    ::unsetenv("XDG_STATE_HOME");
}

// A copy's name comes from the file's canonical path: links, dots and a file not made yet
// name the same copy, files named alike in two folders two copies.
TEST_F(FileSafety, AutosaveNamesComeFromTheCanonicalPath)
{
    ::setenv("XDG_STATE_HOME", (Scratch + "state").c_str(), 1);
    ::mkdir((Scratch + "a").c_str(), 0700);
    ::mkdir((Scratch + "b").c_str(), 0700);
    ::symlink((Scratch + "a").c_str(), (Scratch + "link").c_str());
    const std::string a = Scratch + "a/notes.vel", b = Scratch + "b/notes.vel";
    const std::string copy = AutosaveName(a); // before the file exists
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(copy.rfind(StateDirectory() + "/notes-", 0), 0u) << copy;
    // After "notes-" follow twelve characters that tell equal names apart, and the four of ".asv".
    EXPECT_EQ(copy.size(), (StateDirectory() + "/notes-").size() + 12 + 4) << copy;
    EXPECT_NE(AutosaveName(b), copy);
    WriteText(a, "x");
    for (const std::string& same : { a, Scratch + "a/../a/notes.vel", Scratch + "link/notes.vel" })
        EXPECT_EQ(AutosaveName(same), copy) << same;
    EXPECT_EQ(CanonicalPath(Scratch + "link/notes.vel"), CanonicalPath(a));
    // new.vel does not exist, so its folder is resolved through the link and the name is added to
    // the result.
    EXPECT_EQ(CanonicalPath(Scratch + "link/new.vel"), CanonicalPath(Scratch + "a") + "/new.vel");
    // Two calls give two names, so untitled documents of one run do not share a copy.
    EXPECT_NE(UntitledAutosaveName(), UntitledAutosaveName());
    EXPECT_EQ(UntitledAutosaveName().rfind(
                  StateDirectory() + "/untitled-" + std::to_string(::getpid()) + "-", 0),
        0u);
    ::unsetenv("XDG_STATE_HOME");
}

TEST_F(FileSafety, WithoutTmpOrTempAPrivateCacheDirectory)
{
    const std::string cache = Scratch + "cache";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    EXPECT_EQ(TempDirectory(), cache + "/vel");
    struct stat info;
    ASSERT_EQ(::stat(TempDirectory().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ResetFileSafety();
    ::setenv("XDG_CACHE_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", Scratch.c_str(), 1);
    // As with the state directory, a relative XDG path is passed over and HOME is used instead.
    EXPECT_EQ(TempDirectory(), Scratch + "/.cache/vel");
    ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(FileSafety, SameFileAndRemove)
{
    WriteText(Scratch + "a", "x");
    EXPECT_TRUE(SameFile(Scratch + "a", Scratch + "./a"));
    // The second file does not exist, and a missing file is the same as no other.
    EXPECT_FALSE(SameFile(Scratch + "a", Scratch + "b"));
    RemoveFile(Scratch + "a");
    RemoveFile(Scratch + "a"); // a missing file is fine
    EXPECT_FALSE(FileExists(Scratch + "a"));
}

void SetModified(const std::string& path, time_t seconds)
{
    // Access and modification time get the same whole second; a link would have its own times set
    // and not those of its target.
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The copies offered: the file's own first (by its recorded path), then the others with their
// files, newest first; a stale copy only when the user put it off; an earlier version's copy
// as one of an unknown file; nobody else's, no link, no copy a running Vel still writes.
TEST_F(FileSafety, LeftCopiesAreFoundByTheirRecordedPath)
{
    const std::string tmp = Scratch + "tmp", docs = Scratch + "docs/";
    ::mkdir(tmp.c_str(), 0700);
    ::mkdir(docs.c_str(), 0700);
    ::setenv("TMP", tmp.c_str(), 1);
    ::setenv("XDG_STATE_HOME", (Scratch + "state").c_str(), 1);
    const std::string state = StateDirectory() + "/";
    const std::string work = docs + "WORK.vel", old = docs + "OLD.vel", gone = docs + "GONE.vel";
    // Larger than the highest process number Linux gives out, so no running process can own this
    // copy.
    const std::string deadUntitled = state + "untitled-999999999-1.asv";
    // Carries the number of this very process, which is running, so the copy must not be offered.
    const std::string liveUntitled = UntitledAutosaveName();
    // clang-format off
    const struct { std::string Path; time_t Modified; std::optional<std::string> Records; } files[] = {
        { work, 1000, {} },     { AutosaveName(work), 2000, work },  // newer than its file
        { old, 3000, {} },      { AutosaveName(old), 2500, old },    // stale: saved after
        { state + "elsewhere.asv", 2600, old },                      // put off below
        { AutosaveName(gone), 1800, gone },                          // its file is gone
        { deadUntitled, 1500, "" },                                  // an ended run's
        { liveUntitled, 2900, "" },                                  // this run's
        { state + "LIVE.asv", 2200, docs + "LIVE.vel" },             // another program's
        { tmp + "/WORK.asv", 1700, {} },                             // an earlier version's
        { tmp + "/notes.txt", 2100, {} },
    };
    // clang-format on
    for (const auto& f : files) {
        WriteText(f.Path, "x");
        // No value means no record beside the file; an empty text is a record too, that of a copy
        // without a file name.
        if (f.Records)
            WriteText(CopyPathFile(f.Path), *f.Records);
        // Has to follow the writing, which would set the time to now.
        SetModified(f.Path, f.Modified);
    }
    TSaveError error;
    ASSERT_TRUE(DeferCopy(state + "elsewhere.asv", error));
    ASSERT_EQ(::symlink(work.c_str(), (state + "LINK.asv").c_str()), 0);
    if (::geteuid() == 0) {
        WriteText(state + "THEIRS.asv", "x");
        ASSERT_EQ(::chown((state + "THEIRS.asv").c_str(), 65534, 65534), 0);
    }
    // Stands in for the question whether another running program still writes the copy.
    const auto live = [&](const std::string& copy) { return copy == state + "LIVE.asv"; };

    const auto offered = [&](const std::string& file) {
        std::vector<std::string> seen;
        // Turns a found copy into one line of text, so flags, copy, file and order are compared
        // together.
        for (const TLeftCopy& c : FindLeftCopies(file, live))
            seen.push_back(std::string(c.Own ? "own " : "") + (c.Deferred ? "later " : "")
                + (c.Legacy ? "legacy " : "") + c.Copy + " for " + c.File);
        return seen;
    };
    // Newest first by the times above: 2600, 1800, 1700, 1500. OLD's own copy is absent, since at
    // 2500 it is older than the file saved at 3000.
    const std::vector<std::string> others {
        "later " + state + "elsewhere.asv for " + old,
        AutosaveName(gone) + " for " + gone,
        "legacy " + tmp + "/WORK.asv for ",
        deadUntitled + " for ",
    };
    std::vector<std::string> expected { "own " + AutosaveName(work) + " for " + work };
    expected.insert(expected.end(), others.begin(), others.end());
    EXPECT_EQ(offered(work), expected);
    // Seen from OLD, the put-off copy is its own and leads. WORK's copy of 2000 then goes before
    // that of GONE with 1800, and begin() + 1 skips the entry already placed first.
    expected.assign({ "own later " + state + "elsewhere.asv for " + old });
    expected.insert(expected.end(), { AutosaveName(work) + " for " + work });
    expected.insert(expected.end(), others.begin() + 1, others.end());
    EXPECT_EQ(offered(old), expected) << "the stale copy of OLD is not offered, the put-off one is";
}

// What a copy or its record may replace: nothing there, the user's regular file or link.
TEST_F(FileSafety, CopyFilesReplaceOnlyTheUsersOwnFiles)
{
    TSaveError error;
    EXPECT_TRUE(MayReplaceCopyFile(Scratch + "none.asv", error));
    WriteText(Scratch + "mine.asv", "x");
    EXPECT_TRUE(MayReplaceCopyFile(Scratch + "mine.asv", error));
    ASSERT_EQ(::symlink("mine.asv", (Scratch + "link.asv").c_str()), 0);
    EXPECT_TRUE(MayReplaceCopyFile(Scratch + "link.asv", error));
    ::mkdir((Scratch + "dir.asv").c_str(), 0700);
    // A directory is refused, and the error names both the reason and the path for the message to
    // the user.
    EXPECT_FALSE(MayReplaceCopyFile(Scratch + "dir.asv", error));
    EXPECT_EQ(error.Refusal, TSaveError::TRefusal::NotRegularFile);
    EXPECT_EQ(error.Path, Scratch + "dir.asv");
    if (::geteuid() != 0)
        return;
    // lchown changes the owner of the link and not of mine.asv behind it, so the refusal shows
    // that the link itself is judged.
    ASSERT_EQ(::lchown((Scratch + "link.asv").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(MayReplaceCopyFile(Scratch + "link.asv", error));
    EXPECT_EQ(error.Errno, EPERM);
}

} // namespace
