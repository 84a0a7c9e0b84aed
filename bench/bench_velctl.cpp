// velctl against the plainest work on the same bytes, pair by pair in one run. Inside, in CPU
// time: the JSON lines of "velctl list" against one iconv(3) call converting all titles and texts
// from Windows-1252 to UTF-8 through a 1 MB output buffer, and "velctl grep" of a word, printing
// lines and counting, against one memmem scan per note; output goes to /dev/null through
// velctl's own checked stream. Outside, in wall time, over one generated 100 MB native file in the
// page cache: the built velctl against the command-line tools over the same file (iconv, grep,
// rg when installed, cat, cp + sync), each run a process of its own, output to /dev/null, and
// the written files on disk (/tmp), removed between runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchPairs.h"
#include "bench/DurableWrite.h"
#include "bench/RunCommand.h"
#include "bench/ShuffledCsv.h"
#include "formats/TVelFile.h"
#include "model/TNoteArray.h"
#include "platform/CodePage.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/GrepCommand.h"
#include "tools/velctl/Json.h"

using namespace Bench;

namespace {

constexpr int NoteCount = 50'000;
constexpr int PairCount = 9;

// Words with accented letters, curly quotes, a tab and a backslash, in CR LF lines of ~1 KB.
struct TFixture {
    TNoteArray Notes;
    std::string Bytes; // every title and text, one after another
    int Null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    TFixture()
    {
        // Notes hold UTF-8; the bytes the baseline converts are the same text in Windows-1252.
        const char* words[] = { "the", "quick", "brown", "fox", "caf\xC3\xA9", "cr\xC3\xA8me",
            "na\xC3\xAFve", "\xE2\x80\x9Cquoted\xE2\x80\x9D", "price\t\xE2\x82\xAC", "back\\slash",
            "milk", "bread", "meeting", "notes" };
        std::mt19937 random(16);
        std::uniform_int_distribution<size_t> word(0, std::size(words) - 1);
        for (int i = 0; i < NoteCount; ++i) {
            std::string text;
            while (text.size() < 1000) {
                for (int w = 0; w < 9; ++w)
                    text += std::string(words[word(random)]) + ' ';
                text += "\r\n";
            }
            std::string title = "Note " + std::to_string(random()) + ' ' + words[word(random)];
            Bytes += Utf8ToCp1252(title).Bytes;
            Bytes += Utf8ToCp1252(text).Bytes;
            Notes.Add(std::make_unique<TVelNote>(std::move(title), std::move(text)));
        }
    }
    ~TFixture() { ::close(Null); }
};

// iconv over all the bytes at once, into a 1 MB buffer written out each time it is full.
void IconvAll(const TFixture& f)
{
    const iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == iconv_t(-1))
        std::abort();
    std::vector<char> out(size_t(1) << 20);
    char* in = const_cast<char*>(f.Bytes.data());
    size_t inLeft = f.Bytes.size();
    while (inLeft > 0) {
        char* to = out.data();
        size_t toLeft = out.size();
        if (iconv(cd, &in, &inLeft, &to, &toLeft) == size_t(-1) && errno != E2BIG)
            std::abort();
        const size_t used = out.size() - toLeft;
        if (write(f.Null, out.data(), used) != static_cast<ssize_t>(used))
            std::abort();
    }
    iconv_close(cd);
}

void ListJson(const TFixture& f)
{
    TConsoleStream out(f.Null);
    for (const TVelNote* note : f.Notes) {
        AppendNoteJson(out.Pending(), note->Title(), note->Text());
        out.Pending() += '\n';
        out.Drain();
    }
    if (!out.Flush())
        std::abort();
}

size_t ScanAll(const TFixture& f)
{
    size_t found = 0;
    for (const TVelNote* note : f.Notes) {
        const std::string& text = note->Text();
        for (const char* p = text.data(); (p = static_cast<const char*>(memmem(p,
                                               size_t(text.data() + text.size() - p), "milk", 4)));
             ++p)
            ++found;
    }
    return found;
}

// About 100 MB of notes of 5 to 40 CR LF lines of 3 to 14 words, with accented letters, curly
// quotes, tabs and backslashes: "milk" is one word in 21, while "zenith" ends one line in 200,
// so that about one note in nine holds a match of z[a-z]+h and deciding which notes match
// reads nearly every byte, as counting the matching lines does.
struct TOutsideFixture {
    std::string File;
    std::string Csv; // the file's notes as velctl writes them, to copy
    std::string Strong; // strongly encrypted under StrongPassword, at the cheapest derivation

    TOutsideFixture(std::string file, std::string csv, std::string strong)
        : File(std::move(file))
        , Csv(std::move(csv))
        , Strong(std::move(strong))
    {
        const char* words[] = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
            "caf\xC3\xA9", "cr\xC3\xA8me", "na\xC3\xAFve", "r\xC3\xA9sum\xC3\xA9",
            "\xE2\x80\x9Cquoted\xE2\x80\x9D", "price", "\xE2\x82\xAC", "tab\there", "back\\slash",
            "milk", "bread", "notes", "meeting" };
        std::mt19937 random(16);
        std::uniform_int_distribution<size_t> word(0, std::size(words) - 1), lines(5, 40),
            lineWords(3, 14), rare(0, 199);
        TNoteArray notes;
        size_t size = 0;
        for (int i = 0; size < 100 * 1024 * 1024; ++i) {
            std::string text;
            for (size_t l = lines(random); l > 0; --l) {
                std::string line = words[word(random)];
                for (size_t k = lineWords(random); k > 1; --k)
                    line += std::string(" ") + words[word(random)];
                if (rare(random) == 0)
                    line += " zenith";
                text += line + "\r\n";
            }
            std::string title = "Note " + std::to_string(i) + ' ' + words[word(random)];
            size += title.size() + text.size() + 16;
            notes.Add(std::make_unique<TVelNote>(std::move(title), std::move(text)));
        }
        TVelFile velFile;
        velFile.TakeNotesFrom(notes);
        if (velFile.WriteNative(File).FileCode != frOk || velFile.WriteCsv(Csv).FileCode != frOk)
            std::abort();
        velFile.Encrypted = 1;
        velFile.Protection = TProtection::Strong;
        velFile.Password = "benchmark";
        velFile.KeyCosts = CheapKeyCosts;
        if (velFile.WriteNative(Strong).FileCode != frOk)
            std::abort();
    }
};

// The velctl built beside this program.
std::string VelctlPath()
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0)
        return {};
    std::string path = self;
    path = path.substr(0, path.rfind('/'));
    path = path.substr(0, path.rfind('/')) + "/tools/velctl/velctl";
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

void OutsideRows()
{
    const std::string velctl = VelctlPath();
    if (velctl.empty())
        return FailRow("velctl from outside", "no velctl built beside this program");
    // The fixture's files, named before they are made.
    TScratchDirectory disk("/tmp"), memory("/dev/shm");
    const std::string in = disk / "big.vel", csv = disk / "big.csv", strong = disk / "strong.vel";
    std::optional<TOutsideFixture> made; // only when a row is wanted
    const auto fixture = [&]() -> const TOutsideFixture& {
        if (!made)
            made.emplace(in, csv, strong);
        return *made;
    };
    UseClock(TClockKind::Wall);
    // Standard output goes to a file on tmpfs: GNU grep stops at the first match when it sees
    // /dev/null.
    const std::string sink = memory / "stdout";
    const auto run = [&](std::vector<std::string> command, std::string input = {}) {
        return [command = std::move(command), input = std::move(input), &sink] {
            RunCommand(command, sink, input);
        };
    };
    const auto row = [&](
                         const std::string& name, const std::function<void()>& ours,
                         const std::function<void()>& theirs, double target,
                         const std::function<void()>& untimed = [] {}) {
        RowIf(
            name + " (outside)",
            [&] {
                fixture();
                return Pairs(PairCount, ours, theirs, TGoal::AtMost, untimed);
            },
            target, TGoal::AtMost, "100 MB native file, wall time");
    };
    row("velctl list / iconv -c -f WINDOWS-1252 -t UTF-8", run({ velctl, "list", in }),
        run({ "iconv", "-c", "-f", "WINDOWS-1252", "-t", "UTF-8", in }), 1.5);
    row("velctl grep milk / grep -a milk", run({ velctl, "grep", "milk", in }),
        run({ "grep", "-a", "milk", in }), 1.0);
    row("velctl grep -c milk / grep -c milk", run({ velctl, "grep", "-c", "milk", in }),
        run({ "grep", "-a", "-c", "milk", in }), 1.0);
    row("velctl grep -l -E z[a-z]+h / grep -c -E",
        run({ velctl, "grep", "-l", "-E", "z[a-z]+h", in }),
        run({ "grep", "-a", "-c", "-E", "z[a-z]+h", in }), 1.0);
    if (Installed("rg")) {
        row("velctl grep -c milk / rg -c milk", run({ velctl, "grep", "-c", "milk", in }),
            run({ "rg", "-a", "-c", "milk", in }), 1.5);
        row("velctl grep -l -E z[a-z]+h / rg -c",
            run({ velctl, "grep", "-l", "-E", "z[a-z]+h", in }),
            run({ "rg", "-a", "-c", "z[a-z]+h", in }), 1.5);
    } else {
        FailRow("velctl grep / rg (outside)", "rg is not installed (scripts/setup installs it)");
    }
    row("velctl titles / cat", run({ velctl, "titles", in }), run({ "cat", in }), 1.0);
    const std::string out = disk / "out", copy = disk / "copy";
    const auto removeOutputs = [&] {
        unlink(out.c_str());
        unlink(copy.c_str());
    };
    for (const auto& [format, reference] :
        { std::pair { std::string("native"), in }, std::pair { std::string("csv"), csv } }) {
        row(
            "velctl convert --to " + format + " / cp + sync",
            run({ velctl, "convert", "--to", format, in, out }),
            [&, reference] {
                RunCommand({ "cp", reference, copy }, sink);
                RunCommand({ "sync", copy }, sink);
            },
            2.0, removeOutputs);
    }
    // An import in no title order scales with the count of notes (bench/ShuffledCsv.h), the
    // native output on tmpfs.
    if (Wanted("velctl convert of a CSV file")) {
        const std::string small = disk / "100k.csv", large = disk / "1M.csv";
        WriteShuffledCsv(small, 100'000);
        WriteShuffledCsv(large, 1'000'000);
        const std::string imported = memory / "imported.vel";
        Row("velctl convert of a CSV file, 1M notes / 100k, out of order (outside)",
            Pairs(5, run({ velctl, "convert", large, imported }),
                run({ velctl, "convert", small, imported }), TGoal::AtMost,
                [&] { unlink(imported.c_str()); }),
            11.0, TGoal::AtMost, "notes of ~150 bytes, wall time");
    }
    // The strong file read against the plain one, both written out as CSV: the stream's cost
    // (the key derivation is timed in bench_strong), the output on tmpfs so that no device hides
    // it.
    const std::string password = memory / "password", converted = memory / "converted.csv";
    if (FILE* f = std::fopen(password.c_str(), "w");
        !f || std::fputs("benchmark\n", f) < 0 || std::fclose(f) != 0)
        std::abort();
    row("velctl convert --to csv, strong IN / plain IN, tmpfs",
        run({ velctl, "convert", "--to", "csv", "--password-stdin", strong, converted }, password),
        run({ velctl, "convert", "--to", "csv", in, converted }), 1.3,
        [&] { unlink(converted.c_str()); });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        RowFilter() = argv[1];
    OutsideRows();
    if (!Wanted("velctl list JSON") && !Wanted("velctl grep word"))
        return 0;
    const TFixture f;
    // Nothing here waits on a device: CPU time keeps other users' load out.
    UseClock(TClockKind::ProcessCpu);
    RowIf(
        "velctl list JSON / iconv(3) of the same bytes",
        [&] {
            return Pairs(
                PairCount, [&] { ListJson(f); }, [&] { IconvAll(f); });
        },
        1.5, TGoal::AtMost);
    size_t found = 0;
    for (const auto& [name, report] : { std::pair { "matches", TGrepReport::Matches },
             std::pair { "counts", TGrepReport::Counts } }) {
        TGrepRequest request;
        request.Pattern = "milk";
        request.Report = report;
        RowIf(
            std::string("velctl grep word, ") + name + " / memmem scan",
            [&] {
                return Pairs(
                    PairCount,
                    [&] {
                        TConsoleStream out(f.Null);
                        found += static_cast<size_t>(GrepNotes(f.Notes, request, out));
                    },
                    [&] { found += ScanAll(f); });
            },
            1.5, TGoal::AtMost);
    }
    Keep(found);
    return 0;
}
