#include "document/FileSafety.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string MakeScratch()
{
    std::string pattern = ::testing::TempDir() + "velsafetyXXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern + "/";
}

void WriteText(const std::string& path, const std::string& text)
{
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
    EXPECT_EQ(TempDirectory(), Scratch + "/.cache/vel");
    ::unsetenv("XDG_CACHE_HOME");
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
