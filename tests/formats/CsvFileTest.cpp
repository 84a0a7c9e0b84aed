#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "model/TitleOrder.h"
#include "tests/formats/TestFiles.h"

using namespace std::string_literals;

namespace {

std::pair<int, TNotes> Read(const std::string& path, TKDesktop* status = nullptr)
{
    return ReadWith(&TVelFile::ReadCsv, path, status);
}

int Write(const std::string& path, const TNotes& notes, TKDesktop* status = nullptr)
{
    return WriteWith(&TVelFile::WriteCsv, path, notes, status);
}

} // namespace

TEST(CsvFile, ReadsLenientlyAndNeverFails)
{
    // clang-format off
    const std::pair<std::string, TNotes> cases[] = {
        { "a,b,c",                    { { "a", "b\r\nc\r\n" } } },
        { "a",                        { { "a", "" } } },
        { "a,,b",                     { { "a", "\r\nb\r\n" } } },
        { "a,b,",                     { { "a", "b\r\n" } } },
        { "\"x\"\"y\",z",             { { "x\"y", "z\r\n" } } },
        { "\"abc\"def,g",             { { "abc", "g\r\n" } } },
        { "One Two,Three",            { { "One", "Three\r\n" } } },
        { "\"open,b\nnext,c",         { { "next", "c\r\n" }, { "open,b", "" } } },
        { "\"open",                   { { "open", "" } } },
        { "  a , \"b\" ,\tc\t\r\n",   { { "a", "b\r\nc\r\n" } } },
        { "a\r\nb\r\n",               { { "a", "" }, { "b", "" } } },
        { "a,b\r\r\nc\rd",            { { "a", "b\r\n" }, { "cd", "" } } }, // every CR dropped
        { ",x",                       { { "", "x\r\n" } } },
        { "\"\"",                     { { "", "" } } },
        { "a\n\nb",                   { { "a", "" } } },           // a blank line ends the file
        { "a\n \t\nb",                { { "a", "" } } },
        { "\nb",                      {} },
        { "",                         {} },
        { "\"",                       { { "", "" } } },
        { "\"a\"\"",                  { { "a\"", "" } } },
        { "z\nA\nm",                  { { "A", "" }, { "m", "" }, { "z", "" } } }, // title order
        { "\0\xFF,\x1A"s,             { { "\0\xC3\xBF"s, "\x1A\r\n" } } }, // not UTF-8: Windows-1252
    };
    // clang-format on
    TTempDir dir;
    const std::string path = dir.Path("f.csv");
    for (const auto& [bytes, notes] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        WriteBytes(path, bytes);
        EXPECT_EQ(Read(path), std::make_pair(int { frOk }, notes));
    }
    EXPECT_EQ(Read(dir.Path("missing")).first, frCannotOpen);
}

TEST(CsvFile, WritesQuotedRecordsThatReadBack)
{
    TKScriptedDesktop desktop;
    TTempDir dir;
    const std::string path = dir.Path("f.csv");
    ASSERT_EQ(
        Write(path, { { "Shop", "bread\r\n\"good\" milk" }, { "Empty", "" } }, &desktop), frOk);
    EXPECT_EQ(ReadBytes(path), "\"Empty\"\r\n\"Shop\",\"bread\",\"\"\"good\"\" milk\"\r\n");
    EXPECT_EQ(desktop.StatusTexts[desktop.StatusTexts.size() - 2], "Writing: 2/2");

    // A text without a final line break comes back with one; all else survives.
    const TNotes notes = {
        { "", "" },
        { "blank lines", "\r\n\r\nx\r\n" },
        { "commas, \"quotes\"", " lead, and trail \r\n" },
        { "no final break", "a\r\nb" },
        { std::string(70000, 'T'), std::string(70000, 't') + "\r\n" },
    };
    ASSERT_EQ(Write(path, notes), frOk);
    TNotes expected = notes;
    expected[3].second += "\r\n";
    EXPECT_EQ(Read(path), std::make_pair(int { frOk }, expected));

    EXPECT_EQ(Write(dir.Path("no/such/dir.csv"), {}), frCannotCreate);
    EXPECT_EQ(Write("/dev/full", { { "t", "x" } }), frCannotCreate); // a device is never replaced
}

// Windows-1252 while every note fits it, byte for byte as always; else UTF-8 after a byte-order
// mark. Line breaks inside a title and lone CR or LF inside a text line come back as written.
TEST(CsvFile, WritesWindows1252OrUtf8AndKeepsEveryLineBreak)
{
    TTempDir dir;
    const std::string path = dir.Path("f.csv");
    ASSERT_EQ(Write(path, { { "Caf\xC3\xA9", "cr\xC3\xA8me \xE2\x82\xAC" } }), frOk);
    EXPECT_EQ(ReadBytes(path), "\"Caf\xE9\",\"cr\xE8me \x80\"\r\n");
    EXPECT_EQ(Read(path).second, (TNotes { { "Caf\xC3\xA9", "cr\xC3\xA8me \xE2\x82\xAC\r\n" } }));

    const TNotes unicode = {
        { "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",
            "\xF0\x9F\x98\x80 caf\xC3\xA9\r\n" },
        { "two\r\nlines", "bare\nfeed\r\nbare\rreturn\r\n\"q\"\r\rx\r\n" },
        { "title\nfeed", "" },
    };
    ASSERT_EQ(Write(path, unicode), frOk);
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    TNotes sorted = unicode;
    std::sort(sorted.begin(), sorted.end(),
        [](const auto& a, const auto& b) { return CompareTitles(a.first, b.first) < 0; });
    EXPECT_EQ(Read(path).second, sorted);
    // Lone breaks in a Windows-1252 note keep it Windows-1252.
    ASSERT_EQ(Write(path, { { "t\r\nu", "a\nb\r\n" } }), frOk);
    EXPECT_EQ(ReadBytes(path), "\"t\r\nu\",\"a\nb\"\r\n");
    EXPECT_EQ(Read(path).second, (TNotes { { "t\r\nu", "a\nb\r\n" } }));

    // Text whose Windows-1252 bytes happen to be valid UTF-8 ("â€¹" is E2 80 B9, "‹") is
    // written as UTF-8, or it would read back as other characters.
    ASSERT_EQ(Write(path, { { "\xC3\xA2\xE2\x82\xAC\xC2\xB9", "" } }), frOk);
    EXPECT_EQ(ReadBytes(path).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(Read(path).second, (TNotes { { "\xC3\xA2\xE2\x82\xAC\xC2\xB9", "" } }));

    // Reading: a mark or valid UTF-8 is UTF-8, anything else Windows-1252.
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        { "\xEF\xBB\xBF" "a\xC3\xA9",  "a\xC3\xA9" },
        { "a\xC3\xA9",                 "a\xC3\xA9" },
        { "a\xE9",                      "a\xC3\xA9" },
        { "\xEF\xBB\xBF\"q\"",          "q" },
    };
    // clang-format on
    for (const auto& [file, title] : cases) {
        WriteBytes(path, file);
        EXPECT_EQ(Read(path).second, (TNotes { { title, "" } })) << file;
    }
}

TEST(CsvFile, OverlongNoteOpensAndSavesNativelyAsVersion7ButNotAsCards)
{
    TKScriptedDesktop desktop;
    TTempDir dir;
    WriteBytes(dir.Path("big.csv"), "big," + std::string(70000, 'x') + "\r\n");
    TVelDocument doc(&CsvTemplate);
    doc.SetUser(&desktop);
    doc.SetDocPath(dir.Path("big.csv"));
    doc.InitDoc();
    ASSERT_TRUE(doc.Open(0));
    ASSERT_EQ(doc.NoteCount(), 1u);
    EXPECT_EQ(doc.GetNote(0)->Text().size(), 70002u);
    EXPECT_TRUE(desktop.Messages.empty());

    doc.SetTemplate(&VelTemplate);
    EXPECT_TRUE(doc.Write(dir.Path("big.vel"), TVelDocument::TWriteMode::Document));
    EXPECT_EQ(
        ReadBytes(dir.Path("big.vel")).substr(0, 6), std::string("\x8C\xD5\x01\x00\x07\x00", 6));
    doc.SetTemplate(&CardfileTemplate);
    EXPECT_FALSE(doc.Write(dir.Path("big.crd"), TVelDocument::TWriteMode::Document));
    EXPECT_EQ(doc.LastFileResult(), frWriteError);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("big.crd")));
}

// A field, a note or a card file past the stated limits is refused as it is met, so a huge file
// costs the limit's memory at most. The files are sparse: their bytes cost no disk.
TEST(CsvFile, FieldsNotesAndCardFilesPastTheirLimitsAreRefused)
{
    TTempDir dir;
    const auto sparse = [&dir](const std::string& name, uint64_t size, const std::string& head) {
        const std::string path = dir.Path(name);
        WriteBytes(path, head);
        std::filesystem::resize_file(path, size);
        return path;
    };
    struct TCase {
        const char* Name;
        TFileOperation Reader;
        uint64_t Size;
        std::string Head;
        int Result;
    };
    const TCase cases[] = {
        { "field.csv", &TVelFile::ReadCsv, uint64_t(2) << 30, "title,", frTooLarge },
        { "title.csv", &TVelFile::ReadCsv, MaxCsvText + 1, "", frTooLarge },
        { "fits.csv", &TVelFile::ReadCsv, MaxCsvText, "", frOk },
        { "cards.crd", &TVelFile::ReadCardFile, uint64_t(2) << 30, "MGC", frTooLarge },
    };
    for (const TCase& c : cases) {
        const auto [result, notes] = ReadWith(c.Reader, sparse(c.Name, c.Size, c.Head));
        EXPECT_EQ(result, c.Result) << c.Name;
        if (c.Result != frOk)
            EXPECT_TRUE(notes.empty()) << c.Name;
    }
    // Many fields that make one note too large.
    std::string line(1 << 20, 'x');
    line += ',';
    std::string record = "title,";
    for (size_t i = 0; i <= MaxCsvText >> 20; ++i)
        record += line;
    WriteBytes(dir.Path("note.csv"), record + "\n");
    EXPECT_EQ(ReadWith(&TVelFile::ReadCsv, dir.Path("note.csv")).first, frTooLarge);
}
