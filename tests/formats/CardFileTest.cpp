/*
 * Checks reading and writing of card files, using fixtures on disk, files built byte by byte and
 * whole documents. The small byte builders stack up: little-endian integers form length-prefixed
 * blocks, blocks form object records, and those go into a two-card "RRG" file. The first tests fix
 * the exact bytes and the accepted object shapes, and the middle ones damage good files and expect
 * a set result code. The last ones cover size limits, Windows-1252 conversion and the messages a
 * user sees. Files that tests create go into a temporary directory local to each test.
 */
#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "tests/formats/TestFiles.h"

using namespace std::string_literals;

namespace {

std::pair<int, TNotes> Read(const std::string& path, TKDesktop* status = nullptr)
{
    return ReadWith(&TVelFile::ReadCardFile, path, status);
}

int Write(const std::string& path, const TNotes& notes, TKDesktop* status = nullptr)
{
    return WriteWith(&TVelFile::WriteCardFile, path, notes, status);
}

// Low byte first, so U16(0x1234) gives 34 12. Bits above the sixteenth are dropped, and the braces
// build a string of exactly two characters, which keeps zero bytes.
std::string U16(size_t v)
{
    return { static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF) };
}

std::string U32(size_t v)
{
    return U16(v & 0xFFFF) + U16(v >> 16 & 0xFFFF);
}

// The 32-bit length counts whatever the string holds, including a closing NUL. Callers must
// therefore use the s suffix for text with a NUL: "PBrush\0"s is stored with length 7.
std::string Block(const std::string& bytes)
{
    return U32(bytes.size()) + bytes;
}

const std::string OleVersion = "\x01\x05\0\0"s;

// An "RRG" file of two cards: "obj" holding object (text "o"), then "next" (text "n").
std::string RrgWithObject(const std::string& object)
{
    // A card with an object starts with a nonzero 16-bit value, then a 32-bit number, the object
    // and 14 filler bytes. Only then come the text length and text, so a reader must measure the
    // object exactly to find the "o".
    const std::string first = "\x01\0"s + U32(1) + object + std::string(14, '\0') + U16(1) + "o";
    const std::string second = "\0\0"s + U16(1) + "n";
    // An index entry is always 52 bytes: 6 + 4 for the offset + 1 + 41 for the title and its zero
    // padding. The title must not exceed 41 characters, or the padding count would wrap around.
    auto entry = [](size_t offset, const std::string& title) {
        return std::string(6, '\0') + U32(offset) + '\0' + title
            + std::string(41 - title.size(), '\0');
    };
    // The "RRG" header takes 3 + 4 + 2 = 9 bytes, so with two index entries the first card starts
    // at 113. Offsets count from the start of the file.
    const size_t data = 9 + 2 * 52;
    return "RRG"s + U32(7) + U16(2) + entry(data, "obj") + entry(data + first.size(), "next")
        + first + second;
}

// The rest argument holds the fields between the name and the data block, whose shape depends on
// the name. An empty name is written as length 0 with no NUL.
std::string Presentation(const std::string& name, const std::string& rest)
{
    return OleVersion + U32(5) + U32(name.size()) + name + rest + Block("data");
}

std::string Embedded(const std::string& presentation)
{
    return OleVersion + U32(2) + Block("PBrush\0"s) + Block("\0"s) + Block("\0"s) + Block("native")
        + presentation;
}

} // namespace

TEST(CardFile, WritesTheDocumentedBytes)
{
    TTempDir dir;
    // The notes are passed in reverse title order on purpose: the expected bytes have A first, so
    // this also checks the sorting.
    ASSERT_EQ(Write(dir.Path("ab.crd"), { { "B", "yz" }, { "A", "x" } }), frOk);
    const std::string bytes = ReadBytes(dir.Path("ab.crd"));
    EXPECT_EQ(bytes, ReadBytes(TestData("ab.crd")));
    EXPECT_EQ(bytes.substr(0, 5), "MGC\x02\x00"s);
    // The first card lies after the 5-byte header and two 52-byte entries, at 109 or 0x6D. It
    // takes 2 + 2 + 1 = 5 bytes, which puts the second at 114 or 0x72.
    EXPECT_EQ(bytes.substr(5 + 6, 4), "\x6D\0\0\0"s);
    EXPECT_EQ(bytes.substr(5 + 52 + 6, 4), "\x72\0\0\0"s);
    // Each card is a zero picture length, a 16-bit text length and the text, with no terminator.
    // The s suffix keeps the literal from ending at its first zero.
    EXPECT_EQ(bytes.substr(109), "\0\0\x01\0x\0\0\x02\0yz"s);
}

TEST(CardFile, ReadsBothLayoutsAndSkipsPicturesAndObjects)
{
    // clang-format off
    const std::tuple<const char*, int, TNotes> cases[] = {
        { "ab.crd",      frOk,              { { "A", "x" }, { "B", "yz" } } },
        { "picture.crd", frPicturesSkipped, { { "Shopping", "Bread" }, { "Zebra", "stripes\r\nblack" } } },
        { "object.crd",  frPicturesSkipped, { { "Caf\xC3\xA9", "cr\xC3\xA8me\r\n" }, { "Paint", "see picture" } } },
    };
    // clang-format on
    for (const auto& [name, result, notes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Read(TestData(name)), std::make_pair(result, notes));
    }
}

TEST(CardFile, SkipsEveryKindOfObject)
{
    // The bitmap names are followed by two 32-bit values, while the other names take a single
    // clipboard format number. When that number is 0, a block with the format's name follows it.
    const std::string standardSize = U32(100) + U32(50);
    const std::string noPresentation = OleVersion + U32(0);
    // clang-format off
    const std::pair<const char*, std::string> objects[] = {
        { "BITMAP",            Embedded(Presentation("BITMAP\0"s, standardSize)) },
        { "DIB",               Embedded(Presentation("DIB\0"s, standardSize)) },
        { "clipboard format",  Embedded(Presentation("Other\0"s, U32(3))) },
        { "named clipboard",   Embedded(Presentation("Other\0"s, U32(0) + Block("Rich Text\0"s))) },
        { "unnamed",           Embedded(Presentation("", U32(3))) },
        { "no presentation",   Embedded(noPresentation) },
        { "linked",            OleVersion + U32(1) + Block("Paint\0"s) + Block("c:\\a.bmp\0"s)
                                   + Block("\0"s) + Block("\\\\server\0"s) + U32(0) + U32(1)
                                   + noPresentation },
        { "static",            OleVersion + U32(3) + Block("METAFILEPICT\0"s) + U32(8) + U32(8)
                                   + Block("bits") },
    };
    // clang-format on
    const TNotes notes = { { "next", "n" }, { "obj", "o" } };
    TTempDir dir;
    for (const auto& [name, object] : objects) {
        SCOPED_TRACE(name);
        WriteBytes(dir.Path("f"), RrgWithObject(object));
        // The braces give the pair an int as its first member, so that its type matches what Read
        // returns.
        EXPECT_EQ(Read(dir.Path("f")), std::make_pair(int { frPicturesSkipped }, notes));
    }
}

TEST(CardFile, UntrustedBytesGiveTheirResult)
{
    const std::string ab = ReadBytes(TestData("ab.crd"));
    // Overwrites bytes in a copy of the 120-byte fixture without changing its length. Useful
    // positions are 3 for the card count, 11 and 63 for the two card offsets, and 109 and 111 for
    // the first card's picture and text lengths. With a count of 3 the index alone would need 5 +
    // 156 = 161 bytes.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string s = ab;
        return s.replace(at, bytes.size(), bytes);
    };
    // This name needs two 32-bit values before the data block. In the "short" case below only one
    // is given, so the block's length is taken for the second value and the letters "data" for a
    // huge length.
    const std::string metafile = Presentation("METAFILEPICT\0"s, U32(1) + U32(1));
    // clang-format off
    const std::pair<std::string, int> cases[] = {
        { "",                                  frReadError },
        { "XYZ",                               frWrongFormat },
        { "mgc\0\0"s,                          frWrongFormat },
        { "MGC",                               frReadError },
        { "MGC\0\0"s,                          frOk },
        { "RRG\0\0\0\0\0\0"s,                  frOk },
        { "RRG\0\0\0\0"s,                      frReadError },
        { patched(3, U16(3)),                  frReadError },   // more entries than the file holds
        { patched(3, U16(0xFFFF)),             frReadError },
        { patched(11, U32(ab.size())),         frReadError },   // data at the very end
        { patched(11, U32(0xFFFFFFFF)),        frReadError },
        { patched(11, U32(4)),                 frReadError },   // into the header and index
        { patched(63, U32(109)),               frReadError },   // both entries at one card
        { patched(63, U32(110)),               frReadError },   // into the other card's data
        { patched(11, U32(114)).replace(63, 4, U32(109)), frOk }, // swapped, still apart
        { patched(111, U16(0xFFFF)),           frReadError },   // text longer than the file
        { patched(109, U16(1)),                frReadError },   // picture longer than the file
        { RrgWithObject(Embedded(metafile)),   frPicturesSkipped },
        { RrgWithObject("\x02" + Embedded(metafile).substr(1)), frReadError }, // object version
        { RrgWithObject(Embedded("\x02" + metafile.substr(1))), frReadError },
        { RrgWithObject(Embedded(OleVersion + U32(6))), frReadError }, // presentation format
        { RrgWithObject(OleVersion + U32(2) + U32(0xFFFFFFF0)), frReadError }, // class name length
        { RrgWithObject(Embedded(Presentation("METAFILEPICT\0"s, U32(1)))), frReadError }, // short
    };
    // clang-format on
    TTempDir dir;
    const std::string path = dir.Path("f");
    for (const auto& [bytes, result] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        WriteBytes(path, bytes);
        EXPECT_EQ(Read(path).first, result);
    }
    // Every byte of the fixtures is needed: a file cut anywhere is a read error.
    for (const char* name : { "ab.crd", "picture.crd", "object.crd" }) {
        const std::string whole = ReadBytes(TestData(name));
        // The full length is left out because only proper prefixes must fail. Starting at 0
        // includes the empty file.
        for (size_t n = 0; n < whole.size(); ++n) {
            WriteBytes(path, whole.substr(0, n));
            EXPECT_EQ(Read(path).first, frReadError) << name << " cut to " << n;
        }
    }
    EXPECT_EQ(Read(dir.Path("missing")).first, frCannotOpen);
}

std::string Repeated(std::string_view piece, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

TEST(CardFile, RoundTripsNotesWithTitlesCutToTheIndexLine)
{
    TKScriptedDesktop desktop;
    TTempDir dir;
    const std::string title45 = std::string(40, 'T') + "-tail";
    const TNotes notes = {
        { "", "" },
        { "Shopping   ", "Bread\r\nMilk\r\n" },
        { title45, Repeated("\xC3\xA9", 65535) }, // 65,535 bytes as Windows-1252
        { "zero", "\0\r\n\x1A"s },
    };
    ASSERT_EQ(Write(dir.Path("f"), notes, &desktop), frOk);
    EXPECT_EQ(desktop.StatusTexts.back(), "");
    // The last status text is empty because the line is cleared at the end, so the final progress
    // count is the one before it.
    EXPECT_EQ(desktop.StatusTexts[desktop.StatusTexts.size() - 2], "Writing: 4/4");
    // Dropping the messages from writing makes sure the later check sees only those from reading.
    desktop.StatusTexts.clear();
    // Trailing spaces in a title are lost and a title is cut to 40 characters, while texts come
    // back unchanged, including NUL and 0x1A bytes.
    const TNotes expected = { notes[0], { "Shopping", notes[1].second },
        { title45.substr(0, 40), notes[2].second }, notes[3] };
    EXPECT_EQ(Read(dir.Path("f"), &desktop), std::make_pair(int { frOk }, expected));
    EXPECT_EQ(desktop.StatusTexts[desktop.StatusTexts.size() - 2], "Cards Read: 4/4");
}

TEST(CardFile, RefusesWhatTheLayoutCannotHoldBeforeWriting)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    // The text length is a 16-bit field, so 65,536 bytes is one too many. The good note before it
    // must not leave a partial file behind.
    EXPECT_EQ(Write(path, { { "ok", "" }, { "big", std::string(65536, 'x') } }), frWriteError);
    EXPECT_FALSE(std::filesystem::exists(path));
    WriteBytes(path, "keep");
    // The card count is also 16 bits wide: 65,536 notes are refused and the existing file stays as
    // it was, while 65,535 fit. Equal titles are kept as separate cards.
    TNotes many(65536, { "n", "" });
    EXPECT_EQ(Write(path, many), frWriteError);
    many.pop_back();
    EXPECT_EQ(ReadBytes(path), "keep");
    EXPECT_EQ(Write(path, many), frOk);
    EXPECT_EQ(Read(path).second.size(), 65535u);

    EXPECT_EQ(Write(dir.Path("no/such/dir"), {}), frCannotCreate);
    EXPECT_EQ(Write("/dev/full", {}), frCannotCreate); // a device is never replaced
}

// A card file holds Windows-1252: a character outside it is refused by name and nothing is
// written; accented text is stored as its Windows-1252 bytes.
TEST(CardFile, RefusesCharactersWindows1252LacksByNameAndWritesNothing)
{
    TKScriptedDesktop desktop;
    TTempDir dir;
    const std::string path = dir.Path("f.crd");
    TVelDocument doc(&CardfileTemplate);
    doc.SetUser(&desktop);
    doc.SetDocPath(path);
    doc.InitDoc();
    doc.AddNote(std::make_unique<TVelNote>("Caf\xC3\xA9", "cr\xC3\xA8me"));
    ASSERT_TRUE(doc.Commit(true));
    const std::string before = ReadBytes(path);
    // The two-byte UTF-8 letters are stored as the single bytes E9 and E8.
    EXPECT_NE(before.find("Caf\xE9"), std::string::npos);
    EXPECT_NE(before.find("cr\xE8me"), std::string::npos);

    doc.AddNote(std::make_unique<TVelNote>("Greek", "\xCE\xB1 and \xF0\x9F\x98\x80"));
    EXPECT_FALSE(doc.Commit(true));
    EXPECT_EQ(doc.LastFileResult(), frWriteError);
    // Exactly one message also shows that the successful commit before it reported nothing.
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text,
        "Error writing file\n" + path
            + ": the note 'Greek' holds characters this file cannot store: GREEK SMALL LETTER "
              "ALPHA (U+03B1), GRINNING FACE (U+1F600)");
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(doc.HoldsAnyText());
}

TEST(CardFile, DocumentOpensACardFileWithPicturesAfterAWarning)
{
    TKScriptedDesktop desktop;
    TVelDocument doc(&CardfileTemplate);
    doc.SetUser(&desktop);
    doc.SetDocPath(TestData("object.crd"));
    doc.InitDoc();
    ASSERT_TRUE(doc.Open(0));
    EXPECT_EQ(doc.NoteCount(), 2u);
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Graphics in the file were not loaded");
    EXPECT_EQ(desktop.Beeps, std::vector<int> { MB_ICONEXCLAMATION });

    TTempDir dir;
    ASSERT_TRUE(doc.Write(dir.Path("copy.crd"), TVelDocument::TWriteMode::Document));
    // The copy reads back as frOk, not frPicturesSkipped, because the pictures were left behind on
    // loading and only titles and texts are written.
    EXPECT_EQ(Read(dir.Path("copy.crd")),
        std::make_pair(int { frOk },
            TNotes { { "Caf\xC3\xA9", "cr\xC3\xA8me\r\n" }, { "Paint", "see picture" } }));
}
