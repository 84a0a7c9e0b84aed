#include "tools/velctl/NativeScan.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "platform/CodePage.h"
#include "platform/Crc32.h"
#include "search/TKSearchString.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/GrepCommand.h"
#include "tools/velctl/NotesFile.h"

namespace {

using TNotes = std::vector<std::pair<std::string, std::string>>;

void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A chunked native file holding notes in the order given; damaged names a note whose check
// value is spoilt, end false leaves out the closing chunk.
std::string NativeBytes(const TNotes& notes, int damaged = -1, bool end = true)
{
    std::string out;
    Put16(out, 0xD58C);
    Put16(out, 1);
    Put16(out, 5);
    Put16(out, 0x0501);
    Put16(out, 1001);
    Put32(out, 4);
    Put16(out, static_cast<unsigned>(notes.size()));
    out += '\0';
    out += '\0';
    for (size_t i = 0; i < notes.size(); ++i) {
        const auto& [title, text] = notes[i];
        Put16(out, 0x0501);
        Put16(out, 1002);
        Put32(out, static_cast<uint32_t>(title.size() + text.size()));
        Put16(out, static_cast<unsigned>(title.size()));
        Put16(out, static_cast<unsigned>(text.size()));
        uint32_t check = Crc32(Crc32(0, title), text);
        if (static_cast<int>(i) == damaged)
            check ^= 0x100;
        Put32(out, check);
        out += title;
        out += text;
    }
    if (end) {
        Put16(out, 0x0501);
        Put16(out, 0);
        Put32(out, 0);
    }
    return out;
}

// The notes, Windows-1252 in the table, as a version-7 file holds them.
std::string Version7Bytes(const TNotes& notes)
{
    std::string out("\x8C\xD5\x01\x00\x07\x00", 6);
    const auto chunk = [&](unsigned type, const std::string& payload) {
        Put16(out, 0x0701);
        Put16(out, type);
        Put32(out, static_cast<uint32_t>(payload.size()));
        out += payload;
    };
    chunk(1001, std::string("\0\0\0\0\xE9\xFD\0\0", 8));
    for (const auto& [cpTitle, cpText] : notes) {
        const std::string title = Cp1252ToUtf8(cpTitle), text = Cp1252ToUtf8(cpText);
        std::string fields;
        Put32(fields, static_cast<uint32_t>(title.size()));
        Put32(fields, static_cast<uint32_t>(text.size()));
        Put32(fields, Crc32(Crc32(0, title), text));
        chunk(1002, fields + title + text);
    }
    chunk(0, "");
    return out;
}

struct TScratch {
    TScratch()
    {
        char name[] = "/tmp/native-scan-XXXXXX";
        Dir = mkdtemp(name);
    }
    ~TScratch() { std::system(("rm -rf '" + Dir + "'").c_str()); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Dir;
};

std::string Grep(std::span<const TNoteView> notes, const TGrepRequest& request, int& status)
{
    std::FILE* file = std::tmpfile();
    {
        TConsoleStream out(fileno(file));
        status = GrepNotes(notes, request, out);
    }
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

const std::string Data = VEL_TEST_DATA;

// Notes in title order (equal titles twice, accents, case), lines enough for context.
const TNotes Ordered = {
    { "apple", "the milk\r\nbread and milk\r\nno\r\nmilk milk\r\nend" },
    { "Apple", "Milk\tjar \"x\" \\ caf\xE9" },
    { "Cafe", "one\r\ntwo\r\nmilky way\r\nthree\r\nfour\r\nmilk" },
    { "caf\xE9", "" },
    { "dup", "first milk" },
    { "dup", "second milk" },
    { "zebra", "x\r\ny\r\nz" },
};

// Windows-1252 beyond Latin-1 in titles and texts: curly quotes, the euro sign (three bytes of
// UTF-8), a byte the code page leaves undefined, capitals that fold to accented letters.
const TNotes Accented = {
    { "\x80 price", "\x93quoted\x94 milk \x80 5\r\n\x81\r\nna\xEFve" },
    { "caf\xE9", "CAF\xC9 au lait\r\nmilk\x97free" },
    { "cr\xE8me", "z\xE9nith\r\nzurich" },
    { "\xC9t\xE9", "\xE9t\xE9 milk" },
};

} // namespace

// Every plain chunked file is seen in place as the same list the document reads, damaged notes
// left out, so grep's output and status are the same byte for byte in every mode.
TEST(NativeScan, SeesPlainFilesAsTheDocumentListsThem)
{
    TKScriptedDesktop desktop;
    TScratch scratch;
    const std::vector<std::string> files = {
        Data + "/abc.vel",
        Data + "/empty.vel",
        Data + "/unknown-chunk.vel",
        Data + "/damaged-check.vel",
        scratch.Write("ordered.vel", NativeBytes(Ordered)),
        scratch.Write("damaged.vel", NativeBytes(Ordered, 3)),
        scratch.Write("no-extension", NativeBytes(Ordered, 0)),
        scratch.Write("version7.vel", Version7Bytes(Ordered)),
        scratch.Write("accented.vel", NativeBytes(Accented)),
        scratch.Write("accented-damaged.vel", NativeBytes(Accented, 1)),
        scratch.Write("accented7.vel", Version7Bytes(Accented)),
        // In list order though the byte of \xE9 comes after f: titles are ordered as UTF-8.
        scratch.Write("accent-first.vel", NativeBytes({ { "\xE9t\xE9", "" }, { "fin", "" } })),
    };
    std::vector<TGrepRequest> requests;
    auto add = [&](std::string pattern, auto change) {
        TGrepRequest r;
        r.Pattern = std::move(pattern);
        change(r);
        requests.push_back(r);
    };
    // clang-format off
    add("milk", [](TGrepRequest&) {});
    add("a", [](TGrepRequest&) {});
    add("MILK", [](TGrepRequest& r) { r.Flags = sfIgnoreCase; });
    add("milk", [](TGrepRequest& r) { r.Flags = sfWholeWords; });
    add("m.lk$", [](TGrepRequest& r) { r.Syntax = TGrepSyntax::RegularExpression; });
    add("milk", [](TGrepRequest& r) { r.Report = TGrepReport::Titles; });
    add("milk", [](TGrepRequest& r) { r.Report = TGrepReport::Titles; r.Text = true; });
    add("milk", [](TGrepRequest& r) { r.Report = TGrepReport::Counts; });
    add("milk", [](TGrepRequest& r) { r.Report = TGrepReport::Counts; r.Text = true; });
    add("milk", [](TGrepRequest& r) { r.LineNumbers = true; r.Context = 1; });
    add("milk", [](TGrepRequest& r) { r.Text = true; });
    add("milk", [](TGrepRequest& r) { r.Text = true; r.Context = 2; });
    add("absent", [](TGrepRequest&) {});
    add("caf\xC3\xA9", [](TGrepRequest&) {});
    add("CAF\xC3\x89", [](TGrepRequest& r) { r.Flags = sfIgnoreCase; });
    add("\xC3\x89T\xC3\x89", [](TGrepRequest& r) { r.Flags = sfIgnoreCase; r.Text = true; });
    add("\xE2\x80\x9C.*\xE2\x80\x9D", [](TGrepRequest& r) { r.Syntax = TGrepSyntax::RegularExpression; });
    add("z[a-z\xC3\xA9]+h", [](TGrepRequest& r) { r.Syntax = TGrepSyntax::RegularExpression; r.Report = TGrepReport::Counts; });
    add("\xE2\x82\xAC", [](TGrepRequest& r) { r.Report = TGrepReport::Counts; r.Text = true; });
    add("\xE2\x82\xAC", [](TGrepRequest& r) { r.Report = TGrepReport::Titles; r.Text = true; });
    // clang-format on
    for (const std::string& path : files) {
        TNativeScan scan;
        ASSERT_TRUE(ReadsAsNative(path)) << path;
        // Version 5 stores accents in Windows-1252; the scan converts them as the document does.
        ASSERT_TRUE(scan.Open(path)) << path;
        int status = 0;
        const TDocumentWiring wiring;
        const auto doc = OpenNotesFile(path, status, wiring);
        ASSERT_TRUE(doc) << path;
        const std::vector<TNoteView> read = NoteViews(doc->GetNotes());
        ASSERT_EQ(scan.Notes().size(), read.size()) << path;
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(scan.Notes()[i].Title, read[i].Title) << path << " #" << i;
            EXPECT_EQ(scan.Notes()[i].Text, read[i].Text) << path << " #" << i;
        }
        for (const TGrepRequest& r : requests) {
            int fast = 0, slow = 0;
            EXPECT_EQ(Grep(scan.Notes(), r, fast), Grep(read, r, slow)) << path << " " << r.Pattern;
            EXPECT_EQ(fast, slow) << path << " " << r.Pattern;
        }
        // Titles alone, or texts on demand, are the same list, with no text converted at first.
        for (const TNativeScan::TParts parts :
            { TNativeScan::TitlesOnly, TNativeScan::TextsLater }) {
            TNativeScan titles;
            ASSERT_TRUE(titles.Open(path, parts)) << path;
            ASSERT_EQ(titles.Notes().size(), read.size()) << path;
            std::string scratch;
            for (size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(titles.Notes()[i].Title, read[i].Title) << path << " #" << i;
                EXPECT_TRUE(titles.Notes()[i].Text.empty()) << path << " #" << i;
                if (parts == TNativeScan::TextsLater)
                    EXPECT_EQ(titles.Text(i, scratch), read[i].Text) << path << " #" << i;
            }
        }
    }
}

// Files the document reads otherwise, or not at all, are left to it: titles out of order (the
// list sorts them), encryption, the older layouts, a file cut short, other formats.
TEST(NativeScan, LeavesOtherFilesToTheDocument)
{
    TScratch scratch;
    TNotes shuffled = Ordered;
    std::swap(shuffled[0], shuffled[6]);
    const std::string outOfOrder = scratch.Write("shuffled.vel", NativeBytes(shuffled));
    const std::string cut = NativeBytes(Ordered);
    const std::vector<std::string> files = {
        outOfOrder,
        scratch.Write(
            "accents-reversed.vel", NativeBytes(TNotes(Accented.rbegin(), Accented.rend()))),
        Data + "/encrypted.vel",
        Data + "/old-magic.vel",
        Data + "/old-header.vel",
        scratch.Write("unended.vel", NativeBytes(Ordered, -1, false)),
        scratch.Write("cut.vel", cut.substr(0, cut.size() - 20)),
        scratch.Write("empty-file.vel", ""),
        Data + "/ab.crd",
        scratch.Dir,
        scratch.Dir + "/missing.vel",
    };
    for (const std::string& path : files) {
        TNativeScan scan;
        EXPECT_FALSE(scan.Open(path)) << path;
        EXPECT_TRUE(scan.Notes().empty()) << path;
    }
    // A native file named as another format is read by that format's reader.
    EXPECT_FALSE(ReadsAsNative(scratch.Write("native.csv", NativeBytes(Ordered))));
    EXPECT_FALSE(ReadsAsNative("-"));

    // The document's list of the shuffled file is in title order, as grep numbers it.
    TKScriptedDesktop desktop;
    int status = 0;
    const TDocumentWiring wiring;
    const auto doc = OpenNotesFile(outOfOrder, status, wiring);
    ASSERT_TRUE(doc);
    TGrepRequest r;
    r.Pattern = "y";
    r.Report = TGrepReport::Titles;
    r.Text = true;
    EXPECT_EQ(Grep(NoteViews(doc->GetNotes()), r, status), "Cafe\nzebra\n");
}
