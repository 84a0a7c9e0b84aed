/*
 * Checks the text forms of two stores of named settings by parsing, changing and serializing them
 * in memory. TKeyStoreFile keeps typed values under registry-style keys, TProfileFile keeps
 * strings in INI-style sections. Both ignore case in names but treat repeats differently: the key
 * store takes the last of a repeated value, the profile the first.
 */
#include "platform/TKeyStoreFile.h"

#include <gtest/gtest.h>

#include "platform/TProfileFile.h"

namespace {

constexpr std::string_view Key = "HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0";

TEST(TKeyStoreFile, TextWithAwkwardCharactersRoundTrips)
{
    TKeyStoreFile store;
    TKeyStoreFile::TValue value;
    value.Type = TKeyStoreFile::TType::Text;
    // The quote, backslash and control characters are escaped on file, while the single byte E9 is
    // written as the UTF-8 pair C3 A9 and read back as one byte.
    value.Text = "a\"b\\c\nd\re\tf\x01g\xE9";
    store.Set(Key, "Na\"me", value);
    const std::string text = store.Serialize();
    EXPECT_EQ(text,
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0]\n"
        "\"Na\\\"me\"=\"a\\\"b\\\\c\\nd\\re\\tf\\x01g\xC3\xA9\"\n");
    TKeyStoreFile reread;
    reread.Parse(text);
    ASSERT_TRUE(reread.Find(Key, "na\"ME"));
    EXPECT_EQ(reread.Find(Key, "na\"ME")->Text, value.Text);
    EXPECT_EQ(reread.Serialize(), text);
}

TEST(TKeyStoreFile, HandEditedFilesAreReadLeniently)
{
    TKeyStoreFile store;
    store.Parse(
        "\xEF\xBB\xBF\"Outside\"=\"x\"\r\n[hkey_current_user\\software\\kestrel\\vel\\1.0]\r\n"
        "\"A\"=dword:2A \r\n\"A\"=dword:0000002b\n\"B\"=\"unterminated\n\"C\"=\"x\" trailing\n");
    EXPECT_TRUE(store.HasKey(Key));
    EXPECT_EQ(store.Find(Key, "A")->Dword, 0x2Bu); // the last of a repeated value
    EXPECT_EQ(store.Find(Key, "B")->Type, TKeyStoreFile::TType::Other);
    EXPECT_EQ(store.Find(Key, "C")->Type, TKeyStoreFile::TType::Other);
    EXPECT_FALSE(store.Find(Key, "Outside"));
    // Unchanged lines come back as they were (less trailing blanks and CRs), the signature first.
    EXPECT_EQ(store.Serialize().substr(0, 24), "REGEDIT4\n\n\"Outside\"=\"x\"\n");
}

TEST(TProfileFile, ProfileFunctionSemantics)
{
    TProfileFile profile;
    profile.Parse("; comment\n[Vel-1.0]\nQuoted = \" padded \" \nKey=first\nkey=second\n\n"
                  "[vel-1.0]\nLater=x\n[Other]\nKey=other\n");
    EXPECT_EQ(profile.GetString("VEL-1.0", "quoted"), " padded ");
    EXPECT_EQ(profile.GetString("Vel-1.0", "Key"), "first");
    EXPECT_FALSE(profile.GetString("Vel-1.0", "Later")); // only the first section of a name
    EXPECT_EQ(profile.GetInt("Vel-1.0", "Missing", 9), 9);
    EXPECT_TRUE(profile.Set("Vel-1.0", "Added", "1"));
    EXPECT_TRUE(profile.Set("Vel-1.0", "KEY", "third"));
    EXPECT_TRUE(profile.Set("New", "N", "-3"));
    EXPECT_FALSE(profile.Set("Vel-1.0", "Bad", "a\rb"));
    // Setting KEY rewrites the first matching line in the caller's spelling and leaves the second
    // alone. Added goes after the section's last entry, before its blank line; a new section goes
    // at the end.
    EXPECT_EQ(profile.Serialize(),
        "; comment\n[Vel-1.0]\nQuoted = \" padded \" \nKEY=third\nkey=second\nAdded=1\n\n"
        "[vel-1.0]\nLater=x\n[Other]\nKey=other\n\n[New]\nN=-3\n");
    EXPECT_EQ(profile.GetInt("New", "n", 0), -3);
}

} // namespace
