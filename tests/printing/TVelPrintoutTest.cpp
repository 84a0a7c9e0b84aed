#include "printing/TVelPrintout.h"

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"
#include "tests/printing/FakeDevice.h"

namespace {

class TFixedClock : public TKBorderClock {
public:
    std::string ShortDate() override { return "1/2/2027"; }
    std::string Time() override { return "3:04 PM"; }
};

// A page 8 by 10 inches at 600 dpi with 1-inch margins: the text area is 600..4200 by
// 600..5400. Title lines are 50 high, text lines 40, border lines 50; characters are 10 wide.
struct PrintoutTest : testing::Test {
    PrintoutTest()
    {
        Config.TitleFont = std::make_unique<KFont>("Title", 120, fsBold);
        Config.TextFont = std::make_unique<KFont>("Text", 96, 0);
        Config.BorderFont = std::make_unique<KFont>("Border", 120, 0);
        Config.Header = "";
        Config.Footer = "";
    }

    void Add(std::string title, std::string text)
    {
        (void)Doc.AddNote(std::make_unique<TVelNote>(std::move(title), std::move(text)));
    }

    std::unique_ptr<TVelPrintout> Make(int currentNote = -1)
    {
        auto printout = std::make_unique<TVelPrintout>(
            "Recipes", &Doc, Desktop, Config, [currentNote] { return currentNote; });
        printout->SetClock(Clock);
        printout->SetPrintParams(&Dc, { Dc.Width, Dc.Height });
        return printout;
    }

    // Prints every page; the lines drawn on each.
    std::vector<std::vector<TFakeDevice::TText>> PrintAll(TVelPrintout& printout)
    {
        std::vector<std::vector<TFakeDevice::TText>> pages;
        printout.BeginPrinting();
        for (int page = 1; printout.HasPage(page) && page < 1000; ++page) {
            Dc.Lines.clear();
            printout.PrintPage(page, {}, 0);
            pages.push_back(Dc.Lines);
        }
        printout.EndPrinting();
        return pages;
    }

    TKScriptedDesktop Desktop; // the printout's
    TKScriptedDesktop Installed; // made last, so the process-wide one
    TFixedClock Clock;
    TPrinterConfig Config;
    TVelDocument Doc;
    TFakeDevice Dc;
};

TEST_F(PrintoutTest, ColumnsFromPageMarginsAndGutter)
{
    // clang-format off
    const struct { int Width, Columns; int32_t Gutter; std::vector<std::pair<int, int>> Lefts; } cases[] = {
        { 4800, 1, 720, { { 600, 4200 } } },
        { 4800, 2, 720, { { 600, 2250 }, { 2550, 4200 } } },
        { 5100, 3, 360, { { 600, 1800 }, { 1950, 3150 }, { 3300, 4500 } } },
        { 4800, 0, 720, { { 600, 4200 } } },                  // stored 0 columns: one
        { 4800, -3, 720, { { 600, 4200 } } },
        { 14400, 9, 360, { { 600, 2675 } } },                 // more than 6: six (first shown)
    };
    // clang-format on
    for (const auto& c : cases) {
        Dc.Width = c.Width;
        Config.Columns = c.Columns;
        Config.Gutter = c.Gutter;
        const auto printout = Make();
        ASSERT_TRUE(printout->IsLayoutValid()) << c.Columns;
        const auto& rects = printout->GetColumnRects();
        EXPECT_EQ(rects.size(), size_t(std::clamp(c.Columns, 1, 6))) << c.Columns;
        for (size_t i = 0; i < c.Lefts.size(); ++i) {
            EXPECT_EQ(rects[i].Left, c.Lefts[i].first) << c.Columns << " " << i;
            EXPECT_EQ(rects[i].Right, c.Lefts[i].second) << c.Columns << " " << i;
            EXPECT_EQ(rects[i].Top, 600);
            EXPECT_EQ(rects[i].Bottom, 5400);
        }
    }
    EXPECT_TRUE(Desktop.Messages.empty());
}

TEST_F(PrintoutTest, StoredValuesOutsideTheDialogRangesAreBroughtIntoThem)
{
    Config.Margins = { -1440, 0, 100000, 1440 };
    Config.TabSize = 0;
    Config.Gutter = -5;
    Config.Columns = 2;
    const auto printout = Make();
    ASSERT_TRUE(printout->IsLayoutValid());
    EXPECT_EQ(printout->GetMargins(), (TRect { 150, 150, 2400, 600 }));
    EXPECT_EQ(printout->GetTabSize(), 150);
    EXPECT_EQ(printout->GetColumnRects()[1].Left, 150 + 1050 + 150);
    // A device too coarse for one unit of tab still gets a tab stop.
    TFakeDevice coarse(8, 10, 1);
    auto tiny = std::make_unique<TVelPrintout>("x", &Doc, Desktop, Config);
    tiny->SetPrintParams(&coarse, { 8, 10 });
    EXPECT_TRUE(tiny->IsLayoutValid());
    EXPECT_EQ(tiny->GetTabSize(), 1);
}

TEST_F(PrintoutTest, PrintAreaTooSmallIsReportedOncePerPrintout)
{
    Dc.Width = 5100; // letter paper
    Dc.Height = 6600;
    Config.Columns = 6;
    Config.Gutter = 5760;
    Add("a", "b");
    const auto printout = Make();
    printout->SetPrintParams(&Dc, { Dc.Width, Dc.Height }); // the preview sets up every page
    EXPECT_FALSE(printout->IsLayoutValid());
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Print area too small\nTry reducing the margins or number of columns");
    EXPECT_EQ(Desktop.Messages[0].Flags & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(Desktop.Beeps, std::vector<int> { MB_ICONEXCLAMATION });
    EXPECT_TRUE(Installed.Messages.empty());
    EXPECT_TRUE(Installed.Beeps.empty());
    printout->BeginPrinting();
    EXPECT_FALSE(printout->HasPage(1));
    printout->PrintPage(1, {}, 0);
    EXPECT_TRUE(Dc.Texts.empty());
    // Too little height fails as well; a new printout reports again.
    Config.Columns = 1;
    Dc.Height = 1200 + 599;
    Make();
    EXPECT_EQ(Desktop.Messages.size(), 2u);
}

TEST_F(PrintoutTest, NotesFlowWithTheirSpacesExceptAtTheColumnTop)
{
    Add("", "same");
    Add("", "same");
    Add("First", "one\r\ntwo");
    Add("Last", "");
    const auto pages = PrintAll(*Make());
    ASSERT_EQ(pages.size(), 1u);
    // clang-format off
    const std::vector<TFakeDevice::TText> expected = {
        { 600, 600, "same", "Text" },            // an empty title at the column top: no spaces
        { 600, 640 + 150 + 75, "same", "Text" }, // elsewhere it keeps both
        { 600, 905 + 150, "First", "Title" },
        { 600, 1105 + 75, "one", "Text" },       // 50 title + 75 after
        { 600, 1220, "two", "Text" },
        { 600, 1260 + 150, "Last", "Title" },
    };
    // clang-format on
    EXPECT_EQ(pages[0], expected);
    // The page is laid out under the printout's own wait cursor.
    EXPECT_EQ(Desktop.MaxWaitDepth, 1);
    EXPECT_EQ(Desktop.WaitDepth, 0);
    EXPECT_EQ(Installed.MaxWaitDepth, 0);
}

TEST_F(PrintoutTest, ATitleEndingAtTheColumnBottomContinuesWithTextAtTheNextTop)
{
    Config.Columns = 2;
    Config.Gutter = 720;
    // Ten text lines: the second title line spans 1275..1325, the column bottom.
    Dc.Height = 1925;
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "line\r\n";
    Add("A", ten);
    Add("B", "text of B");
    const auto pages = PrintAll(*Make());
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 13u);
    EXPECT_EQ(pages[0][11], (TFakeDevice::TText { 600, 1275, "B", "Title" }));
    EXPECT_EQ(pages[0][12], (TFakeDevice::TText { 2550, 600, "text of B", "Text" }));

    // Two units less and the second title no longer fits: it starts the next column.
    Dc.Height = 1923;
    const auto moved = PrintAll(*Make());
    ASSERT_EQ(moved[0].size(), 13u);
    EXPECT_EQ(moved[0][11], (TFakeDevice::TText { 2550, 600, "B", "Title" }));
    EXPECT_EQ(moved[0][12], (TFakeDevice::TText { 2550, 725, "text of B", "Text" }));
}

TEST_F(PrintoutTest, TitlesOnlyFollowEachOtherAndSkipEmptyTitles)
{
    for (int i = 0; i < 10; ++i)
        Add("Title " + std::string(1, char('a' + i)), "text");
    Add("", "no title");
    Config.PrintTitlesOnly = 1;
    const auto pages = PrintAll(*Make());
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pages[0][i].Y, 600 + 50 * i);
}

TEST_F(PrintoutTest, CurrentNotePrintsThatNoteFromItsTitle)
{
    Add("a", "text a");
    Add("b", "text b");
    Add("c", "text c");
    Config.PrintCurrentNote = 1;
    auto printout = Make(1);
    auto pages = PrintAll(*printout);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0],
        (std::vector<TFakeDevice::TText> {
            { 600, 600, "b", "Title" }, { 600, 725, "text b", "Text" } }));
    EXPECT_FALSE(printout->HasPage(2));
    // No note current: all notes.
    EXPECT_EQ(PrintAll(*Make(-1))[0].size(), 6u);
}

TEST_F(PrintoutTest, PagesAreFoundInOrderAndDrawnAgainAlike)
{
    for (int i = 0; i < 40; ++i)
        Add("Note " + std::to_string(100 + i), std::string(2000, 'x'));
    auto printout = Make();
    printout->BeginPrinting();
    EXPECT_TRUE(printout->HasPage(1));
    EXPECT_FALSE(printout->HasPage(2));
    EXPECT_FALSE(printout->HasPage(0));
    printout->PrintPage(3, {}, 0); // not laid out yet: nothing
    EXPECT_TRUE(Dc.Lines.empty());
    std::vector<std::vector<TFakeDevice::TText>> first;
    int page = 1;
    for (; printout->HasPage(page); ++page) {
        EXPECT_FALSE(printout->HasPage(page + 2));
        Dc.Lines.clear();
        printout->PrintPage(page, {}, 0);
        first.push_back(Dc.Lines);
    }
    EXPECT_EQ(printout->GetPagesLaidOut(), page - 1);
    EXPECT_EQ(printout->PageStart(page)->State, TVelPrintout::psDone);
    EXPECT_GT(page, 5);
    // Drawing page 3 again costs one page's measurements and gives the same lines.
    Dc.Lines.clear();
    Dc.Measurements = 0;
    printout->PrintPage(3, {}, 0);
    EXPECT_EQ(Dc.Lines, first[2]);
    EXPECT_LE(Dc.Measurements, 3 * int(Dc.Lines.size()) + 4);
    for (int n = 2; n < page; ++n)
        EXPECT_GE(printout->PageStart(n)->Note, printout->PageStart(n - 1)->Note);
}

TEST_F(PrintoutTest, EachSetUpMeasuresTheFontsTheSettingsHoldThen)
{
    Add("a", "b");
    auto printout = Make();
    // A font button replaces the settings' font while the preview keeps its printout.
    Config.TitleFont = std::make_unique<KFont>("Other", 240, 0);
    printout->SetPrintParams(&Dc, { Dc.Width, Dc.Height });
    EXPECT_EQ(printout->GetTitleStyle()->LineHeight, 100);
    printout->BeginPrinting();
    printout->PrintPage(1, {}, 0);
    ASSERT_FALSE(Dc.Lines.empty());
    EXPECT_EQ(Dc.Lines[0].Face, "Other");
}

TEST_F(PrintoutTest, FontsTallerThanTheColumnStillEndTheLayout)
{
    Config.TitleFont = std::make_unique<KFont>("Huge", 1440 * 5, 0); // 3000 units a line
    Config.TextFont = std::make_unique<KFont>("Huge", 1440 * 5, 0);
    Dc.Height = 600 * 3; // a 1-inch column of 600 units
    for (int i = 0; i < 3; ++i)
        Add("t" + std::to_string(i), "a b");
    EXPECT_EQ(PrintAll(*Make()).size(), 6u); // a title, then its text, a page each
    Config.PrintTitlesOnly = 1;
    EXPECT_EQ(PrintAll(*Make()).size(), 3u);
}

TEST_F(PrintoutTest, HeaderAndFooterAtTheirPositions)
{
    Config.Header = "&lLeft &p&c&f&rRight";
    Config.Footer = "&c&p";
    Add("a", "b");
    Add("c", "d");
    auto printout = Make();
    printout->BeginPrinting();
    printout->PrintPage(1, {}, 0);
    // Border lines are 50 high with 75 after and before: header top 600 - 50 - 75.
    const std::vector<TFakeDevice::TText> borders(Dc.Texts.begin(), Dc.Texts.begin() + 4);
    EXPECT_EQ(borders,
        (std::vector<TFakeDevice::TText> {
            { 600, 475, "Left 1", "Border" },
            { (4800 - 70) / 2, 475, "Recipes", "Border" },
            { 4200 - 50, 475, "Right", "Border" },
            { (4800 - 10) / 2, 6000 - 600 + 75, "1", "Border" },
        }));
    EXPECT_TRUE(Dc.Transparent);
    EXPECT_EQ(Dc.Clip, (TRect { 0, 0, 4800, 6000 }));
    EXPECT_EQ(Dc.Mode, MM_TEXT);
    // A centre part wider than the page starts left of it.
    Config.Header = "&c" + std::string(500, 'w');
    auto wide = Make();
    Dc.Texts.clear();
    wide->BeginPrinting();
    wide->PrintPage(1, {}, 0);
    EXPECT_EQ(Dc.Texts[0].X, (4800 - 5000) / 2);
}

} // namespace

// The printout prints the notes as they were when it was made: the document may change or go
// while a preview is open or a job runs (ASan reports any read of a freed document).
TEST_F(PrintoutTest, PrintsItsOwnCopyOfTheNotes)
{
    auto doc = std::make_unique<TVelDocument>();
    doc->AddNote(std::make_unique<TVelNote>("Shopping", "milk"));
    doc->AddNote(std::make_unique<TVelNote>("Tasks", "call"));
    auto printout
        = std::make_unique<TVelPrintout>("t", doc.get(), Desktop, Config, [] { return 1; });
    printout->SetClock(Clock);
    doc->DeleteNote(0);
    doc->RenameNote(0, "Renamed");
    doc.reset();
    Config.PrintCurrentNote = 1;
    printout->SetPrintParams(&Dc, { Dc.Width, Dc.Height });
    ASSERT_TRUE(printout->IsLayoutValid());
    std::string printed;
    for (const auto& page : PrintAll(*printout))
        for (const auto& line : page)
            printed += line.Text + "|";
    EXPECT_EQ(printed.find("Shopping"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Tasks"), std::string::npos) << printed;
    EXPECT_NE(printed.find("call"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Renamed"), std::string::npos) << printed;
}
