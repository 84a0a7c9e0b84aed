/*
 * Drives a preview window as a user would, by commands and keys, and checks which pages it shows,
 * how they are sized and which commands are enabled. The fixture supplies a PDF printer, a parent
 * window and a document of generated notes, from which a printout is built for the window. Pages
 * become known one at a time as they are drawn, so the tests draw the window before they ask
 * whether a next page exists. Changes to the printer or the settings are made before the preview
 * is opened.
 */
#include "shell/printing/PreviewWindow.h"

#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "printing/TVelPrintout.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "shell/printing/PrintJob.h"
#include "shell/printing/TPreviewPage.h"
#include "tests/shell/printing/PdfFiles.h"
#include "tests/shell/printing/PrintingHarness.h"

namespace {

// A base class is constructed before the members of the fixture, so the application exists by the
// time the QWidget member is built.
struct TWithApplication {
    TWithApplication() { EnsureApplication(); }
};

struct PreviewWindowTest : testing::Test, TWithApplication {
    PreviewWindowTest()
    {
        SetUpPdfPrinter(Printer, QString::fromStdString(Scratch.Path("unused.pdf")), 300);
        Main.resize(900, 700);
        Main.show();
    }

    // Appends to the fixture's document, so a second call in one test would add to the notes of
    // the first.
    std::unique_ptr<PreviewWindow> Open(int notes, int words)
    {
        FillNotes(Doc, notes, words);
        auto preview = std::make_unique<PreviewWindow>(
            &Main, Printer, std::make_unique<TVelPrintout>("Print Preview", &Doc, Desk, Config));
        preview->show();
        return preview;
    }
    // Draws what is shown, as the screen would, then asks the tool bar.
    static bool Enabled(PreviewWindow& preview, int id)
    {
        (void)preview.grab();
        return preview.IsEnabled(id);
    }

    // Declared first, so XDG_CONFIG_HOME points to the empty directory before the other members
    // are built, and the directory is removed after they are gone.
    TScratchDirectory Scratch;
    TKScriptedDesktop Desk;
    TPrinterConfig Config;
    TVelDocument Doc;
    QPrinter Printer;
    QWidget Main;
};

TEST_F(PreviewWindowTest, OnePagePrintoutShowsABlankSecondPage)
{
    auto preview = Open(2, 5);
    EXPECT_EQ(preview->PageText(), "Page 1");
    EXPECT_FALSE(Enabled(*preview, PreviewWindow::CmPreviousPage));
    EXPECT_FALSE(Enabled(*preview, PreviewWindow::CmNextPage));
    ASSERT_TRUE(preview->Command(PreviewWindow::CmTwoPages));
    ASSERT_NE(preview->Page2(), nullptr);
    // Page number 0 marks the second sheet as blank, and the page text goes on naming page 1
    // alone.
    EXPECT_EQ(preview->Page2()->PageNumber(), 0);
    EXPECT_EQ(preview->PageText(), "Page 1");
    // QRect::right() is left + width - 1, so the pages stand edge to edge: a page at 5 that is 100
    // wide has right 104, and the next starts at 105.
    EXPECT_EQ(preview->Page2()->geometry().left(), preview->Page1()->geometry().right() + 1);
    EXPECT_FALSE(Enabled(*preview, PreviewWindow::CmNextPage));
}

TEST_F(PreviewWindowTest, PagesAreFoundOneAtATimeAndTwoPagesEndOnTheLast)
{
    auto preview = Open(30, 120);
    // Nothing beyond page 1 is known before it is drawn.
    EXPECT_EQ(preview->MaxPage(), 1);
    // Enabled draws the current page, which settles whether another follows, so the loop stops on
    // the true last page. A refused command ends the test instead of looping on.
    while (Enabled(*preview, PreviewWindow::CmNextPage))
        ASSERT_TRUE(preview->Command(PreviewWindow::CmNextPage));
    const int last = preview->MaxPage();
    // With fewer than three pages, last - 2 below would not be a page.
    ASSERT_GE(last, 3);
    EXPECT_EQ(preview->FromPage(), last);
    EXPECT_EQ(preview->PageText(), QString("Page %1").arg(last));

    ASSERT_TRUE(preview->Command(PreviewWindow::CmTwoPages));
    // Two pages opened on the last page step back by one: of 5 pages it shows 4 and 5, and
    // Previous then moves a single page, to 3 and 4.
    EXPECT_EQ(preview->PageText(), QString("Pages %1 - %2").arg(last - 1).arg(last));
    EXPECT_EQ(preview->Page1()->PageNumber(), last - 1);
    EXPECT_EQ(preview->Page2()->PageNumber(), last);

    ASSERT_TRUE(preview->Command(PreviewWindow::CmPreviousPage));
    EXPECT_EQ(preview->PageText(), QString("Pages %1 - %2").arg(last - 2).arg(last - 1));

    // Page width drops the second page and scrolls one wide page.
    ASSERT_TRUE(preview->Command(PreviewWindow::CmPageWidth));
    EXPECT_EQ(preview->Page2(), nullptr);
    EXPECT_EQ(preview->PageText(), QString("Page %1").arg(last - 2));
    EXPECT_FALSE(Enabled(*preview, PreviewWindow::CmTwoPages));
    auto* client = preview->findChild<QScrollArea*>();
    EXPECT_EQ(preview->Page1()->width(), client->viewport()->width() - 10);
    EXPECT_GT(client->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(preview->Command(PreviewWindow::CmWholePage));
    EXPECT_EQ(preview->Page1()->height(), client->viewport()->height() - 10);
    EXPECT_TRUE(Enabled(*preview, PreviewWindow::CmTwoPages));
}

TEST_F(PreviewWindowTest, KeysTurnPagesZoomAndClose)
{
    auto preview = Open(30, 120);
    preview->activateWindow();
    // Without an active window QApplication::focusWidget() is null and the keys would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview.get()));
    auto* client = preview->findChild<QScrollArea*>();
    client->setFocus(); // the scroll area would take PgUp and PgDn for scrolling
    const auto key = [&](Qt::Key k) {
        (void)preview->grab();
        QTest::keyClick(QApplication::focusWidget(), k);
    };
    key(Qt::Key_PageDown);
    EXPECT_EQ(preview->FromPage(), 2);
    key(Qt::Key_End);
    const int last = preview->FromPage();
    EXPECT_GE(last, 3);
    EXPECT_FALSE(Enabled(*preview, PreviewWindow::CmNextPage)) << "End reaches the last page";
    key(Qt::Key_PageUp);
    EXPECT_EQ(preview->FromPage(), last - 1);
    key(Qt::Key_Home);
    EXPECT_EQ(preview->FromPage(), 1);
    key(Qt::Key_Plus);
    EXPECT_TRUE(preview->InPageWidthView());
    key(Qt::Key_Minus);
    EXPECT_FALSE(preview->InPageWidthView());
    key(Qt::Key_Escape);
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(PreviewWindowTest, LandscapePagesKeepTwoPagesDisabled)
{
    Printer.setPageOrientation(QPageLayout::Landscape);
    auto preview = Open(2, 5);
    EXPECT_FALSE(Enabled(*preview, PreviewWindow::CmTwoPages));
    EXPECT_FALSE(preview->Command(PreviewWindow::CmTwoPages));
    EXPECT_EQ(preview->Page2(), nullptr);
}

TEST_F(PreviewWindowTest, MarginsTooWideShowTheMessageOnceAndWhitePages)
{
    // In twips, 1440 to the inch, these are margins of 4 inches: left and right take 8 inches of
    // the sheet's width, leaving almost nothing for six columns.
    Config.Margins = { 5760, 5760, 5760, 5760 };
    Config.Columns = 6;
    auto preview = Open(5, 50);
    EXPECT_FALSE(Enabled(*preview, PreviewWindow::CmNextPage));
    (void)preview->grab();
    // The window has been drawn twice by now, so a message raised on every draw would be counted
    // here.
    ASSERT_EQ(Desk.Messages.size(), 1u);
    EXPECT_EQ(Desk.Messages[0].Text, LoadText(IdsPrintAreaTooSmall));
}

TEST_F(PreviewWindowTest, CloseStopsTheMainWindowRedrawingAndEndsTheRun)
{
    auto preview = Open(3, 20);
    const QImage shot = preview->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("VEL_PREVIEW_SHOT"))
        shot.save(QString::fromLocal8Bit(dir) + "/preview.png");
    ASSERT_TRUE(preview->Command(PreviewWindow::CmClose));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(preview->result(), QDialog::Rejected);
    EXPECT_FALSE(Main.updatesEnabled());
}

} // namespace

namespace {

// The preview draws from its printout's copy: the document may be replaced under it.
TEST_F(PreviewWindowTest, StaysSafeWhenItsDocumentIsGone)
{
    auto doc = std::make_unique<TVelDocument>();
    FillNotes(*doc, 40, 200);
    auto preview = std::make_unique<PreviewWindow>(
        &Main, Printer, std::make_unique<TVelPrintout>("Print Preview", doc.get(), Desk, Config));
    preview->show();
    (void)preview->grab();
    // Page 2 has not been drawn yet, so it is laid out after the document is destroyed.
    doc.reset();
    ASSERT_TRUE(preview->Command(PreviewWindow::CmTwoPages));
    (void)preview->grab();
    EXPECT_TRUE(Enabled(*preview, PreviewWindow::CmNextPage));
    ASSERT_TRUE(preview->Command(PreviewWindow::CmNextPage));
    (void)preview->grab();
    EXPECT_EQ(preview->FromPage(), 2);
}

} // namespace
