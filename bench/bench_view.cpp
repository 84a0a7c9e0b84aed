// The notes view, offscreen. Opening 100,000 notes (about 100 MB) to the first painted note
// against the document's open alone; one note added and removed with the view open at
// 1,000,000 short notes, in milliseconds and against the same at 10,000 notes of the same size;
// filling the title list at 100,000 notes against 10,000; Replace All through the view and its
// editor, as the Replace command runs it: per match in one note (1k against more), and over
// 10,000 and 100,000 notes of about 1 KB against sed over the same texts, both in wall time.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchPairs.h"
#include "bench/RunCommand.h"
#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "resources/CommandIds.h"
#include "search/SearchDialogs.h"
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
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> titleLength(10, 40), lineLength(10, 70);
    TNoteArray notes;
    for (int i = 0; i < count; ++i) {
        std::string text;
        while (text.size() < textSize)
            text += RandomLetters(random, lineLength(random)) + "\r\n";
        notes.Add(std::make_unique<TVelNote>(RandomLetters(random, titleLength(random)), text));
    }
    TVelFile file;
    file.TakeNotesFrom(notes);
    if (file.WriteNative(path).FileCode != frOk)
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

    explicit TShownView(std::unique_ptr<TVelDocument> doc, TKSearchForms* forms = nullptr)
        : Doc(std::move(doc))
    {
        Window.resize(600, 450);
        View = new TVelView(*Doc, &Window);
        if (forms)
            View->SetForms(forms, nullptr);
        View->resize(600, 450);
        Show();
    }
    void Show()
    {
        Window.show();
        Window.repaint();
        QApplication::processEvents();
    }
};

struct TFiles {
    std::string Base = "/tmp/bench_view." + std::to_string(getpid());
    std::string Large = Base + ".vel", Small = Base + ".10k.vel", Huge = Base + ".1m.vel",
                SmallShort = Base + ".10k-short.vel";
    TFiles()
    {
        WriteFile(Large, NoteCount, 1000);
        WriteFile(Small, SmallCount, 1000);
        WriteFile(Huge, HugeCount, 4);
        WriteFile(SmallShort, SmallCount, 4);
    }
    ~TFiles()
    {
        for (const std::string& p : { Large, Small, Huge, SmallShort })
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
    if (!Wanted("one note added and removed"))
        return;
    TShownView huge(DocumentOf(files.Huge, HugeCount));
    TShownView small(DocumentOf(files.SmallShort, SmallCount));
    // Each side repeats the add and remove 20 times, so a figure is not one timer tick.
    const auto repeat = [](TShownView& shown) {
        return [&shown] {
            for (int i = 0; i < 20; ++i)
                AddRemove(shown);
        };
    };
    const TRatios r = Pairs(9, repeat(huge), repeat(small));
    Row("one note added and removed at 1M notes / at 10k", r, 3.0, TGoal::AtMost,
        "notes of a few bytes at both counts");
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
    const auto fill = [](TShownView& shown) {
        return [&shown] {
            shown.View->FillTitleList();
            shown.Window.repaint();
            QApplication::processEvents();
        };
    };
    Row("fill the title list at 100k / at 10k", Pairs(9, fill(large), fill(small)), 12.0,
        TGoal::AtMost, "notes of 1 KB at both counts; linear gives 10 at most");
}

// The Replace form answered at once: every note, no prompt, plain text, Replace All.
class TReplaceForms : public TKSearchForms {
public:
    TReplaceForms(std::string find, std::string replace)
        : Find(std::move(find))
        , Replace(std::move(replace))
    {
    }
    int RunFindForm(KSearchDialogXfer&) override { return IDCANCEL; }
    int RunReplaceForm(KReplaceDialogXfer& x) override
    {
        x.FindData.Selection = Find;
        x.ReplaceData.Selection = Replace;
        x.CaseSensitive = 1;
        x.WholeWordsBox = x.RegexBox = x.PromptBox = x.BackwardBox = 0;
        x.ForwardBox = 1;
        x.AllNotesBox = 1;
        return IDREPLACEALL;
    }
    std::optional<std::string> InputText(
        std::string_view, std::string_view, std::string_view, int) override
    {
        return std::nullopt;
    }
    std::string Find, Replace;
};

size_t CountOf(const std::string& text, std::string_view word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// Replace All of find by replace through the view's Replace command, from the command to the
// repainted window, the current note committed; aborts unless every match was replaced.
double ReplaceAllThroughView(TShownView& shown, const std::string& find, const std::string& replace)
{
    TKScriptedDesktop desktop;
    desktop.Answers.assign(4, IDOK);
    size_t before = 0;
    for (unsigned i = 0; i < shown.Doc->NoteCount(); ++i)
        before += CountOf(shown.Doc->GetNote(static_cast<int>(i))->Text(), find);
    const double seconds = Seconds([&] {
        if (!shown.View->ProcessCommand(CM_EDITREPLACE))
            std::abort();
        shown.View->CommitNote(false);
        shown.Window.repaint();
        QApplication::processEvents();
    });
    size_t left = 0, made = 0;
    for (unsigned i = 0; i < shown.Doc->NoteCount(); ++i) {
        left += CountOf(shown.Doc->GetNote(static_cast<int>(i))->Text(), find);
        made += CountOf(shown.Doc->GetNote(static_cast<int>(i))->Text(), replace);
    }
    if (before == 0 || left != 0 || made < before) {
        std::fprintf(stderr, "Replace All left %zu of %zu matches\n", left, before);
        std::abort();
    }
    return seconds;
}

// One note of `matches` times "ab ", Replace All of "ab" by "xyz" through the view, in seconds.
double ReplaceInOneNote(TReplaceForms& forms, int matches)
{
    std::string text;
    for (int i = 0; i < matches; ++i)
        text += "ab ";
    auto doc = std::make_unique<TVelDocument>(&VelTemplate);
    doc->InitDoc();
    doc->AddNote(std::make_unique<TVelNote>("note", text));
    TShownView shown(std::move(doc), &forms);
    return ReplaceAllThroughView(shown, "ab", "xyz");
}

// Words of three to nine letters, one in twelve of them "milk", in CR LF lines of about 1 KB.
void WriteReplaceFile(const std::string& path, const std::string& texts, int count)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> letter('a', 'z'), length(3, 9), milk(0, 11);
    std::uniform_int_distribution<size_t> titleLength(10, 40);
    TNoteArray notes;
    std::string all;
    for (int i = 0; i < count; ++i) {
        std::string text;
        while (text.size() < 1000) {
            std::string line;
            while (line.size() < 60) {
                if (milk(random) == 0)
                    line += "milk";
                else
                    for (int k = length(random); k > 0; --k)
                        line += static_cast<char>(letter(random));
                line += ' ';
            }
            text += line + "\r\n";
        }
        all += text;
        notes.Add(std::make_unique<TVelNote>(RandomLetters(random, titleLength(random)), text));
    }
    TVelFile file;
    file.TakeNotesFrom(notes);
    if (file.WriteNative(path).FileCode != frOk)
        std::abort();
    FILE* out = std::fopen(texts.c_str(), "wb");
    if (!out || std::fwrite(all.data(), 1, all.size(), out) != all.size() || std::fclose(out) != 0)
        std::abort();
}

// Replace All of "milk" by "bread" over count notes through the view, against sed.
void ReplaceAcrossNotesRow(const TFiles& files, int count, const std::string& label)
{
    const std::string name = "Replace All through the view, " + label + " notes / sed";
    if (!Wanted(name))
        return;
    const std::string path = files.Base + ".replace.vel", texts = files.Base + ".replace.txt",
                      output = files.Base + ".replace.out";
    WriteReplaceFile(path, texts, count);
    TReplaceForms milk("milk", "bread");
    std::unique_ptr<TShownView> shown;
    const auto reopen = [&] {
        shown.reset();
        shown = std::make_unique<TShownView>(DocumentOf(path, count), &milk);
    };
    reopen();
    const TRatios r = Pairs(
        5, [&] { ReplaceAllThroughView(*shown, "milk", "bread"); },
        [&] {
            RunCommand({ "sed", "s/milk/bread/g", texts }, output);
        },
        TGoal::AtMost, reopen);
    shown.reset();
    for (const std::string& p : { path, texts, output })
        unlink(p.c_str());
    Row(name, r, 3.0, TGoal::AtMost, "notes of about 1 KB, a match in one word of 12; wall time");
}

void ReplaceAllRows(const TFiles& files)
{
    if (!Wanted("Replace All"))
        return;
    TReplaceForms forms("ab", "xyz");
    for (const int matches : { 4'000, 8'000 }) {
        const std::string name = "Replace All per match through the view, "
            + std::to_string(matches / 1000) + "k / 1k matches";
        if (!Wanted(name))
            continue;
        std::vector<double> ratios;
        for (int i = 0; i < 5; ++i) {
            const double small = ReplaceInOneNote(forms, 1'000);
            ratios.push_back(ReplaceInOneNote(forms, matches) / (small * matches / 1'000));
        }
        Row(name, Summarise(ratios), 1.5, TGoal::AtMost, "one note; linear gives 1; wall time");
    }
    ReplaceAcrossNotesRow(files, 10'000, "10k");
    ReplaceAcrossNotesRow(files, 100'000, "100k");
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc > 1)
        RowFilter() = argv[1];
    const TFiles files;
    OpenRow(files);
    UpdateRows(files);
    FillRow(files);
    ReplaceAllRows(files);
    return 0;
}
