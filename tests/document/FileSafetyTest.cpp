/*
 * Tests the helpers that build backup and autosave names, choose the temporary directory and find
 * autosave copies left by an earlier run. Tests that depend on the environment or on real files
 * use a fixture that makes a new scratch directory and unsets TMP and TEMP. The temporary
 * directory is remembered after its first use, so a test that changes the environment sees the
 * effect only after ResetFileSafety.
 */
#include "document/FileSafety.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string MakeScratch()
{
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer. The slash added on return lets tests append a file name directly.
    std::string pattern = ::testing::TempDir() + "velsafetyXXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern + "/";
}

void WriteText(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so the file is closed and complete at the end of this statement.
    std::ofstream(path) << text;
}

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scratch = MakeScratch();
        ::unsetenv("TMP");
        ::unsetenv("TEMP");
        ResetFileSafety();
    }
    void TearDown() override { ResetFileSafety(); }
    std::string Scratch;
};

// A short extension such as .VEL is replaced, while .HTML is kept and the new one is put after it.
// A lone dot at the end counts as an empty extension, so "a." gives "a.BAK".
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

// The slash stays on the result, so a file name can be appended as it is. A bare name gives an
// empty string.
TEST(FileSafetyNames, DirectoryPart)
{
    EXPECT_EQ(DirectoryPart("/home/u/WORK.VEL"), "/home/u/");
    EXPECT_EQ(DirectoryPart("/WORK.VEL"), "/");
    EXPECT_EQ(DirectoryPart("WORK.VEL"), "");
}

TEST_F(FileSafety, TemporaryDirectoryFromEnvironmentWorkedOutOnce)
{
    ::setenv("TEMP", "/d/t", 1);
    EXPECT_EQ(AutosaveName("A.VEL"), "/d/t/A.asv");
    ::setenv("TMP", "/d/tmp/", 1);
    EXPECT_EQ(TempDirectory(), "/d/t"); // kept for the rest of the run
    ResetFileSafety();
    // After the reset TMP wins over TEMP, its trailing slash is not doubled, and an empty title
    // becomes "untitled".
    EXPECT_EQ(AutosaveName(""), "/d/tmp/untitled.asv");
    // The directories in the title are dropped, so a copy cannot land outside the temporary
    // directory.
    EXPECT_EQ(AutosaveName("../../etc/WORK.VEL"), "/d/tmp/WORK.asv");
}

TEST_F(FileSafety, WithoutTmpOrTempAPrivateCacheDirectory)
{
    const std::string cache = Scratch + "cache";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    EXPECT_EQ(TempDirectory(), cache + "/vel");
    struct stat info;
    ASSERT_EQ(::stat(TempDirectory().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask removes the file type bits and leaves the permissions: access for the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ResetFileSafety();
    ::setenv("XDG_CACHE_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", Scratch.c_str(), 1);
    // Scratch already ends in a slash, so the expected path has two in a row: HOME is used as
    // given, without tidying.
    EXPECT_EQ(TempDirectory(), Scratch + "/.cache/vel");
    ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(FileSafety, SameFileAndRemove)
{
    WriteText(Scratch + "a", "x");
    // The two spellings differ as strings, so the comparison has to look at the file itself. A
    // missing file equals nothing.
    EXPECT_TRUE(SameFile(Scratch + "a", Scratch + "./a"));
    EXPECT_FALSE(SameFile(Scratch + "a", Scratch + "b"));
    RemoveFile(Scratch + "a");
    RemoveFile(Scratch + "a"); // a missing file is fine
    EXPECT_FALSE(FileExists(Scratch + "a"));
}

void SetModified(const std::string& path, time_t seconds)
{
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(FileSafety, LeftCopiesOfferedAtStartAreTheNewerOnesOfTheUsers)
{
    const std::string tmp = Scratch + "tmp", docs = Scratch + "docs/";
    ::mkdir(tmp.c_str(), 0700);
    ::mkdir(docs.c_str(), 0700);
    ::setenv("TMP", tmp.c_str(), 1);
    // clang-format off
    const struct { std::string Path; time_t Modified; } files[] = {
        { docs + "WORK.vel", 1000 }, { tmp + "/WORK.asv", 2000 },    // newer than its file
        { docs + "OLD.vel", 3000 },  { tmp + "/OLD.asv", 2500 },     // stale: saved after
        { tmp + "/Untitled.asv", 1500 },                             // whose file is not known
        { tmp + "/GONE.asv", 1800 },                                 // its file is gone
        { tmp + "/LIVE.asv", 2200 },                                 // another program's
        { tmp + "/notes.txt", 2100 },
    };
    // clang-format on
    for (const auto& f : files) {
        WriteText(f.Path, "x");
        SetModified(f.Path, f.Modified);
    }
    // A link is not offered even with the right extension, as it could lead to one of the user's
    // own files.
    ASSERT_EQ(::symlink((docs + "WORK.vel").c_str(), (tmp + "/LINK.asv").c_str()), 0);
    const std::vector<std::string> recent { docs + "OLD.vel", docs + "GONE.vel" };
    const auto live = [&](const std::string& copy) { return copy == tmp + "/LIVE.asv"; };

    std::vector<std::string> offered;
    for (const TLeftCopy& c : FindLeftCopies(docs + "WORK.vel", recent, live))
        offered.push_back(c.Copy + " for " + c.File);
    // The rest follow newest first: GONE at 1800, then Untitled at 1500, whose file name stays
    // empty. OLD is left out because 2500 is earlier than its file's 3000.
    EXPECT_EQ(offered,
        (std::vector<std::string> { tmp + "/WORK.asv for " + docs + "WORK.vel",
            tmp + "/GONE.asv for " + docs + "GONE.vel", tmp + "/Untitled.asv for " }));

    // The older copy of the file named is not offered, first or among the others.
    offered.clear();
    for (const TLeftCopy& c : FindLeftCopies(docs + "OLD.vel", recent, live))
        offered.push_back(c.Copy);
    EXPECT_EQ(offered,
        (std::vector<std::string> { tmp + "/WORK.asv", tmp + "/GONE.asv", tmp + "/Untitled.asv" }));
    // With no file names and no live check, nothing can be judged stale or in use: WORK, OLD,
    // Untitled, GONE and LIVE remain, while the link and notes.txt are still left out.
    EXPECT_EQ(FindLeftCopies({}, {}, {}).size(), 5u)
        << "every copy of the user's, OLD and LIVE too";
}

} // namespace
