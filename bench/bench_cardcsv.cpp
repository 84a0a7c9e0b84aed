// CSV and card files against the plainest possible file transfer of the same bytes, pair by
// pair: reading against one read() of the whole file into memory reused from the last run, as the
// reader's notes are (bench/ReadBaseline.h), writing against the
// durable write of bench/DurableWrite.h (on disk). The CSV reader is also measured against libcsv
// parsing the same file (read in 1 MiB pieces) into the same notes, title first and one text line
// per further field. CSV uses 100,000 notes of about 1 KB, the card file 10,000 cards. The import
// of a CSV file in no title order scales with the count of notes: a million against 100,000
// notes of the same size, read and put in title order.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <csv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchPairs.h"
#include "bench/DurableWrite.h"
#include "bench/ReadBaseline.h"
#include "bench/ShuffledCsv.h"
#include "formats/TVelFile.h"

using namespace Bench;

namespace {

constexpr int PairCount = 9;

enum class TKind { Csv, Cards };

std::string RandomLetters(std::mt19937& random, size_t n)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<char>(letter(random));
    return s;
}

// Random titles of 10 to 40 bytes, texts of about 1 KB in CR LF lines.
void MakeNotes(TNoteArray& notes, int count)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> titleLength(10, 40);
    std::uniform_int_distribution<size_t> lineLength(10, 70);
    for (int i = 0; i < count; ++i) {
        std::string text;
        while (text.size() < 1000)
            text += RandomLetters(random, lineLength(random)) + "\r\n";
        notes.Add(std::make_unique<TVelNote>(RandomLetters(random, titleLength(random)), text));
    }
}

int Write(TKind kind, TVelFile& file, const std::string& path)
{
    return kind == TKind::Csv ? file.WriteCsv(path).FileCode : file.WriteCardFile(path).FileCode;
}

int Read(TKind kind, TVelFile& file, const std::string& path)
{
    return kind == TKind::Csv ? file.ReadCsv(path).FileCode : file.ReadCardFile(path).FileCode;
}

struct TFixture {
    TKind Kind;
    int Count;
    TScratchDirectory Directory { "/tmp" };
    std::string Path;
    std::string Copy;
    TNoteArray Notes;
    std::string Bytes;

    TFixture(TKind kind, int count)
        : Kind(kind)
        , Count(count)
        , Path(Directory / (kind == TKind::Csv ? "notes.csv" : "notes.crd"))
        , Copy(Path + ".copy")
    {
        MakeNotes(Notes, count);
        TVelFile file;
        file.TakeNotesFrom(Notes);
        if (Write(kind, file, Path) != frOk)
            std::abort();
        const int fd = open(Path.c_str(), O_RDONLY);
        struct stat st;
        fstat(fd, &st);
        Bytes.resize(static_cast<size_t>(st.st_size));
        if (read(fd, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()))
            std::abort();
        close(fd);
    }
};

// What a run made, freed outside the clock.
TNoteArray HeldNotes;

void Free()
{
    HeldNotes.Flush();
}

void WriteBaseline(const TFixture& f)
{
    DurableWrite(f.Bytes, f.Copy);
}

void ReadOurs(const TFixture& f)
{
    TVelFile file;
    if (Read(f.Kind, file, f.Path) != frOk || file.Notes.Count() != unsigned(f.Count))
        std::abort();
    (void)file.GiveNotesTo(HeldNotes);
}

void WriteOurs(TFixture& f)
{
    TVelFile file;
    file.TakeNotesFrom(f.Notes);
    if (Write(f.Kind, file, f.Copy) != frOk)
        std::abort();
}

// libcsv's callbacks: the first field of a record is the title, each further one a text line.
struct TCsvNotes {
    std::string Title, Text;
    bool First = true;
    unsigned Count = 0;
};

void CsvField(void* bytes, size_t n, void* data)
{
    auto& notes = *static_cast<TCsvNotes*>(data);
    if (notes.First) {
        notes.Title.assign(static_cast<const char*>(bytes), n);
        notes.First = false;
    } else {
        notes.Text.append(static_cast<const char*>(bytes), n);
        notes.Text += "\r\n";
    }
}

void CsvRecord(int, void* data)
{
    auto& notes = *static_cast<TCsvNotes*>(data);
    HeldNotes.Add(std::make_unique<TVelNote>(std::move(notes.Title), std::move(notes.Text)));
    notes.Title.clear();
    notes.Text.clear();
    notes.First = true;
    ++notes.Count;
}

void ReadLibcsv(const TFixture& f)
{
    const int fd = open(f.Path.c_str(), O_RDONLY);
    csv_parser parser;
    if (csv_init(&parser, 0) != 0)
        std::abort();
    TCsvNotes notes;
    std::vector<char> piece(1 << 20);
    for (ssize_t n; (n = read(fd, piece.data(), piece.size())) > 0;) {
        if (csv_parse(&parser, piece.data(), static_cast<size_t>(n), CsvField, CsvRecord, &notes)
            != static_cast<size_t>(n))
            std::abort();
    }
    csv_fini(&parser, CsvField, CsvRecord, &notes);
    csv_free(&parser);
    close(fd);
    if (notes.Count != unsigned(f.Count))
        std::abort();
    (void)HeldNotes.At(0); // the title order settled, as our reader's hand-over does
}

// Reading waits on no device (the file is in the page cache): CPU time. Writing syncs to disk.
void Rows(TFixture& f, const std::string& kind)
{
    UseClock(TClockKind::ProcessCpu);
    {
        TReadBaseline baseline(f.Path, TMemory::Reused);
        ReadRow(
            kind + " read / read(), " + MemoryName(TMemory::Reused), PairCount,
            [&] { ReadOurs(f); }, [&] { baseline.Read(); }, Free, 2.0);
    }
    UseClock(TClockKind::Wall);
    RowIf(
        kind + " write / durable write()",
        [&] {
            return Pairs(
                PairCount, [&] { WriteOurs(f); }, [&] { WriteBaseline(f); });
        },
        2.0, TGoal::AtMost);
}

// Both files are read and their notes put in title order, as an open does; freed outside the
// clock.
void ImportRow()
{
    TScratchDirectory directory { "/tmp" };
    const std::string small = directory / "100k.csv", large = directory / "1M.csv";
    WriteShuffledCsv(small, 100'000);
    WriteShuffledCsv(large, 1'000'000);
    const auto import = [](const std::string& path, unsigned count) {
        return [path, count] {
            TVelFile file;
            if (file.ReadCsv(path).FileCode != frOk || file.Notes.Count() != count)
                std::abort();
            file.GiveNotesTo(HeldNotes); // the title order settled on the way
        };
    };
    UseClock(TClockKind::ProcessCpu);
    Row("CSV import of 1M notes / of 100k, out of order",
        Pairs(5, import(large, 1'000'000), import(small, 100'000), TGoal::AtMost, Free), 11.0,
        TGoal::AtMost, "notes of ~150 bytes");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        RowFilter() = argv[1];
    KeepFreedMemory();
    {
        TFixture csv(TKind::Csv, 100'000);
        UseClock(TClockKind::ProcessCpu);
        ReadRow(
            "CSV read / libcsv building the same notes", PairCount, [&] { ReadOurs(csv); },
            [&] { ReadLibcsv(csv); }, Free, 1.5);
        Rows(csv, "CSV");
    }
    TFixture cards(TKind::Cards, 10'000);
    Rows(cards, "card file");
    if (Wanted("CSV import"))
        ImportRow();
    return 0;
}
