/*
 * Checks the steps that keep a document intact while it is saved: names for backups and scratch
 * files, the choice of temporary directory, and the swap of a finished temporary file into the
 * document's place. The name rules need no set-up, while tests that touch the disk or the
 * environment run in a fixture with a new directory of their own. The temporary directory is
 * worked out once and then remembered, so a test that changes the environment must call
 * ResetFileSafety before the change shows.
 */
#include "notes/FileSafety.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string MakeScratch()
{
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string. The
    // result ends in a slash, and callers append bare file names to it.
    std::string pattern = ::testing::TempDir() + "velsafetyXXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern + "/";
}

void WriteText(const std::string& path, const std::string& text)
{
    // The stream is a temporary that closes at the end of this statement, so the text is on file
    // before the caller goes on.
    std::ofstream(path) << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scratch = MakeScratch();
        ::unsetenv("TMP");
        ::unsetenv("TEMP");
        // Comes after the variables are unset, so a TMP or TEMP from the surrounding shell cannot
        // decide the directory.
        ResetFileSafety();
    }
    void TearDown() override { ResetFileSafety(); }
    std::string Scratch;
};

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
    // With both variables set TMP wins over TEMP, and its trailing slash is not doubled.
    EXPECT_EQ(AutosaveName(""), "/d/tmp/untitled.asv");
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
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ResetFileSafety();
    ::setenv("XDG_CACHE_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", Scratch.c_str(), 1);
    // Scratch already ends in a slash, so two slashes in a row are expected here: HOME is used as
    // given.
    EXPECT_EQ(TempDirectory(), Scratch + "/.cache/vel");
    ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(FileSafety, TempSaveNameSkipsExistingNames)
{
    EXPECT_EQ(TempSaveName(Scratch), Scratch + "vel0000.tmp");
    WriteText(Scratch + "vel0001.tmp", "keep");
    // The test never wrote vel0000.tmp itself, yet it is passed over too: the first call has used
    // that name up.
    EXPECT_EQ(TempSaveName(Scratch), Scratch + "vel0002.tmp");
    EXPECT_EQ(ReadText(Scratch + "vel0001.tmp"), "keep");
}

TEST_F(FileSafety, ReplaceWithTempKeepsOneBackup)
{
    const std::string doc = Scratch + "WORK.VEL";
    WriteText(doc, "first");
    WriteText(Scratch + "t1", "second");
    ASSERT_TRUE(ReplaceWithTemp(Scratch + "t1", doc, true));
    WriteText(Scratch + "t2", "third");
    ASSERT_TRUE(ReplaceWithTemp(Scratch + "t2", doc, true));
    EXPECT_EQ(ReadText(doc), "third");
    // The first swap backed up "first", the second overwrote that backup with "second".
    EXPECT_EQ(ReadText(Scratch + "WORK.BAK"), "second");
    EXPECT_FALSE(FileExists(Scratch + "t2"));

    WriteText(Scratch + "t3", "fourth");
    ASSERT_TRUE(ReplaceWithTemp(Scratch + "t3", doc, false));
    // Without a backup the replaced text "third" is gone and WORK.BAK stays as it was.
    EXPECT_EQ(ReadText(Scratch + "WORK.BAK"), "second");
}

TEST_F(FileSafety, ReplacedFileKeepsItsPermissions)
{
    const std::string doc = Scratch + "private.vel";
    WriteText(doc, "old");
    ASSERT_EQ(::chmod(doc.c_str(), 0600), 0);
    WriteText(Scratch + "t1", "new");
    // The temporary file is deliberately more open than the document, so a plain rename would show
    // up as 0644.
    ASSERT_EQ(::chmod((Scratch + "t1").c_str(), 0644), 0);
    ASSERT_TRUE(ReplaceWithTemp(Scratch + "t1", doc, true));
    struct stat st { };
    ASSERT_EQ(::stat(doc.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(FileSafety, FailedReplaceLeavesTheOldFile)
{
    const std::string doc = Scratch + "WORK.VEL";
    WriteText(doc, "old");
    // With a backup wanted, the old file must not be moved away before the missing temporary file
    // is noticed.
    for (bool backup : { false, true }) {
        EXPECT_FALSE(ReplaceWithTemp(Scratch + "missing.tmp", doc, backup));
        EXPECT_EQ(ReadText(doc), "old");
    }
}

TEST_F(FileSafety, SameFileAndRemove)
{
    WriteText(Scratch + "a", "x");
    EXPECT_TRUE(SameFile(Scratch + "a", Scratch + "./a"));
    EXPECT_FALSE(SameFile(Scratch + "a", Scratch + "b"));
    RemoveFile(Scratch + "a");
    RemoveFile(Scratch + "a"); // a missing file is fine
    EXPECT_FALSE(FileExists(Scratch + "a"));
}

} // namespace
