// The cost of strong encryption. Reading and writing 100,000 notes strongly encrypted, with the
// cheapest key derivation so that only the stream counts, against the same notes read and
// written plain, pair by pair on tmpfs. Both sides are timed by the wall clock: the strong
// reader and writer run the cipher on a worker thread beside the notes, and the user waits for
// the overlapped whole, which process CPU time would count twice; the interleaved pairs keep a
// loaded machine fair to both. The key derivation at the default costs is timed on its own: it
// runs once per open and per save, and must keep that wait under half a second.
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPairs.h"
#include "bench/DurableWrite.h"
#include "formats/TKStrongCipher.h"
#include "formats/TVelFile.h"

using namespace Bench;

namespace {

constexpr int NoteCount = 100'000;
constexpr int PairCount = 11;

// Random titles of 10 to 40 letters, texts of about 1 KB in CR LF lines.
void MakeNotes(TNoteArray& notes)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<size_t> titleLength(10, 40);
    std::uniform_int_distribution<size_t> lineLength(10, 70);
    auto letters = [&](size_t n) {
        std::string s(n, ' ');
        for (char& c : s)
            c = static_cast<char>(letter(random));
        return s;
    };
    for (int i = 0; i < NoteCount; ++i) {
        std::string text;
        while (text.size() < 1000)
            text += letters(lineLength(random)) + "\r\n";
        notes.Add(std::make_unique<TVelNote>(letters(titleLength(random)), text));
    }
}

void Protect(TVelFile& file)
{
    file.Encrypted = 1;
    file.Protection = TProtection::Strong;
    file.Password = "benchmark";
    file.KeyCosts = CheapKeyCosts;
}

struct TFixture {
    TScratchDirectory Directory { "/dev/shm" };
    std::string Plain = Directory / "plain.vel";
    std::string Strong = Directory / "strong.vel";
    TNoteArray Notes;
    TVelFile PlainFile, StrongFile; // borrow Notes

    TFixture()
    {
        MakeNotes(Notes);
        PlainFile.TakeNotesFrom(Notes);
        StrongFile.TakeNotesFrom(Notes);
        Protect(StrongFile);
        if (PlainFile.WriteNative(Plain).FileCode != frOk
            || StrongFile.WriteNative(Strong).FileCode != frOk)
            std::abort();
    }
};

// What a read made, freed outside the clock.
std::unique_ptr<TVelFile> Held;

void Free()
{
    if (Held)
        Held->Notes.Flush();
    Held.reset();
}

void Read(const std::string& path)
{
    Held = std::make_unique<TVelFile>();
    Held->AskPassword = [](std::string& password) { return password = "benchmark", true; };
    if (Held->ReadNative(path).FileCode != frOk || Held->Notes.Count() != NoteCount)
        std::abort();
}

void Write(TVelFile& file, const std::string& path)
{
    if (file.WriteNative(path).FileCode != frOk)
        std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        RowFilter() = argv[1];
    if (Wanted("strong write") || Wanted("strong read")) {
        TFixture f;
        UseClock(TClockKind::Wall); // see above: the worker thread's overlap is what counts
        const std::string copy = f.Directory / "copy.vel";
        RowIf(
            "strong write / plain write",
            [&] {
                return Pairs(
                    PairCount, [&] { Write(f.StrongFile, copy); },
                    [&] { Write(f.PlainFile, copy); });
            },
            1.3, TGoal::AtMost, "tmpfs, cheapest derivation, wall clock");
        RowIf(
            "strong read / plain read",
            [&] {
                return Pairs(
                    PairCount, [&] { Read(f.Strong); }, [&] { Read(f.Plain); }, TGoal::AtMost,
                    Free);
            },
            1.3, TGoal::AtMost, "tmpfs, cheapest derivation, wall clock");
        UseClock(TClockKind::Wall);
    }
    if (Wanted("key derivation")) {
        // Wall time: the derivation is what the user waits for at every open and save.
        const uint8_t salt[TKStrongCipher::SaltSize] = {};
        std::vector<double> seconds;
        for (int i = 0; i < 5; ++i)
            seconds.push_back(Seconds([&] {
                TKStrongCipher cipher;
                if (!cipher.DeriveKey("benchmark", salt, TKeyCosts {}))
                    std::abort();
            }));
        Row("key derivation at the default costs, s", Summarise(seconds), 0.5, TGoal::AtMost,
            "five runs, wall time");
    }
    return 0;
}
