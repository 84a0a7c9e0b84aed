// The notes view over 100,000 notes (about 100 MB), offscreen. Opening to the first shown note
// is measured against the document's Read alone in the same run; adding and removing one note
// and filling the title list are measured at 10,000 and 100,000 notes, so their ratios show
// what grows with the number of notes.
#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "formats/TVelFile.h"
#include "notes/DocTemplates.h"
#include "notes/TVelDocument.h"
#include "shell/view/TVelView.h"

namespace {

constexpr int NoteCount = 100'000;
using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

std::string RandomLetters(std::mt19937& random, size_t n)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<char>(letter(random));
    return s;
}

constexpr int SmallCount = 10'000;

void WriteFile(
    const std::string& path, const std::vector<std::unique_ptr<TVelNote>>& notes, size_t count)
{
    TNoteArray sorted;
    std::vector<TVelNote*> copies;
    for (size_t i = 0; i < count; ++i)
        copies.push_back(new TVelNote(*notes[i]));
    if (!sorted.AddAll(copies))
        std::abort();
    TVelFile file;
    file.TakeNotesFrom(sorted);
    if (file.WriteNative(path) != frOk)
        std::abort();
    file.Notes.Flush(TShouldDelete::No);
}

struct TFixture {
    std::string Path = "/tmp/bench_view." + std::to_string(getpid()) + ".vel";
    std::string SmallPath = Path + ".10k.vel";
    std::vector<std::unique_ptr<TVelNote>> Notes;
    std::vector<double> AddRemoveSeconds = { 0, 0 };
    std::vector<double> FillSeconds = { 0, 0 };

    TFixture()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<size_t> titleLength(10, 40), lineLength(10, 70);
        for (int i = 0; i < NoteCount; ++i) {
            std::string text;
            while (text.size() < 1000)
                text += RandomLetters(random, lineLength(random)) + "\r\n";
            Notes.push_back(
                std::make_unique<TVelNote>(RandomLetters(random, titleLength(random)), text));
        }
        WriteFile(Path, Notes, NoteCount);
        WriteFile(SmallPath, Notes, SmallCount);
    }
    ~TFixture()
    {
        unlink(Path.c_str());
        unlink(SmallPath.c_str());
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

std::unique_ptr<TVelDocument> DocumentOf(int count)
{
    auto doc = std::make_unique<TVelDocument>(&VelTemplate);
    doc->SetDocPath(count == NoteCount ? Fixture().Path : Fixture().SmallPath);
    doc->InitDoc();
    if (!doc->Open(0) || doc->NoteCount() != unsigned(count))
        std::abort();
    return doc;
}

std::unique_ptr<TVelDocument> OpenDocument()
{
    return DocumentOf(NoteCount);
}

void ShowAndPaint(QWidget& window)
{
    window.show();
    window.repaint();
    QApplication::processEvents();
}

// Read, then the view's title list and editor up to the first painted note, against the
// document's Read alone. The two alternate within each iteration, after one untimed open, so
// that both see the same warm heap and page cache.
void BM_OpenToFirstNote(benchmark::State& state)
{
    OpenDocument().reset();
    double readTotal = 0;
    double openTotal = 0;
    for (auto _ : state) {
        auto start = TClock::now();
        std::unique_ptr<TVelDocument> doc = OpenDocument();
        readTotal += Seconds(start);
        doc.reset();

        start = TClock::now();
        doc = OpenDocument();
        QWidget window;
        window.resize(600, 450);
        auto* view = new TVelView(*doc, &window);
        view->resize(600, 450);
        ShowAndPaint(window);
        if (view->CurrentIndex() != 0)
            state.SkipWithError("no first note");
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        openTotal += elapsed;
        delete view;
    }
    const double iterations = double(state.iterations());
    state.counters["read_ms"] = readTotal / iterations * 1e3;
    state.counters["ratio"] = openTotal / readTotal;
}

// One note added and removed again through the document, each followed by the list's relayout.
void BM_AddRemoveOneNote(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::unique_ptr<TVelDocument> doc = DocumentOf(count);
    QWidget window;
    window.resize(600, 450);
    auto* view = new TVelView(*doc, &window);
    view->resize(600, 450);
    ShowAndPaint(window);
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        const int at = doc->AddNote(std::make_unique<TVelNote>("m", "text"));
        QApplication::processEvents();
        doc->DeleteNote(at);
        QApplication::processEvents();
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    const double perIteration = total / double(state.iterations());
    const size_t slot = count == NoteCount ? 1 : 0;
    Fixture().AddRemoveSeconds[slot] = perIteration;
    if (slot == 1 && Fixture().AddRemoveSeconds[0] > 0)
        state.counters["ratio_to_10k"] = perIteration / Fixture().AddRemoveSeconds[0];
    delete view;
}

void BM_FillTitleList(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::unique_ptr<TVelDocument> doc = DocumentOf(count);
    QWidget window;
    window.resize(600, 450);
    auto* view = new TVelView(*doc, &window);
    view->resize(600, 450);
    ShowAndPaint(window);
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        view->FillTitleList();
        window.repaint();
        QApplication::processEvents();
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    const double perIteration = total / double(state.iterations());
    const size_t slot = count == NoteCount ? 1 : 0;
    Fixture().FillSeconds[slot] = perIteration;
    state.counters["us_per_1000_notes"] = perIteration * 1e6 / (count / 1000.0);
    if (slot == 1 && Fixture().FillSeconds[0] > 0)
        state.counters["ratio_to_10k"] = perIteration / Fixture().FillSeconds[0];
    delete view;
}

BENCHMARK(BM_OpenToFirstNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddRemoveOneNote)
    ->Arg(SmallCount)
    ->Arg(NoteCount)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillTitleList)
    ->Arg(SmallCount)
    ->Arg(NoteCount)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
