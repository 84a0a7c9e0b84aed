// One big note in the notes view, offscreen. Memory: the growth of the resident set from
// showing the note (the view made, shown and painted over a document already holding it, then
// the event loop run until the editor holds all of it) against the note's size, for notes of
// ordinary lines and of a few very long lines, each measured in a child process of its own. Search:
// Find Next through every match of one note, at four times the size against once, with matches
// equally dense in both.
#include <QApplication>
#include <QTextCursor>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "bench/BenchPairs.h"
#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "resources/CommandIds.h"
#include "search/SearchDialogs.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TVelView.h"

using namespace Bench;

namespace {

constexpr size_t MB = 1024 * 1024;

// Lines of 60 to 80 random letters and spaces, or `longLines` lines sharing the size equally;
// "needle" in one line of 50 (ordinary lines) or every 4 KB (long lines).
std::string NoteText(size_t size, int longLines)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> letter('a', 'z' + 4), length(60, 80), needle(0, 49);
    std::string text;
    text.reserve(size + 100);
    const size_t lineSize = longLines > 0 ? size / static_cast<size_t>(longLines) : 0;
    size_t lineStart = 0;
    while (text.size() < size) {
        if (longLines == 0) {
            const int n = length(random);
            if (needle(random) == 0)
                text += "needle ";
            for (int i = 0; i < n; ++i) {
                const int c = letter(random);
                text += c > 'z' ? ' ' : static_cast<char>(c);
            }
            text += "\r\n";
            continue;
        }
        for (int i = 0; i < 4089; ++i) {
            const int c = letter(random);
            text += c > 'z' ? ' ' : static_cast<char>(c);
        }
        text += " needle";
        if (text.size() - lineStart >= lineSize) {
            text += "\r\n";
            lineStart = text.size();
        }
    }
    return text;
}

size_t ResidentBytes()
{
    malloc_trim(0);
    FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0, resident = 0;
    if (!statm || std::fscanf(statm, "%lu %lu", &pages, &resident) != 2)
        std::abort();
    std::fclose(statm);
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

std::unique_ptr<TVelDocument> DocumentWith(std::string text)
{
    auto doc = std::make_unique<TVelDocument>(&VelTemplate);
    doc->InitDoc();
    doc->AddNote(std::make_unique<TVelNote>("big note", std::move(text)));
    doc->SetDirty(false);
    return doc;
}

// A view over a document in a shown, painted window.
struct TShownView {
    std::unique_ptr<TVelDocument> Doc;
    QWidget Window;
    TVelView* View;
    double Painted = 0; // when the first screen was painted

    // whole: the event loop runs until the editor holds all of the note.
    explicit TShownView(
        std::unique_ptr<TVelDocument> doc, TKSearchForms* forms = nullptr, bool whole = true)
        : Doc(std::move(doc))
    {
        Window.resize(600, 450);
        View = new TVelView(*Doc, &Window);
        if (forms)
            View->SetForms(forms, nullptr);
        View->resize(600, 450);
        Window.show();
        Window.repaint();
        // Before the event loop appends the first slice of a big note.
        Painted = Now();
        QApplication::processEvents();
        if (View->CurrentIndex() != 0)
            std::abort();
        if (whole)
            Complete();
    }
    void Complete()
    {
        while (View->Loading())
            QApplication::processEvents();
    }
};

// The child's part: prints the growth of the resident set from showing the note, in bytes,
// the seconds it took to its first screen painted and to all of it in the editor. With fromEdited,
// the view shows another note first, typed in and committed, and the big note is selected from
// there: the editor's document with undo steps is kept and the big note gets a new one.
int MeasureMemory(size_t size, int longLines, bool fromEdited)
{
    auto doc = DocumentWith(NoteText(size, longLines));
    if (!fromEdited) {
        const size_t before = ResidentBytes();
        const double start = Now();
        TShownView shown(std::move(doc), nullptr, false);
        const double painted = shown.Painted - start;
        shown.Complete();
        const double seconds = Now() - start;
        const size_t after = ResidentBytes();
        std::printf("%zu %.3f %.3f\n", after > before ? after - before : 0, painted, seconds);
        return 0;
    }
    doc->AddNote(std::make_unique<TVelNote>("a", "small"));
    TShownView shown(std::move(doc));
    shown.View->Editor().textCursor().insertText(QStringLiteral("typed "));
    shown.View->CommitNote(false);
    const size_t before = ResidentBytes();
    const double start = Now();
    shown.View->SelectNote(1);
    shown.Window.repaint();
    const double painted = Now() - start;
    QApplication::processEvents();
    shown.Complete();
    const double seconds = Now() - start;
    const size_t after = ResidentBytes();
    if (shown.View->EditorView().size() != shown.Doc->GetNote(1)->Text().size())
        std::abort();
    std::printf("%zu %.3f %.3f\n", after > before ? after - before : 0, painted, seconds);
    return 0;
}

struct TChildFigures {
    size_t Growth = 0; // 0: the child failed
    double Painted = 0, Seconds = 0;
};

// Runs this program as a child measuring one note.
TChildFigures ChildFigures(const char* self, size_t size, int longLines, bool fromEdited)
{
    const std::string command = std::string("'") + self + "' --memory " + std::to_string(size / MB)
        + " " + std::to_string(longLines) + (fromEdited ? " from-edited" : "");
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return {};
    TChildFigures figures;
    if (std::fscanf(child, "%zu %lf %lf", &figures.Growth, &figures.Painted, &figures.Seconds) != 3)
        figures.Growth = 0;
    return pclose(child) == 0 ? figures : TChildFigures {};
}

void MemoryRows(const char* self)
{
    struct TCase {
        size_t Size;
        int LongLines;
        bool FromEdited;
        const char* Kind;
    };
    const char* lines = "lines of 60-80 bytes";
    for (const TCase c : { TCase { 64 * MB, 0, false, lines }, TCase { 256 * MB, 0, false, lines },
             TCase { 64 * MB, 4, false, "4 lines" }, TCase { 256 * MB, 4, false, "4 lines" },
             TCase { 64 * MB, 0, true, "lines, after a note with undo steps," } }) {
        const std::string name = "editor memory, " + std::to_string(c.Size / MB) + " MB note of "
            + c.Kind + " / its size";
        if (!Wanted(name))
            continue;
        const TChildFigures figures = ChildFigures(self, c.Size, c.LongLines, c.FromEdited);
        if (figures.Growth == 0) {
            FailRow(name, "the measuring child failed");
            continue;
        }
        const double ratio = static_cast<double>(figures.Growth) / static_cast<double>(c.Size);
        char note[160];
        std::snprintf(note, sizeof note,
            "resident set grew by %zu MB; first screen painted in %.2f s, all of it in the editor "
            "in %.2f s",
            figures.Growth / MB, figures.Painted, figures.Seconds);
        Row(name, { ratio, ratio, ratio }, 4.0, TGoal::AtMost, note);
    }
}

// The Find form answered at once: "needle", forwards, the current note only.
class TFindForms : public TKSearchForms {
public:
    int RunFindForm(KSearchDialogXfer& x) override
    {
        x.FindData.Selection = "needle";
        x.CaseSensitive = 1;
        x.WholeWordsBox = x.RegexBox = x.BackwardBox = x.AllNotesBox = 0;
        x.ForwardBox = 1;
        return IDOK;
    }
    int RunReplaceForm(KReplaceDialogXfer&) override { return IDCANCEL; }
    std::optional<std::string> InputText(
        std::string_view, std::string_view, std::string_view, int) override
    {
        return std::nullopt;
    }
};

size_t CountOf(std::string_view text, std::string_view word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// Find, then Find Next until the last match: the number of matches found.
size_t FindAll(TShownView& shown, size_t matches)
{
    QTextCursor top = shown.View->Editor().textCursor();
    top.setPosition(0);
    shown.View->Editor().setTextCursor(top);
    if (!shown.View->ProcessCommand(CM_EDITFIND))
        std::abort();
    size_t found = 1;
    for (; found < matches; ++found)
        shown.View->ProcessCommand(CM_EDITFINDNEXT);
    QApplication::processEvents();
    const auto [s, e] = shown.View->Selection();
    const std::string text = shown.View->EditorBytes();
    if (std::string_view(text).substr(0, static_cast<size_t>(s)).find("needle") == std::string::npos
        || CountOf(std::string_view(text).substr(static_cast<size_t>(e)), "needle") != 0)
        std::abort();
    return found;
}

void SearchRow()
{
    const std::string name = "Find Next through one note, 4 MB / 1 MB";
    if (!Wanted(name))
        return;
    TFindForms forms;
    // Edited notes: the editor's text differs from the note's, as while typing.
    const auto shownOf = [&](size_t size) {
        auto shown = std::make_unique<TShownView>(DocumentWith(NoteText(size, 0)), &forms);
        QTextCursor end = shown->View->Editor().textCursor();
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("typed"));
        return shown;
    };
    const auto large = shownOf(4 * MB), small = shownOf(MB);
    const size_t largeMatches = CountOf(large->View->EditorBytes(), "needle");
    const size_t smallMatches = CountOf(small->View->EditorBytes(), "needle");
    const TRatios r = Pairs(
        5, [&] { FindAll(*large, largeMatches); }, [&] { FindAll(*small, smallMatches); });
    char note[96];
    std::snprintf(
        note, sizeof note, "%zu and %zu matches; linear gives 4", largeMatches, smallMatches);
    Row(name, r, 4.8, TGoal::AtMost, note);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "--memory") == 0)
        return MeasureMemory(std::stoul(argv[2]) * MB, std::atoi(argv[3]), argc > 4);
    if (argc > 1)
        RowFilter() = argv[1];
    MemoryRows(argv[0]);
    SearchRow();
    return 0;
}
