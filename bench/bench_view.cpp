// The notes view, offscreen. Opening 100,000 notes (about 100 MB) to the first painted note
// against the document's open alone; one note added and removed with the view open at
// 1,000,000 short notes, in milliseconds and against the same at 10,000; filling the title list
// at 100,000 notes against 10,000.
#include <QApplication>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchPairs.h"
#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "shell/view/TVelView.h"

using namespace Bench;

namespace {

constexpr int NoteCount = 100'000;
constexpr int SmallCount = 10'000;
constexpr int HugeCount = 1'000'000;

// The generator is taken by reference so that each call continues its sequence; a copy would
// return the same letters again.
std::string RandomLetters(std::mt19937& random, size_t n)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<char>(letter(random));
    return s;
}

// count notes with random titles of 10 to 40 bytes; texts of about 1 KB, or of a few bytes.
void WriteFile(const std::string& path, int count, size_t textSize)
{
    // A fixed seed makes the files alike from run to run, so that figures can be compared.
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> titleLength(10, 40), lineLength(10, 70);
    TNoteArray notes;
    for (int i = 0; i < count; ++i) {
        std::string text;
        // A text size of 4 is met by the first line, so those notes hold 10 to 70 letters and CR
        // LF, 12 to 72 bytes. At 1000 the last line may carry a text to 1071.
        while (text.size() < textSize)
            text += RandomLetters(random, lineLength(random)) + "\r\n";
        notes.Add(std::make_unique<TVelNote>(RandomLetters(random, titleLength(random)), text));
    }
    // Declared after the notes, so that it is destroyed before the array it was given.
    TVelFile file;
    file.TakeNotesFrom(notes);
    if (file.WriteNative(path) != frOk)
        std::abort();
}

// Opens the file as a document and stops the program unless all the notes arrived, since a partial
// read would look fast.
std::unique_ptr<TVelDocument> DocumentOf(const std::string& path, int count)
{
    auto doc = std::make_unique<TVelDocument>(&VelTemplate);
    doc->SetDocPath(path);
    doc->InitDoc();
    if (!doc->Open(0) || doc->NoteCount() != unsigned(count))
        std::abort();
    return doc;
}

// A view over a document in a shown, painted window.
struct TShownView {
    // Members are destroyed in reverse order: Window goes first and takes its child View along,
    // while the document that the view refers to is still there.
    std::unique_ptr<TVelDocument> Doc;
    QWidget Window;
    TVelView* View;

    explicit TShownView(std::unique_ptr<TVelDocument> doc)
        : Doc(std::move(doc))
    {
        Window.resize(600, 450);
        View = new TVelView(*Doc, &Window);
        View->resize(600, 450);
        Show();
    }
    void Show()
    {
        // Painting is forced here and the waiting events are then handled, so a caller that times
        // this includes the paint and not just the request for it.
        Window.show();
        Window.repaint();
        QApplication::processEvents();
    }
};

// The process id in the names keeps two runs at the same time apart. Base is declared first
// because the other paths are built from it.
struct TFiles {
    std::string Base = "/tmp/bench_view." + std::to_string(getpid());
    std::string Large = Base + ".vel", Small = Base + ".10k.vel", Huge = Base + ".1m.vel";
    TFiles()
    {
        WriteFile(Large, NoteCount, 1000);
        WriteFile(Small, SmallCount, 1000);
        WriteFile(Huge, HugeCount, 4);
    }
    ~TFiles()
    {
        for (const std::string& p : { Large, Small, Huge })
            unlink(p.c_str());
    }
};

// Events are handled after each step, so work the view has queued is counted and the two changes
// cannot merge into one update. Deleting the index that AddNote returned restores the note count
// for the next repeat.
void AddRemove(TShownView& shown)
{
    const int at = shown.Doc->AddNote(std::make_unique<TVelNote>("m", "text"));
    QApplication::processEvents();
    shown.Doc->DeleteNote(at);
    QApplication::processEvents();
}

void OpenRow(const TFiles& files)
{
    // Both results live outside the timed functions, so that the last function given to Pairs can
    // destroy them apart from the work being compared.
    std::unique_ptr<TVelDocument> held;
    std::unique_ptr<TShownView> shown;
    RowIf(
        "open to first painted note / document open",
        [&] {
            return Pairs(
                5,
                [&] {
                    // This side opens the document as well, so a ratio of 1.5 means that the view
                    // and its first paint add half the time of the open.
                    shown = std::make_unique<TShownView>(DocumentOf(files.Large, NoteCount));
                    if (shown->View->CurrentIndex() != 0)
                        std::abort();
                },
                [&] { held = DocumentOf(files.Large, NoteCount); }, TGoal::AtMost,
                [&] {
                    shown.reset();
                    held.reset();
                });
        },
        1.5, TGoal::AtMost);
}

void UpdateRows(const TFiles& files)
{
    // Tested before the views are made, because opening a million notes is costly even when the
    // row is not wanted.
    if (!Wanted("one note added and removed"))
        return;
    TShownView huge(DocumentOf(files.Huge, HugeCount));
    TShownView small(DocumentOf(files.Small, SmallCount));
    // Each side repeats the add and remove 20 times, so a figure is not one timer tick.
    const auto repeat = [](TShownView& shown) {
        return [&shown] {
            for (int i = 0; i < 20; ++i)
                AddRemove(shown);
        };
    };
    const TRatios r = Pairs(9, repeat(huge), repeat(small));
    Row("one note added and removed at 1M notes / at 10k", r, 3.0, TGoal::AtMost);
    // CaseSeconds covers 20 repeats: 0.06 s would be 3 ms for one add and remove.
    const double ms = r.CaseSeconds / 20 * 1e3;
    Row("one note added and removed at 1M notes, ms", { ms, ms, ms }, 5.0, TGoal::AtMost,
        "the median of the case above, per add and remove");
}

void FillRow(const TFiles& files)
{
    if (!Wanted("fill"))
        return;
    TShownView large(DocumentOf(files.Large, NoteCount));
    TShownView small(DocumentOf(files.Small, SmallCount));
    // Returns a function that holds only a reference, so both views must outlive the Pairs call.
    const auto fill = [](TShownView& shown) {
        return [&shown] {
            shown.View->FillTitleList();
            shown.Window.repaint();
            QApplication::processEvents();
        };
    };
    Row("fill the title list at 100k / at 10k", Pairs(9, fill(large), fill(small)), 10.0,
        TGoal::AtMost, "linear in the notes gives 10");
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which chooses its platform when constructed. The 0 keeps a
    // value that the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // QApplication removes the arguments it knows from argv, so the filter is the first one it
    // left.
    if (argc > 1)
        RowFilter() = argv[1];
    const TFiles files;
    OpenRow(files);
    UpdateRows(files);
    FillRow(files);
    return 0;
}
