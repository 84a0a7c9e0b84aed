// The note merge against reading what it merges: fingerprinting a base of 100,000 notes and
// merging two 100,000-note versions of it (each with a few hundred notes changed, removed and
// added, some changed on both sides), against reading the three native files of those notes.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPairs.h"
#include "bench/DurableWrite.h"
#include "document/NoteMerge.h"
#include "formats/FileResult.h"
#include "formats/TVelFile.h"

using namespace Bench;

namespace {

constexpr int NoteCount = 100'000;
constexpr int PairCount = 15; // pairs per row: this machine is shared, so many more than five

std::string RandomLetters(std::mt19937& random, size_t n)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<char>(letter(random));
    return s;
}

// Random titles of 10 to 40 bytes, texts of about 1 KB in CR LF lines, as bench_native's.
std::unique_ptr<TVelNote> RandomNote(std::mt19937& random)
{
    std::uniform_int_distribution<size_t> titleLength(10, 40);
    std::uniform_int_distribution<size_t> lineLength(10, 70);
    std::string text;
    while (text.size() < 1000)
        text += RandomLetters(random, lineLength(random)) + "\r\n";
    return std::make_unique<TVelNote>(RandomLetters(random, titleLength(random)), text);
}

// A version of base: every 300th note changed, every 700th removed, 150 added.
void MakeVersion(const TNoteArray& base, TNoteArray& version, unsigned seed)
{
    std::mt19937 random(seed);
    unsigned i = 0;
    for (const TVelNote* note : base) {
        ++i;
        if (i % 700 == seed % 7)
            continue;
        auto copy = std::make_unique<TVelNote>(*note);
        if (i % 300 == seed % 3 || i % 1000 == 0) // every 1000th changed on both sides
            copy->SetText(copy->Text() + RandomLetters(random, 20));
        version.Add(std::move(copy));
    }
    for (int added = 0; added < 150; ++added)
        version.Add(RandomNote(random));
}

void Write(const TNoteArray& notes, const std::string& path)
{
    TVelFile file;
    file.TakeNotesFrom(notes);
    if (file.WriteNative(path).FileCode != frOk)
        std::abort();
}

std::vector<const TVelNote*> Pointers(const TNoteArray& notes)
{
    return { notes.begin(), notes.end() };
}

struct TFixture {
    TScratchDirectory Memory { "/dev/shm" };
    std::string Paths[3] = { Memory / "base.vel", Memory / "ours.vel", Memory / "theirs.vel" };
    TNoteArray Base, Ours, Theirs;
    std::vector<const TVelNote*> BaseNotes, OurNotes, TheirNotes;

    TFixture()
    {
        std::mt19937 random(42);
        for (int i = 0; i < NoteCount; ++i)
            Base.Add(RandomNote(random));
        MakeVersion(Base, Ours, 1);
        MakeVersion(Base, Theirs, 2);
        Write(Base, Paths[0]);
        Write(Ours, Paths[1]);
        Write(Theirs, Paths[2]);
        BaseNotes = Pointers(Base);
        OurNotes = Pointers(Ours);
        TheirNotes = Pointers(Theirs);
    }
};

std::unique_ptr<TVelFile> Held[3];

void Free()
{
    for (std::unique_ptr<TVelFile>& file : Held) {
        if (file)
            file->Notes.Flush();
        file.reset();
    }
}

void ReadThree(const TFixture& f)
{
    for (int i = 0; i < 3; ++i) {
        Held[i] = std::make_unique<TVelFile>();
        if (Held[i]->ReadNative(f.Paths[i]).FileCode != frOk)
            std::abort();
    }
}

unsigned Merge(const TFixture& f)
{
    std::vector<TNoteFingerprint> base;
    base.reserve(f.BaseNotes.size());
    for (const TVelNote* note : f.BaseNotes)
        base.push_back(FingerprintOf(*note));
    const TMergeResult result
        = MergeNotes({ base, true, f.OurNotes, f.TheirNotes, "2027-01-03 10:15" });
    return static_cast<unsigned>(result.Notes.size()) + result.Counts.Conflicts;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        RowFilter() = argv[1];
    const std::string name = "merge 100k + 100k with base / read the 3 files";
    if (!Wanted(name))
        return 0;
    TFixture f;
    unsigned kept = 0;
    // Neither side waits on a device (tmpfs): CPU time keeps other users' load out.
    UseClock(TClockKind::ProcessCpu);
    Row(name,
        Pairs(
            PairCount, [&] { kept += Merge(f); }, [&] { ReadThree(f); }, TGoal::AtMost, Free),
        2.0, TGoal::AtMost, "fingerprinting the base included");
    Keep(kept);
    return 0;
}
