// The native notes file against the plainest possible file transfer of the same bytes: reading
// against one read() of the whole file into memory in the same state as the reader's (both
// fresh, or both reused: bench/ReadBaseline.h), writing against the durable write of
// bench/DurableWrite.h, on disk and on tmpfs; the encrypted file against the plain one; the CRC-32
// against zlib's; one-by-one adds in random title order at 100,000 notes against the same at
// 10,000; version 7 against version 5; and the peak memory of a read.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchPairs.h"
#include "bench/DurableWrite.h"
#include "bench/ReadBaseline.h"
#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "platform/Crc32.h"

using namespace Bench;

namespace {

constexpr int NoteCount = 100'000;
constexpr int SmallCount = 10'000;
constexpr int PairCount = 15; // pairs per row: this machine is shared, so many more than five
constexpr int DiskPairCount = 25; // a write that waits for the disk varies most
const std::string Password = "a fair password"; // the legacy cipher takes 20 characters at most

std::string RandomLetters(std::mt19937& random, size_t n)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<char>(letter(random));
    return s;
}

// Random titles of 10 to 40 bytes, texts of about 1 KB in CR LF lines.
std::vector<TVelNote*> MakeNotes(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> titleLength(10, 40);
    std::uniform_int_distribution<size_t> lineLength(10, 70);
    std::vector<TVelNote*> notes;
    for (int i = 0; i < count; ++i) {
        std::string text;
        while (text.size() < 1000)
            text += RandomLetters(random, lineLength(random)) + "\r\n";
        notes.push_back(new TVelNote(RandomLetters(random, titleLength(random)), text));
    }
    return notes;
}

long MaxRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    bytes.resize(static_cast<size_t>(st.st_size));
    if (read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    close(fd);
    return bytes;
}

void WriteNotes(const TNoteArray& notes, const std::string& path, bool encrypted)
{
    TVelFile file;
    file.TakeNotesFrom(notes);
    file.Encrypted = encrypted;
    file.Password = encrypted ? Password : "";
    if (file.WriteNative(path).FileCode != frOk)
        std::abort();
}

struct TFixture {
    TScratchDirectory Disk { "/tmp" };
    TScratchDirectory Memory { "/dev/shm" };
    std::string Path = Disk / "notes.vel";
    std::string Encrypted = Disk / "encrypted.vel";
    std::string Small = Disk / "10k.vel";
    std::string Copy = Disk / "copy.vel";
    std::string Unicode = Disk / "notes7.vel"; // the same notes as version 7
    std::string MemoryCopy = Memory / "copy.vel";
    TNoteArray Notes;
    std::string Bytes;
    TVelFile PlainFile, EncryptedFile, UnicodeFile; // borrow Notes, handed over once

    TFixture()
    {
        const std::vector<TVelNote*> all = MakeNotes(NoteCount, 42);
        TNoteArray small;
        for (int i = 0; i < SmallCount; ++i)
            small.Add(std::make_unique<TVelNote>(*all[static_cast<size_t>(i)]));
        for (TVelNote* note : all)
            Notes.Add(std::unique_ptr<TVelNote>(note));
        WriteNotes(Notes, Path, false);
        WriteNotes(Notes, Encrypted, true);
        WriteNotes(small, Small, false);
        UnicodeFile.TakeNotesFrom(Notes);
        UnicodeFile.Storage = TTextStorage::Utf8;
        if (UnicodeFile.WriteNative(Unicode).FileCode != frOk)
            std::abort();
        Bytes = ReadAll(Path);
        PlainFile.TakeNotesFrom(Notes);
        EncryptedFile.TakeNotesFrom(Notes);
        EncryptedFile.Encrypted = 1;
        EncryptedFile.Password = Password;
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// What a run made, freed outside the clock by Free().
std::unique_ptr<TVelFile> HeldFile;
std::unique_ptr<TVelDocument> HeldDocument;

void Free()
{
    if (HeldFile)
        HeldFile->Notes.Flush();
    HeldFile.reset();
    HeldDocument.reset();
}

void ReadNative(const std::string& path)
{
    HeldFile = std::make_unique<TVelFile>();
    HeldFile->AskPassword = [](std::string& entered) {
        entered = Password;
        return true;
    };
    if (HeldFile->ReadNative(path).FileCode != frOk || HeldFile->Notes.Count() != NoteCount)
        std::abort();
}

// The writer alone, over a file object that already holds the notes.
void WriteNative(TVelFile& file, const std::string& path)
{
    if (file.WriteNative(path).FileCode != frOk)
        std::abort();
}

void OpenDocument(const std::string& path)
{
    HeldDocument = std::make_unique<TVelDocument>(&VelTemplate);
    HeldDocument->SetDocPath(path);
    HeldDocument->InitDoc();
    if (!HeldDocument->Open(0) || HeldDocument->NoteCount() != NoteCount)
        std::abort();
}

void FileRows()
{
    TFixture& f = Fixture();
    const auto readPlain = [&] { ReadNative(f.Path); };
    const auto writePlain = [&] { WriteNative(f.PlainFile, f.MemoryCopy); };
    // Everything but the disk row waits on no device: CPU time keeps other users' load out.
    UseClock(TClockKind::ProcessCpu);
    for (const TMemory memory : { TMemory::Reused, TMemory::Fresh }) {
        TReadBaseline baseline(f.Path, memory);
        const auto untimed = [&, memory] {
            Free();
            baseline.Free();
            if (memory == TMemory::Fresh)
                ReturnFreedMemory();
        };
        const std::string state = std::string(", ") + MemoryName(memory);
        ReadRow(
            "native read / read()" + state, PairCount, readPlain, [&] { baseline.Read(); }, untimed,
            1.5);
        ReadRow(
            "document open / read()" + state, PairCount, [&] { OpenDocument(f.Path); },
            [&] { baseline.Read(); }, untimed, 1.5);
    }
    UseClock(TClockKind::Wall);
    RowIf(
        "native write / durable write(), disk",
        [&] {
            return Pairs(
                DiskPairCount, [&] { WriteNative(f.PlainFile, f.Copy); },
                [&] { DurableWrite(f.Bytes, f.Copy); });
        },
        1.5, TGoal::AtMost, "fsync waits for a shared disk");
    UseClock(TClockKind::ProcessCpu);
    RowIf(
        "native write / durable write(), tmpfs",
        [&] { return Pairs(PairCount, writePlain, [&] { DurableWrite(f.Bytes, f.MemoryCopy); }); },
        1.5, TGoal::AtMost);
    // What a document's save adds before the writer: its notes handed to the file object.
    RowIf(
        "hand-over + native write / durable write(), tmpfs",
        [&] {
            return Pairs(
                PairCount,
                [&] {
                    TVelFile file;
                    file.TakeNotesFrom(f.Notes);
                    WriteNative(file, f.MemoryCopy);
                },
                [&] { DurableWrite(f.Bytes, f.MemoryCopy); });
        },
        1.5, TGoal::AtMost, "a document save");
    // A save as the document makes it: the lock, the check that no other writer changed the
    // file, the write, the check right before the rename. Over a file no one else changed
    // it must cost what the write alone does.
    // Its own file: the baseline's writes would be another writer's change to merge.
    const std::string savedPath = f.MemoryCopy + ".saved";
    WriteNative(f.PlainFile, savedPath);
    TVelDocument saved(&VelTemplate);
    saved.SetDocPath(savedPath);
    saved.InitDoc();
    if (!saved.Open(0))
        std::abort();
    RowIf(
        "document save over an unchanged file / hand-over + native write, tmpfs",
        [&] {
            return Pairs(
                PairCount,
                [&] {
                    if (!saved.Commit(true))
                        std::abort();
                },
                [&] {
                    TVelFile file;
                    file.TakeNotesFrom(saved.GetNotes());
                    WriteNative(file, f.MemoryCopy);
                });
        },
        1.05, TGoal::AtMost, "a save with nothing to merge");
    // Version 7 stores the notes' UTF-8 as it is; version 5 converts to Windows-1252 and back.
    RowIf(
        "version 7 read / version 5 read",
        [&] {
            return Pairs(
                PairCount, [&] { ReadNative(f.Unicode); }, readPlain, TGoal::AtMost, Free);
        },
        1.1, TGoal::AtMost, "Windows-1252-range text");
    RowIf(
        "version 7 write / version 5 write",
        [&] {
            return Pairs(
                PairCount, [&] { WriteNative(f.UnicodeFile, f.MemoryCopy); }, writePlain);
        },
        1.1, TGoal::AtMost, "tmpfs");
    RowIf(
        "encrypted read / plain read",
        [&] {
            return Pairs(
                PairCount, [&] { ReadNative(f.Encrypted); }, readPlain, TGoal::AtMost, Free);
        },
        1.1, TGoal::AtMost);
    RowIf(
        "encrypted write / plain write",
        [&] {
            return Pairs(
                PairCount, [&] { WriteNative(f.EncryptedFile, f.MemoryCopy); }, writePlain);
        },
        1.1, TGoal::AtMost, "tmpfs");
    uint32_t crc = 0;
    RowIf(
        std::string("CRC-32 speed, ") + Crc32Implementation() + " / zlib",
        [&] {
            return Pairs(
                PairCount, [&] { crc ^= Crc32(0, f.Bytes); }, [&] { crc ^= Crc32Zlib(0, f.Bytes); },
                TGoal::AtLeast);
        },
        1.0, TGoal::AtLeast);
    Keep(crc);
    UseClock(TClockKind::Wall);
}

std::unique_ptr<TVelDocument> DocumentOf(const std::string& path, unsigned count)
{
    auto doc = std::make_unique<TVelDocument>(&VelTemplate);
    doc->SetDocPath(path);
    doc->InitDoc();
    if (!doc->Open(0) || doc->NoteCount() != count)
        std::abort();
    return doc;
}

// 2,000 notes added one at a time in random title order through the document, against the
// least such an add can cost (a binary search and one move in a plain vector of the same
// notes), and at 100,000 notes against 10,000. Only the adds are timed, not their removal.
void AddRows()
{
    TFixture& f = Fixture();
    auto large = DocumentOf(f.Path, NoteCount);
    auto small = DocumentOf(f.Small, SmallCount);
    const std::vector<TVelNote*> extra = MakeNotes(2000, 99);
    std::vector<const TVelNote*> plain;
    for (unsigned i = 0; i < large->NoteCount(); ++i)
        plain.push_back(large->GetNote(static_cast<int>(i)));
    auto timeAdds = [&](TVelDocument& doc) {
        std::vector<TVelNote*> added;
        const double s = Seconds([&] {
            for (const TVelNote* note : extra) {
                auto copy = std::make_unique<TVelNote>(*note);
                added.push_back(copy.get());
                if (doc.AddNote(std::move(copy)) < 0)
                    std::abort();
            }
        });
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            doc.DeleteNote(doc.Locate(**it));
        return s;
    };
    auto timePlain = [&] {
        const std::vector<const TVelNote*> before = plain;
        std::vector<TVelNote*> copies;
        const double s = Seconds([&] {
            for (const TVelNote* note : extra) {
                copies.push_back(new TVelNote(*note));
                const auto at = std::upper_bound(plain.begin(), plain.end(), copies.back(),
                    [](const TVelNote* a, const TVelNote* b) { return TitleLess(*a, *b); });
                plain.insert(at, copies.back());
            }
        });
        plain = before;
        for (TVelNote* note : copies)
            delete note;
        return s;
    };
    timeAdds(*large);
    timeAdds(*small);
    timePlain();
    std::vector<double> growth, least;
    for (int i = 0; i < 9; ++i) {
        const double atSmall = timeAdds(*small);
        const double atLarge = timeAdds(*large);
        growth.push_back(atLarge / atSmall);
        least.push_back(atLarge / timePlain());
    }
    Row("one-by-one add / binary search + one move", Summarise(least), 1.5, TGoal::AtMost,
        "at 100,000 notes");
    Row("one-by-one add at 100k / at 10k", Summarise(growth), 5.0, TGoal::AtMost,
        "a scan per add gives 10 or more; the move grows with n");
    for (TVelNote* note : extra)
        delete note;
}

// Runs ReadNative in a fresh copy of this program, which prints its peak memory growth.
void PeakMemoryRow()
{
    TFixture& f = Fixture();
    const std::string name = "read peak memory / (1.5 x file + 100 B a note)";
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0)
        return FailRow(name, "cannot find this program to run it again");
    const std::string command = std::string(self) + " --peak-memory " + f.Path;
    long growthKb = 0;
    FILE* child = popen(command.c_str(), "r");
    const bool read = child && std::fscanf(child, "%ld", &growthKb) == 1;
    const int status = child ? pclose(child) : -1;
    if (!read || status != 0 || growthKb <= 0)
        return FailRow(name, "the reading process failed");
    const double limit = 1.5 * static_cast<double>(f.Bytes.size()) + 100.0 * NoteCount;
    const double ratio = static_cast<double>(growthKb) * 1024 / limit;
    Row(name, { ratio, ratio, ratio }, 1.0, TGoal::AtMost, "one run in a fresh process");
}

int PeakMemory(const char* path)
{
    const long before = MaxRssKb();
    TVelFile file;
    if (file.ReadNative(path).FileCode != frOk)
        return 1;
    std::printf("%ld\n", MaxRssKb() - before);
    file.Notes.Flush();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0)
        return PeakMemory(argv[2]);
    KeepFreedMemory();
    if (argc > 1)
        RowFilter() = argv[1];
    FileRows();
    if (Wanted("one-by-one add"))
        AddRows();
    if (Wanted("peak memory"))
        PeakMemoryRow();
    return 0;
}
