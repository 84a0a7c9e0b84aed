/*
 * Checks how settings files are read, converted and replaced. Text is UTF-8 on disk and
 * Windows-1252 in memory; reading sorts a path into states such as missing or damaged, and an
 * update hands the current contents to a callback and writes back what it returns. The tests work
 * on real files in a scratch directory.
 */
#include "platform/ConfigFiles.h"

#include <gtest/gtest.h>

#include "tests/settings/ScratchConfig.h"

namespace {

// Validity as UTF-8 is settled first. Invalid text is kept byte for byte, valid text is converted,
// and valid text with a character outside the code page gives no value, so nothing is lost
// silently.
TEST(ConfigFiles, TextIsUtf8InTheFileAndWindows1252Inside)
{
    EXPECT_EQ(FileTextFromCp1252("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    struct TCase {
        const char* File;
        std::optional<std::string> Core;
    };
    // clang-format off
    const TCase cases[] = {
        { "plain", "plain" },
        { "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80" },
        { "caf\xE9", "caf\xE9" },                 // not UTF-8: taken as legacy bytes
        { "\xE6\x97\xA5", std::nullopt },         // UTF-8 the code page cannot hold
        { "\xED\xA0\x80", "\xED\xA0\x80" },       // an encoded surrogate is not UTF-8
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(Cp1252FromFileText(c.File), c.Core) << c.File;
}

TEST(ConfigFiles, ReplacingIsAtomicPrivateAndFollowsLinks)
{
    TScratchConfig scratch;
    const std::string target = scratch.Path("dotfiles/real.ini");
    const std::string link = scratch.Path("sub/dir/kestrel.ini");
    TScratchConfig::Write(target, "old\n");
    std::filesystem::create_directories(scratch.Path("sub/dir"));
    std::filesystem::create_symlink(target, link);

    std::string seen;
    ASSERT_TRUE(UpdateConfigFile(link, [&](const TConfigFile& current) {
        seen = current.Text;
        return "new\n";
    }));
    EXPECT_EQ(seen, "old\n");
    // Renaming a new file over the link itself would have replaced it with a regular file and left
    // the target old.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TScratchConfig::Read(target), "new\n");
    EXPECT_EQ(TScratchConfig::Mode(target), 0600u);
    ASSERT_TRUE(UpdateConfigFile(scratch.Path("made/here/x.reg"), [](const TConfigFile& current) {
        return current.State == TConfigFileState::Missing ? "fresh" : "?";
    }));
    EXPECT_EQ(TScratchConfig::Read(scratch.Path("made/here/x.reg")), "fresh");
    // Missing parent directories are created on the way, closed to other users.
    EXPECT_EQ(TScratchConfig::Mode(scratch.Path("made")), 0700u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("dotfiles")))
        files += entry.is_regular_file();
    // The count covers the target's own directory, where real.ini should stand alone.
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST(ConfigFiles, FilesThatCannotBeSettingsAreDamaged)
{
    TScratchConfig scratch;
    EXPECT_EQ(ReadConfigFile(scratch.Path("none")).State, TConfigFileState::Missing);
    // One byte over the limit.
    TScratchConfig::Write(scratch.Path("huge"), std::string(MaxConfigFileSize + 1, 'a'));
    EXPECT_EQ(ReadConfigFile(scratch.Path("huge")).State, TConfigFileState::Damaged);
    // The length is given because a string built from the bare literal would stop at the zero
    // byte.
    TScratchConfig::Write(scratch.Path("nul"), std::string("a\0b", 3));
    EXPECT_EQ(ReadConfigFile(scratch.Path("nul")).State, TConfigFileState::Damaged);
    EXPECT_EQ(ReadConfigFile(scratch.Dir).State, TConfigFileState::Damaged); // a directory
    // Nobody opens the other end, so a blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(scratch.Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadConfigFile(scratch.Path("fifo")).State, TConfigFileState::Damaged); // no blocking
}

} // namespace
