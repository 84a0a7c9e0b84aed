// velctl's output paths against the plainest work on the same bytes, pair by pair in one run:
// the JSON lines of "velctl list" against iconv(3) converting every title and text from
// Windows-1252 to UTF-8 into the same kind of 1 MB output buffer (the program's own target is
// 1.5 times "iconv -c -f WINDOWS-1252 -t UTF-8" over the file), and "velctl grep" of a word,
// printing lines and counting, against one memmem scan per note. Output goes to /dev/null
// through velctl's own checked stream. From outside, over a 100 MB file, bench/velctl_outside
// compares the program with iconv and grep -c.
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include "bench/BenchPairs.h"
#include "model/TNoteArray.h"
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
    int Null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    TFixture()
    {
        const char* words[] = { "the", "quick", "brown", "fox", "caf\xE9", "cr\xE8me", "na\xEFve",
            "\x93quoted\x94", "price\t\x80", "back\\slash", "milk", "bread", "meeting", "notes" };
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
            Notes.Add(std::make_unique<TVelNote>(std::move(title), std::move(text)));
        }
    }
    ~TFixture() { ::close(Null); }
};

// iconv into a 1 MB buffer, written out whenever the next piece might not fit.
void IconvAll(const TFixture& f)
{
    const iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == iconv_t(-1))
        std::abort();
    std::vector<char> out(size_t(1) << 20);
    size_t used = 0;
    auto convert = [&](const std::string& bytes) {
        // A Windows-1252 byte takes at most three UTF-8 bytes.
        if (out.size() - used < 3 * bytes.size()) {
            if (write(f.Null, out.data(), used) != static_cast<ssize_t>(used))
                std::abort();
            used = 0;
        }
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* to = out.data() + used;
        size_t toLeft = out.size() - used;
        if (iconv(cd, &in, &inLeft, &to, &toLeft) == size_t(-1))
            std::abort();
        used = out.size() - toLeft;
    };
    for (const TVelNote* note : f.Notes) {
        convert(note->Title());
        convert(note->Text());
    }
    if (write(f.Null, out.data(), used) != static_cast<ssize_t>(used))
        std::abort();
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

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        RowFilter() = argv[1];
    const TFixture f;
    // Nothing here waits on a device: CPU time keeps other users' load out.
    UseClock(TClockKind::ProcessCpu);
    RowIf(
        "velctl list JSON / iconv of the same bytes",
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
