/*
 * Holds the two stores behind TKConfigKey to their own rules: a registry export file and an ini
 * profile, both under the scratch directory. Tests write raw file text and read it through a key,
 * or write through a key and inspect the file, so both the stored form and the value given back
 * are pinned. Text in memory is Windows-1252 and becomes UTF-8 in the file. Keys that write are
 * closed in an inner block, so that their changes are on disk before the file is read.
 */
#include "settings/TKConfigKey.h"

#include <gtest/gtest.h>

#include "settings/TKProfileKey.h"
#include "settings/TKRegistryKey.h"
#include "tests/settings/ScratchConfig.h"

namespace {

constexpr std::string_view VelKey = "Software\\Kestrel\\Vel\\1.0";

// A profile key takes no access mode, so access matters just for the registry.
std::unique_ptr<TKConfigKey> Open(bool profile, TKeyAccess access)
{
    if (profile)
        return std::make_unique<TKProfileKey>("Vel-1.0", "kestrel.ini");
    return std::make_unique<TKRegistryKey>(TRegistryRoot::CurrentUser, VelKey, access);
}

std::string Registry(const std::string& values)
{
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0]\n" + values;
}

// The stored file text (registry or profile), what is read, and what the variable then holds.
struct TReadCase {
    const char* Name;
    bool Profile;
    // Empty means that no file is written at all.
    std::string File;
    enum TKind { Text, Int, Rect, Font } Kind;
    bool Ok;
    std::string Expected; // text, decimal, "l t r b" or font text
};

// Each variable starts with a recognisable value, so a refused read shows as that value coming
// back. An entry can be named by text or by a number: 12001 stands for "Size" and 12004 for
// "Edit-Title-Font".
std::string ReadAs(TKConfigKey& key, TReadCase::TKind kind, bool& ok)
{
    std::string text = "default";
    int32_t number = 7;
    TRect rect { 1, 2, 3, 4 };
    KFont font("Old", 100, fsItalic);
    switch (kind) {
    case TReadCase::Text:
        ok = key.ReadString("Key", text);
        return text;
    case TReadCase::Int:
        // The 32 bits are taken as signed: ffffffd6 is 2^32 - 42 and reads as -42.
        ok = key.ReadInt("Key", number);
        return std::to_string(number);
    case TReadCase::Rect:
        ok = key.ReadRect(12001, rect);
        return std::to_string(rect.Left) + " " + std::to_string(rect.Top) + " "
            + std::to_string(rect.Right) + " " + std::to_string(rect.Bottom);
    case TReadCase::Font:
        ok = key.ReadFont(12004, font);
        return font.ToText();
    }
    return {};
}

// The back ends differ where a value is missing or odd. The registry returns false for an absent
// number, a number stored as text, or a text above 255 characters. The profile adapts: a long text
// is cut to 255, "abc" reads as 0, "-12px" as -12, and an absent number returns true with the
// variable's 7 still in it, so the caller cannot tell. Rects and fonts are taken whole or not at
// all: after "10 20 x 40" the old 1 2 3 4 stands.
TEST(TKConfigKey, MissingValueRulesOfBothBackEnds)
{
    const std::string long256(256, 'x'), long255(255, 'x');
    const char binaryBytes[] = "REGEDIT4\n\0\xff\"Key\"=dword:1\n";
    // The length is passed because the bytes hold a NUL, at which a plain conversion would stop;
    // the minus one drops the literal's own terminator.
    const std::string binary(binaryBytes, sizeof binaryBytes - 1);
    // clang-format off
    const TReadCase cases[] = {
        { "registry text", false, Registry("\"Key\"=\"abc\"\n"), TReadCase::Text, true, "abc" },
        { "registry empty text is a value", false, Registry("\"Key\"=\"\"\n"), TReadCase::Text, true, "" },
        { "profile empty text is missing", true, "[Vel-1.0]\nKey=\n", TReadCase::Text, false, "default" },
        { "registry 255 chars", false, Registry("\"Key\"=\"" + long255 + "\"\n"), TReadCase::Text, true, long255 },
        { "registry 256 chars missing", false, Registry("\"Key\"=\"" + long256 + "\"\n"), TReadCase::Text, false, "default" },
        { "profile 256 chars cut", true, "[Vel-1.0]\nKey=" + long256 + "\n", TReadCase::Text, true, long255 },
        { "registry number as text", false, Registry("\"Key\"=dword:00000010\n"), TReadCase::Text, false, "default" },
        { "registry text as number", false, Registry("\"Key\"=\"16\"\n"), TReadCase::Int, false, "7" },
        { "registry dword", false, Registry("\"Key\"=dword:ffffffd6\n"), TReadCase::Int, true, "-42" },
        { "registry bad dword", false, Registry("\"Key\"=dword:12345678a\n"), TReadCase::Int, false, "7" },
        { "registry other type", false, Registry("\"Key\"=hex:01,02\n"), TReadCase::Int, false, "7" },
        { "registry name any case", false, Registry("\"KEY\"=dword:00000001\n"), TReadCase::Int, true, "1" },
        { "profile absent number", true, "[Vel-1.0]\nOther=3\n", TReadCase::Int, true, "7" },
        { "profile not a number", true, "[Vel-1.0]\nKey=abc\n", TReadCase::Int, true, "0" },
        { "profile number prefix", true, "[vel-1.0]\n key = -12px\n", TReadCase::Int, true, "-12" },
        { "profile other section", true, "[Other]\nKey=5\n", TReadCase::Int, true, "7" },
        { "rect of four", false, Registry("\"Size\"=\"10 -20 30 40\"\n"), TReadCase::Rect, true, "10 -20 30 40" },
        { "rect of three", false, Registry("\"Size\"=\"10 20 30\"\n"), TReadCase::Rect, false, "1 2 3 4" },
        { "rect with garbage", true, "[Vel-1.0]\nSize=10 20 x 40\n", TReadCase::Rect, false, "1 2 3 4" },
        { "rect overflow", true, "[Vel-1.0]\nSize=1 2 3 99999999999\n", TReadCase::Rect, false, "1 2 3 4" },
        { "font", false, Registry("\"Edit-Title-Font\"=\"Arial,240,B\"\n"), TReadCase::Font, true, "Arial,240,B" },
        { "font without two commas", true, "[Vel-1.0]\nEdit-Title-Font=Arial,240\n", TReadCase::Font, false, "Old,100,I" },
        { "no file at all", false, "", TReadCase::Int, false, "7" },
        { "binary file", false, binary, TReadCase::Int, false, "7" },
    };
    // clang-format on
    for (const TReadCase& c : cases) {
        // A new directory for each case, so no file of an earlier case is read. Declared before
        // the key, it outlives it.
        TScratchConfig scratch;
        if (!c.File.empty())
            TScratchConfig::Write(
                c.Profile ? scratch.ProfileFile() : scratch.RegistryFile(), c.File);
        std::unique_ptr<TKConfigKey> key = Open(c.Profile, TKeyAccess::ReadOnly);
        bool ok = false;
        // This call also sets ok, so it must come before the check of ok.
        EXPECT_EQ(ReadAs(*key, c.Kind, ok), c.Expected) << c.Name;
        EXPECT_EQ(ok, c.Ok) << c.Name;
    }
}

TEST(TKConfigKey, ValuesRoundTripInTheirStoredForms)
{
    for (bool profile : { false, true }) {
        TScratchConfig scratch;
        {
            std::unique_ptr<TKConfigKey> key = Open(profile, TKeyAccess::Writable);
            EXPECT_TRUE(key->WriteString("Text", "caf\xE9 \"quoted\" back\\slash"));
            EXPECT_TRUE(key->WriteInt("Negative", -5));
            // Above INT32_MAX, so it must be read back into an unsigned variable.
            EXPECT_TRUE(key->WriteInt("Unsigned", 4000000000u));
            EXPECT_TRUE(key->WriteRect(12014, TRect { 360, -1, 5760, 0 }));
            EXPECT_TRUE(key->WriteFont(12009, KFont("Courier New", 180, fsBold | fsUnderline)));
            // The height is fine; the missing face alone makes the font unusable.
            EXPECT_FALSE(key->WriteFont(12010, KFont("", 200, 0))); // not usable: nothing written
            EXPECT_TRUE(key->Flush());
        }
        const std::string file
            = TScratchConfig::Read(profile ? scratch.ProfileFile() : scratch.RegistryFile());
        EXPECT_NE(file.find("caf\xC3\xA9"), std::string::npos)
            << "non-ASCII text is UTF-8 in the file";
        EXPECT_NE(file.find(profile ? "Margins=360 -1 5760 0" : "\"Margins\"=\"360 -1 5760 0\""),
            std::string::npos);
        // A registry dword has no sign: -5 is stored as 2^32 - 5, which is fffffffb.
        EXPECT_NE(
            file.find(profile ? "Negative=-5" : "\"Negative\"=dword:fffffffb"), std::string::npos);
        // The entry that 12010 names, whose font was refused above.
        EXPECT_EQ(file.find("Print-Text-Font"), std::string::npos);
        EXPECT_EQ(
            TScratchConfig::Mode(profile ? scratch.ProfileFile() : scratch.RegistryFile()), 0600u);

        std::unique_ptr<TKConfigKey> key = Open(profile, TKeyAccess::ReadOnly);
        std::string text;
        int32_t negative = 0;
        uint32_t big = 0;
        TRect margins;
        KFont font;
        // Written as "Text": names match in any case in both back ends.
        EXPECT_TRUE(key->ReadString("text", text));
        EXPECT_EQ(text, "caf\xE9 \"quoted\" back\\slash");
        EXPECT_TRUE(key->ReadInt("Negative", negative));
        EXPECT_EQ(negative, -5);
        EXPECT_TRUE(key->ReadInt("Unsigned", big));
        EXPECT_EQ(big, 4000000000u);
        EXPECT_TRUE(key->ReadRect(12014, margins));
        EXPECT_EQ(margins, (TRect { 360, -1, 5760, 0 }));
        EXPECT_TRUE(key->ReadFont(12009, font));
        EXPECT_EQ(font.ToText(), "Courier New,180,BU");
    }
}

TEST(TKRegistryKey, ReadOnlyCreatesNothingAndUnknownValuesSurvive)
{
    TScratchConfig scratch;
    {
        TKRegistryKey key(TRegistryRoot::CurrentUser, VelKey, TKeyAccess::ReadOnly);
        // No file exists and a read-only key makes none, so the key is not valid and refuses
        // writes.
        EXPECT_FALSE(key.IsValid());
        EXPECT_FALSE(key.WriteInt("X", 1));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("Kestrel")));

    const std::string original
        = "REGEDIT4\n\n; kept comment\n[HKEY_CURRENT_USER\\Software\\Other]\n"
          "\"Theirs\"=\"1\"\n\n"
          "[HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0]\n"
          "\"Blob\"=hex:01,02,\\\n  03,04\n\"Columns\"=dword:00000001\n"
          "garbage line\n";
    TScratchConfig::Write(scratch.RegistryFile(), original);
    {
        TKRegistryKey key(TRegistryRoot::CurrentUser, VelKey, TKeyAccess::Writable);
        // Held in the key and not yet in the file, so the second key still opens the old text.
        EXPECT_TRUE(key.WriteInt("Columns", 3));
        EXPECT_TRUE(key.WriteString("New", "n"));
        // Another instance saves meanwhile; its value must survive ours.
        TKRegistryKey other(TRegistryRoot::CurrentUser, VelKey, TKeyAccess::Writable);
        EXPECT_TRUE(other.WriteString("Other-Instance", "o"));
        EXPECT_TRUE(other.Flush());
    }
    // The first key saves when destroyed, after the other has flushed, and lays its own changes
    // over the file as it then stands. Columns changes in place, New goes to the end of the
    // section behind the other instance's value, and the lines it does not understand stay as they
    // were.
    EXPECT_EQ(TScratchConfig::Read(scratch.RegistryFile()),
        "REGEDIT4\n\n; kept comment\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Theirs\"=\"1\"\n\n"
        "[HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0]\n"
        "\"Blob\"=hex:01,02,\\\n  03,04\n\"Columns\"=dword:00000003\ngarbage line\n"
        "\"Other-Instance\"=\"o\"\n\"New\"=\"n\"\n");
}

TEST(TKRegistryKey, DamagedFileIsSetAsideNotLost)
{
    TScratchConfig scratch;
    // The literal is split because E and b are hex digits and would be drawn into the escapes
    // before them. The length is given since the bytes contain NULs.
    const std::string binary("\x7f"
                             "ELF\0\0\x01"
                             "binary",
        13);
    TScratchConfig::Write(scratch.RegistryFile(), binary);
    {
        // An unreadable file does not block a writable key: the old bytes go to a .damaged file
        // beside it and saving starts afresh.
        TKRegistryKey key(TRegistryRoot::CurrentUser, VelKey, TKeyAccess::Writable);
        EXPECT_TRUE(key.WriteInt("Columns", 2));
        EXPECT_TRUE(key.Flush());
    }
    EXPECT_EQ(TScratchConfig::Read(scratch.RegistryFile() + ".damaged"), binary);
    int32_t columns = 0;
    TKRegistryKey key(TRegistryRoot::CurrentUser, VelKey, TKeyAccess::ReadOnly);
    EXPECT_TRUE(key.ReadInt("Columns", columns));
    EXPECT_EQ(columns, 2);
}

TEST(TKRegistryKey, SubkeysThatCannotBeFilesAreRefused)
{
    TScratchConfig scratch;
    // The leading Software part is dropped; the other parts become directories and the file name.
    EXPECT_EQ(TKRegistryKey::StorePath(VelKey), scratch.RegistryFile());
    // A part that is "..", holds a slash or is empty has no place as a file name, so the result is
    // an empty path.
    for (std::string_view bad : { "Software\\..\\x", "Software\\a/b", "Software\\a\\\\b", "" })
        EXPECT_EQ(TKRegistryKey::StorePath(bad), "") << bad;
}

TEST(TKProfileKey, LineBreaksCannotInjectEntries)
{
    TScratchConfig scratch;
    {
        TKProfileKey key("Vel-1.0", "kestrel.ini");
        // Stored as it is, the text after the break would read back as an entry of its own. The
        // whole write is refused, and the key still accepts the next one.
        EXPECT_FALSE(key.WriteString("Header", "x\nColumns=0"));
        EXPECT_TRUE(key.WriteString("Footer", "ok"));
    }
    EXPECT_EQ(TScratchConfig::Read(scratch.ProfileFile()), "[Vel-1.0]\nFooter=ok\n");
}

} // namespace
