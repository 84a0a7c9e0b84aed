#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "model/TitleOrder.h"
#include "platform/TKFaultyFileSystem.h"
#include "tests/SaveTemps.h"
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
        // Fields longer than the runs the reader passes over at once.
        { std::string(17, 'a') + "\t" + std::string(20, 'b') + "," + std::string(31, 'c') + "\r\n",
                                      { { std::string(17, 'a'), std::string(31, 'c') + "\r\n" } } },
        { std::string(18, 'x') + "\r" + std::string(18, 'y') + ",z",
                                      { { std::string(18, 'x') + std::string(18, 'y'), "z\r\n" } } },
        { std::string(16, 'a') + "\xE9" + std::string(16, 'b') + ",\"" + std::string(15, 'q') + "\r\"\"\n\"",
                                      { { std::string(16, 'a') + "\xC3\xA9" + std::string(16, 'b'),
                                          std::string(15, 'q') + "\r\"\n\r\n" } } },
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
    EXPECT_EQ(doc.Result().FileCode, frWriteError);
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

namespace {

// A record as the file holds it, laid out the plainest way: the title, then each CR LF line
// of the text, as quoted fields with their quotes doubled.
std::string PlainRecord(const std::string& title, std::string_view text)
{
    const auto quoted = [](std::string_view field) {
        std::string out = "\"";
        for (const char c : field)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    std::string record = quoted(title);
    while (!text.empty()) {
        const size_t end = text.find("\r\n");
        record += "," + quoted(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 2);
    }
    return record + "\r\n";
}

} // namespace

// Records are laid out and read many bytes at a time: every line end, quote and lone CR or LF
// must come out the same wherever it falls in a text, also across the blocks of the file.
TEST(CsvFile, LineEndsAndQuotesAnywhereInATextAreWrittenAndReadAlike)
{
    const char* const marks[]
        = { "\r\n", "\"", "\r", "\n", "\r\r\n", "\"\r\n", "\r\n\r\n", "\n\r", "\"\"" };
    TNotes notes;
    std::string expected;
    // Windows-1252 holds every note: "é" is stored as one byte.
    const auto add = [&](std::string text) {
        char title[16];
        std::snprintf(title, sizeof title, "n%06zu", notes.size());
        std::string record = PlainRecord(title, text);
        for (size_t at; (at = record.find("\xC3\xA9")) != std::string::npos;)
            record.replace(at, 2, "\xE9");
        expected += record;
        notes.emplace_back(title, std::move(text));
    };
    for (const char* mark : marks) {
        for (size_t at = 0; at < 40; ++at) {
            const std::string before(at, 'a');
            add(before + mark);
            add(before + mark + "b");
            add(before + mark + std::string(37 - at % 23, 'c') + mark + "\r\n");
            add(mark + before);
        }
    }
    // Enough notes for several blocks of output, and one larger than a block.
    const std::string line = std::string(61, 'x') + "\r\n";
    for (size_t i = 0; i < 12000; ++i)
        add(line.substr(i % 7) + std::string(i % 50, 'y') + (i % 100 ? "" : "caf\xC3\xA9") + line);
    add(std::string(1'200'000, 'z') + "\r\n\"end\"");
    TTempDir dir;
    const std::string path = dir.Path("f.csv");
    ASSERT_EQ(Write(path, notes), frOk);
    const std::string bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), size_t(2) << 20);
    EXPECT_TRUE(bytes == expected)
        << "first difference at byte "
        << std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end()).first
            - bytes.begin();
    // Read back, many bytes at a time as well: each text as written, with a final line end.
    TNotes read = notes;
    for (auto& [title, text] : read)
        if (!text.empty() && !text.ends_with("\r\n"))
            text += "\r\n";
    EXPECT_TRUE(Read(path) == std::make_pair(int { frOk }, read));
}

namespace {

void FailEveryWrite(const TNoteArray& notes)
{
    TTempDir dir;
    const std::string path = dir.Path("f.csv");
    WriteBytes(path, "old\r\n");
    TKFaultyFileSystem fs;
    const auto count = [&] {
        TVelFile file;
        file.FileSystem = &fs;
        file.TakeNotesFrom(notes);
        return file.WriteCsv(dir.Path("count.csv")).FileCode;
    };
    ASSERT_EQ(count(), frOk);
    const int writes = fs.Count(TKFaultyFileSystem::TCall::Write);
    ASSERT_GE(writes, 3);
    for (int nth = 1; nth <= writes; ++nth) {
        SCOPED_TRACE(testing::Message() << "write " << nth << " of " << writes);
        fs.Reset();
        fs.FailAt(TKFaultyFileSystem::TCall::Write, nth, ENOSPC);
        TVelFile file;
        file.FileSystem = &fs;
        file.TakeNotesFrom(notes);
        const TKResult result = file.WriteCsv(path);
        EXPECT_EQ(result.Code, TKResultCode::Failed);
        EXPECT_EQ(result.FileCode, frWriteError);
        EXPECT_EQ(result.Errno, ENOSPC);
        EXPECT_EQ(result.Path, path);
        EXPECT_TRUE(fs.Injected());
        EXPECT_EQ(ReadBytes(path), "old\r\n");
        EXPECT_EQ(SaveTempsIn(dir.Path("")), std::vector<std::string> {});
    }
}

} // namespace

// A large file is written in blocks while threads lay out the next: a write that fails on any
// block fails the save with the system's reason, and the old file stays whole.
TEST(CsvFile, FailedWriteOfAnyBlockFailsTheSave)
{
    // Many notes are laid out by several threads, fewer large ones by this one.
    for (const auto& [count, size] : { std::pair { 4000, 900 }, std::pair { 1500, 2500 } }) {
        SCOPED_TRACE(testing::Message() << count << " notes of " << size << " bytes");
        TNoteArray notes;
        for (int i = 0; i < count; ++i)
            notes.Add(std::make_unique<TVelNote>("note " + std::to_string(i),
                std::string(static_cast<size_t>(size), static_cast<char>('a' + i % 26))));
        FailEveryWrite(notes);
    }
}
