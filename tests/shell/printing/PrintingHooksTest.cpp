/*
 * Runs the printing hooks through their real dialogs and checks what comes out: the pages of the
 * PDF file, the pages of the preview, the recorded settings and the messages. A script is queued
 * before the call that opens a dialog, because that call returns only when the dialog is closed.
 * Printed pages are read back as text and compared by their first words with the start records of
 * the preview's printout. The fixture replaces the question for a PDF path with a queue of
 * prepared answers.
 */
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "printing/TVelPrintout.h"
#include "resources/CommandIds.h"
#include "shell/base/TShellWiring.h"
#include "shell/base/TStatusGadgets.h"
#include "shell/printing/KPrinter.h"
#include "shell/printing/PreviewWindow.h"
#include "shell/printing/TKPrinterAbortDlg.h"
#include "shell/printing/TPreviewPage.h"
#include "shell/printing/TQtPrintingHooks.h"
#include "shell/view/TVelView.h"
#include "tests/SaveTemps.h"
#include "tests/shell/printing/PdfFiles.h"
#include "tests/shell/printing/PrintingHarness.h"

namespace {

// Swallows the status texts, so the view has gadgets to report to without a status bar.
class TNoGadgets : public TStatusGadgets {
public:
    void SetPositionText(const QString&) override { }
    void SetReadOnlyText(const QString&) override { }
    void SetModifiedText(const QString&) override { }
};

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk, so a comparison shows any change. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first word of a page's text as pdftotext reads it.
std::string FirstWord(const std::string& text)
{
    // Extraction skips leading white space, which the layout mode of pdftotext uses for
    // indentation. A page without words gives an empty string.
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word;
}

// The first word a page of the printout starts with, from its start record.
std::string FirstWord(const TVelDocument& doc, const TVelPrintout::TPage& page)
{
    const TVelNote* note = doc.GetNote(page.Note);
    if (!note)
        return {};
    // The state tells which part of the note the page begins in, and Pos how far into that part. A
    // page that continues a text at the position of "w3-40" gives "w3-40"; a page starting right
    // after a title gives the first word of the text, and a page in one of the remaining states
    // starts with the title.
    switch (page.State) {
    case TVelPrintout::psTitle:
        return FirstWord(note->Title().substr(page.Pos));
    case TVelPrintout::psAfterTitle:
        return FirstWord(note->Text());
    case TVelPrintout::psText:
        return FirstWord(note->Text().substr(page.Pos));
    default:
        return FirstWord(note->Title());
    }
}

// The application comes before any widget of the fixture.
struct TWithApplication {
    TWithApplication() { EnsureApplication(); }
};

struct PrintingHooksTest : testing::Test, TWithApplication {
    PrintingHooksTest()
    {
        Wiring.StatusGadgets = &Gadgets;
        // Header and footer are emptied because their text would otherwise be the first or last on
        // a PDF page, and the first word has to come from a note.
        Config.Header.clear();
        Config.Footer.clear();
        Window.resize(800, 600);
        View = new TVelView(Doc, &Window, &Wiring);
        Window.show();
        // Tests write PDF files of their own, whatever printers the machine has.
        SetUpPdfPrinter(Hooks.Printer().Printer(), QString::fromStdString(Pdf), 300);
        // Stands in for the file question: it records the proposed path, then takes the next
        // prepared answer. An empty answer becomes nullopt, which means cancelled, and once the
        // queue is used up the path is Pdf.
        Hooks.AskPdfPath = [this](QWidget*, const QString& proposed) -> std::optional<QString> {
            Proposed.push_back(proposed.toStdString());
            if (PdfAnswers.empty())
                return QString::fromStdString(Pdf);
            const std::string answer = PdfAnswers.front();
            PdfAnswers.pop_front();
            if (answer.empty())
                return std::nullopt;
            return QString::fromStdString(answer);
        };
    }
    // Deleting the view here, before the members are destroyed, means the document, wiring and
    // gadgets it was given still exist while it goes. Qt takes a deleted child off its parent's
    // list, so Window does not delete it again.
    ~PrintingHooksTest() override { delete View; }

    // Prints through the Print dialog, choosing the range button labelled choice.
    void PrintWith(const QString& choice)
    {
        std::filesystem::remove(Pdf); // no question about replacing the last job's file
        WhenModal([choice](QDialog& d) {
            // The dialog opens on All even when an earlier job in the same test recorded another
            // range.
            EXPECT_TRUE(Button(d, "&All")->isChecked());
            EXPECT_FALSE(Button(d, "S&election")->isEnabled());
            Click(d, choice);
            Click(d, "OK");
        });
        Hooks.Print(Doc, &Window);
    }

    // Opens the preview, steps to its last page drawing each, and collects the first words.
    std::vector<std::string> PreviewFirstWords()
    {
        std::vector<std::string> words;
        // Capturing words by reference works because the script runs while PrintPreview below is
        // still on the stack.
        WhenModal([this, &words](QDialog& d) {
            auto& preview = dynamic_cast<PreviewWindow&>(d);
            auto& printout = dynamic_cast<TVelPrintout&>(preview.GetPrintout());
            QAction* next = nullptr;
            // The tool bar actions carry their command number as data, which finds the Next button
            // without relying on its label or place.
            for (QAction* a : preview.Toolbar()->actions())
                if (a->data().toInt() == PreviewWindow::CmNextPage)
                    next = a;
            for (int page = 1;; ++page) {
                (void)preview.Page1()->grab(); // drawing lays the page out
                EXPECT_EQ(preview.PageText(), QString("Page %1").arg(page));
                // The start record is read after the grab, since it is drawing that lays the page
                // out. Page numbers start at 1.
                words.push_back(FirstWord(Doc, *printout.PageStart(page)));
                // The last page is known once it has been drawn: Next is then disabled and the
                // loop ends.
                if (!preview.IsEnabled(PreviewWindow::CmNextPage))
                    break;
                QTest::mouseClick(preview.Toolbar()->widgetForAction(next), Qt::LeftButton);
            }
            Click(d, "Close");
        });
        Hooks.PrintPreview(Doc, &Window);
        return words;
    }

    std::vector<std::string> PdfFirstWords() const
    {
        std::vector<std::string> words;
        // An unreadable file has a page count of -1, so the loop does not run and the list is
        // empty.
        for (int page = 1; page <= PdfPageCount(Pdf); ++page)
            words.push_back(FirstWord(PdfText(Pdf, page)));
        return words;
    }

    TScratchDirectory Scratch;
    // Initialised from Scratch, as Hooks is from Config further down, so both must stay below the
    // member they use.
    std::string Pdf = Scratch.Path("job.pdf");
    std::deque<std::string> PdfAnswers; // the paths chosen, "" to cancel; then Pdf
    std::vector<std::string> Proposed; // what the path question proposed
    TKScriptedDesktop Desk;
    TNoGadgets Gadgets;
    TShellWiring Wiring;
    TPrinterConfig Config;
    TVelDocument Doc;
    QWidget Window;
    TVelView* View;
    TQtPrintingHooks Hooks { Config };
};

TEST_F(PrintingHooksTest, PrintAndPreviewShowTheSamePages)
{
    FillNotes(Doc, 12, 150);
    Config.Columns = 2;
    PrintWith("&All");
    const std::vector<std::string> printed = PdfFirstWords();
    // Several pages are required first; with a single page the comparison below would say little
    // about where pages break.
    ASSERT_GT(printed.size(), 3u);
    EXPECT_EQ(printed.front(), "Note");
    EXPECT_EQ(PreviewFirstWords(), printed);
    EXPECT_TRUE(Desk.Messages.empty());
}

// Where a header or footer prints the file name, the preview says it reads "Print Preview" there
// and what the printed pages show; without the code it says nothing.
TEST_F(PrintingHooksTest, PreviewSaysHowItShowsTheFileName)
{
    FillNotes(Doc, 2, 5);
    Doc.SetDocPath(Scratch.Path("shopping.vel"));
    // The first header holds the file name code &f, the second does not, so the note is expected
    // for the first one alone.
    for (const char* header : { "&c&f", "&c&d" }) {
        SCOPED_TRACE(header);
        Config.Header = header;
        QString note;
        WhenModal([&note](QDialog& d) {
            note = dynamic_cast<PreviewWindow&>(d).Note();
            Click(d, "Close");
        });
        Hooks.PrintPreview(Doc, &Window);
        EXPECT_EQ(note,
            std::string(header) == "&c&f"
                ? u"Here the file name in headers and footers reads \"Print Preview\"; the printed "
                  "pages show \"shopping.vel\"."_qs
                : QString());
    }
}

TEST_F(PrintingHooksTest, CurrentNoteAndTitlesOnlyReachPrintoutAndPreview)
{
    FillNotes(Doc, 40, 3);
    // Notes count from 0 and their titles are padded with zeros, so sorting by title keeps the
    // order they were added in and index 7 is "Note 0007".
    View->SelectNote(7);
    PrintWith("Current &Note");
    EXPECT_EQ(Config.PrintCurrentNote, 1);
    const std::string one = PdfText(Pdf);
    EXPECT_NE(one.find("Note 0007"), std::string::npos);
    EXPECT_EQ(one.find("Note 0008"), std::string::npos);
    // The preview takes its range from the settings the Print dialog recorded, so it shows the one
    // page of the current note.
    EXPECT_EQ(PreviewFirstWords(), std::vector<std::string> { "Note" });

    PrintWith("&Titles Only");
    EXPECT_EQ(Config.PrintTitlesOnly, 1);
    // Choosing another range must clear the earlier one, or both flags would be set at once.
    EXPECT_EQ(Config.PrintCurrentNote, 0);
    const std::string titles = PdfText(Pdf);
    EXPECT_NE(titles.find("Note 0039"), std::string::npos);
    EXPECT_EQ(titles.find("w1-0"), std::string::npos);

    // A Print dialog left with Cancel records nothing: the preview keeps Titles Only.
    WhenModal([](QDialog& d) {
        Click(d, "&All");
        Click(d, "Cancel");
    });
    // Called directly and not through PrintWith, which would first delete the titles file whose
    // pages are counted below.
    Hooks.Print(Doc, &Window);
    EXPECT_EQ(Config.PrintTitlesOnly, 1);
    const std::vector<std::string> preview = PreviewFirstWords();
    EXPECT_EQ(preview.size(), static_cast<size_t>(PdfPageCount(Pdf)));
}

TEST_F(PrintingHooksTest, PageSetupRunsFromThePrintDialogAndFromTheView)
{
    FillNotes(Doc, 2, 3);
    WhenModal([](QDialog& print) {
        // Queued inside the outer script and before the click, because the click does not return
        // until Page Setup is closed.
        WhenModal([](QDialog& setup) {
            EXPECT_EQ(setup.windowTitle(), "Page Setup");
            Retype(Field(setup, "&Footer:"), "foot &p");
            Click(setup, "OK");
        });
        Click(print, "&Page Setup");
        EXPECT_TRUE(print.isVisible());
        Click(print, "OK");
    });
    Hooks.Print(Doc, &Window);
    EXPECT_EQ(Config.Footer, "foot &p");
    // The footer typed in Page Setup applies to the job started from the same Print dialog, with
    // &p replaced by the page number.
    EXPECT_NE(PdfText(Pdf, 1).find("foot 1"), std::string::npos);

    // Command 553 of the notes view runs what is installed, and is disabled without it.
    int runs = 0;
    Wiring.PageSetup = [&runs](QWidget*) { ++runs; };
    TCommandEnabler ce(CM_OPTPAGESETUP);
    // The result tells whether the view handles the command, and Enabled whether it may run; both
    // are needed here.
    EXPECT_TRUE(View->EnableCommand(ce) && ce.Enabled);
    EXPECT_TRUE(View->ProcessCommand(CM_OPTPAGESETUP));
    EXPECT_EQ(runs, 1);
    Wiring.PageSetup = {};
    TCommandEnabler without(CM_OPTPAGESETUP);
    EXPECT_FALSE(View->EnableCommand(without) && without.Enabled);
}

TEST_F(PrintingHooksTest, CancelInTheProgressDialogStopsTheJob)
{
    FillNotes(Doc, 60, 200);
    Doc.SetTitle("big.vel");
    bool cancelled = false;
    // The loop keeps events flowing between pages: a timer plays the user.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&cancelled] {
        auto* progress = dynamic_cast<TKPrinterAbortDlg*>(QApplication::activeModalWidget());
        // The timer also fires while the Print dialog is the modal window; the cast then gives
        // null and the handler waits for the progress dialog. The flag keeps Cancel from being
        // clicked twice.
        if (!progress || cancelled)
            return;
        EXPECT_EQ(progress->windowTitle(), "Printing");
        if (progress->PageLabel()->text() == "Now printing Page 3"
            && progress->PageLabel()->isVisible()) {
            Click(*progress, "Cancel");
            cancelled = true;
        }
    });
    // An interval of 0 fires on every pass of the event loop, so the label for page 3 is not
    // missed.
    watcher.start(0);
    PrintWith("&All");
    watcher.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Hooks.Printer().LastResult().Status, TPrintJobResult::TStatus::Cancelled);
    // Cancel came while page 3 was announced, so pages 1 and 2 are the ones counted.
    EXPECT_EQ(Hooks.Printer().LastResult().Pages, 2);
    ASSERT_EQ(Desk.Messages.size(), 1u);
    EXPECT_EQ(Desk.Messages[0].Text, "'big.vel' not printed. Printing canceled.");
    EXPECT_EQ(Desk.Messages[0].Caption, "Print Error");
}

// Without a printer: the file is asked for, proposed beside the notes file under the document's
// name; an existing file is replaced only after a Yes, the notes file never; the status bar says
// where the job went.
TEST_F(PrintingHooksTest, PrintToFileAsksWhereAndBeforeReplacing)
{
    FillNotes(Doc, 3, 5);
    const std::string notes = Scratch.Path("fruit.vel");
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the job looks at it.
    std::ofstream(notes) << "notes";
    Doc.SetDocPath(notes);
    // Takes away the output file set by the fixture, so the job has to ask for a path.
    Hooks.Printer().Printer().setOutputFileName(QString());
    const std::string proposed = Scratch.Path("fruit.pdf");
    std::ofstream(proposed) << "older job";
    auto print = [this] {
        WhenModal([](QDialog& d) { Click(d, "OK"); });
        Hooks.Print(Doc, &Window);
    };

    PdfAnswers = { proposed };
    // After No the older file must keep its contents; the same path answered with Yes further down
    // is replaced by a one-page PDF.
    Desk.Answers = { IDNO };
    print();
    ASSERT_EQ(Proposed, std::vector<std::string> { proposed });
    ASSERT_EQ(Desk.Messages.size(), 1u);
    EXPECT_EQ(Desk.Messages[0].Text, proposed + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(Desk.Messages[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(ReadBytes(proposed), "older job");

    PdfAnswers = { proposed };
    Desk.Answers = { IDYES };
    print();
    EXPECT_EQ(PdfPageCount(proposed), 1);
    ASSERT_FALSE(Desk.StatusTexts.empty());
    EXPECT_EQ(Desk.StatusTexts.back(), "Printed to " + proposed);

    Desk.Messages.clear();
    // The notes file gets a plain refusal instead of the question about replacing, and its bytes
    // stay as they were.
    PdfAnswers = { notes };
    print();
    ASSERT_EQ(Desk.Messages.size(), 1u);
    EXPECT_EQ(Desk.Messages[0].Text, "This would replace the notes file itself:\n" + notes);
    EXPECT_EQ(ReadBytes(notes), "notes");

    Desk.Messages.clear();
    PdfAnswers = { "" };
    print();
    EXPECT_TRUE(Desk.Messages.empty());
    // Neither the finished job nor the declined, refused and cancelled ones may leave a temporary
    // file beside the notes.
    EXPECT_EQ(SaveTempsIn(std::filesystem::path(notes).parent_path()), std::vector<std::string> {});
}

} // namespace
