/*
 * Checks printing at the level below the dialogs: the measurements a device takes from a real PDF
 * printer, and whole printouts written to a file and read back with poppler's tools. The expected
 * sizes follow from the resolution of 600 dots per inch set by the fixture. Notes and settings are
 * filled in first, then a printout is built from them and printed, and its result is compared with
 * the file.
 */
#include "shell/printing/QtDevice.h"

#include <QGuiApplication>
#include <QPrinter>

#include <gtest/gtest.h>

#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"
#include "printing/TVelPrintout.h"
#include "shell/printing/PrintJob.h"
#include "tests/shell/printing/PdfFiles.h"

namespace {

// QGuiApplication keeps references to argc and argv for its whole life, so they are globals. They
// stand above App because objects in one source file are initialised in order, and App is built
// before any test starts.
int Argc = 1;
char Name[] = "QtDeviceTest";
char* Argv[] = { Name, nullptr };
QGuiApplication App(Argc, Argv);

struct QtPrintingTest : testing::Test {
    QtPrintingTest() { SetUpPdfPrinter(Printer, QString::fromStdString(Pdf), 600); }

    void Add(const std::string& title, const std::string& text)
    {
        (void)Doc.AddNote(std::make_unique<TVelNote>(title, text));
    }

    TScratchDirectory Scratch;
    std::string Pdf = Scratch.Path("out.pdf");
    TKScriptedDesktop Desktop;
    TPrinterConfig Config;
    TVelDocument Doc;
    QPrinter Printer { QPrinter::HighResolution };
};

TEST_F(QtPrintingTest, MeasuresTheDefaultFontsOnThePrinter)
{
    // The painter opens a document on the printer and stays active for all the measuring; end() at
    // the bottom closes it.
    QPainter painter(&Printer);
    QtDevice dc(painter, Printer);
    EXPECT_EQ(dc.PixelsPerInchX(), 600);
    EXPECT_EQ(dc.PixelsPerInchY(), 600);
    // The whole A4 sheet, 210 by 297 mm, or Letter in a US locale.
    EXPECT_NEAR(dc.HorzRes(), LocalePaperSize().id() == QPageSize::A4 ? 4961 : 5100, 4);
    // Arial 12 points is 100 pixels at 600 dpi; its metric twin has lines a little higher.
    TKParaStyle title("Title", Config.TitleFont.get(), dc, {});
    EXPECT_GE(title.LineHeight, 100);
    EXPECT_LE(title.LineHeight, 125);
    EXPECT_GT(title.CharWidths['W'], title.CharWidths['i']);
    EXPECT_EQ(title.Spacing.Before, 0);
    title.Select(dc);
    const int32_t word = dc.GetTextExtent("Minimum");
    int32_t sum = 0;
    for (char c : std::string("Minimum"))
        sum += title.CharWidths[static_cast<unsigned char>(c)];
    EXPECT_NEAR(word, sum, 4);
    // The tab moves to the stop at 600, since "a" is narrower than that, and "b" is added from
    // there.
    EXPECT_EQ(dc.GetTabbedTextExtent("a\tb", 600), 600 + title.CharWidths['b']);
    painter.end();
}

TEST_F(QtPrintingTest, WritesHeadersFootersAndNotesInOrder)
{
    // &f prints the name given to the printout, so "Vel &f" reads "Vel Recipes" on the page.
    Config.Header = "&lVel &f";
    Config.Footer = "&cPage &p of notes";
    std::string body;
    for (int i = 0; i < 120; ++i)
        body += "Line " + std::to_string(i) + " of a note that is long enough to wrap.\r\n";
    Add("Zebra crossing", body);
    Add("Apple pie", "Flour, butter, apples.");
    Add("Mango", body);
    TVelPrintout printout("Recipes", &Doc, Desktop, Config);
    const TPrintJobResult result = PrintPrintout(printout, Printer);
    ASSERT_EQ(result.Status, TPrintJobResult::TStatus::Printed);
    EXPECT_EQ(result.Pages, printout.GetPagesLaidOut());
    EXPECT_GE(result.Pages, 4);
    EXPECT_EQ(PdfPageCount(Pdf), result.Pages);
    // The job is named after the document, as the print queue lists it.
    const std::string info = RunTool("pdfinfo '" + Pdf + "'");
    const size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    // Skips the 6 characters of "Title:" and the blanks after them. The newline is compared too,
    // so a longer name beginning with "Recipes" fails.
    EXPECT_EQ(info.substr(info.find_first_not_of(' ', title + 6), 8), "Recipes\n") << info;
    for (int page = 1; page <= result.Pages; ++page) {
        const std::string text = PdfText(Pdf, page);
        EXPECT_NE(text.find("Vel Recipes"), std::string::npos) << page;
        EXPECT_NE(text.find("Page " + std::to_string(page) + " of notes"), std::string::npos);
    }
    const std::string all = PdfText(Pdf);
    const size_t apple = all.find("Apple pie");
    const size_t mango = all.find("Mango");
    const size_t zebra = all.find("Zebra crossing");
    ASSERT_NE(zebra, std::string::npos);
    // The notes were added as Zebra, Apple, Mango, and are printed in order of title.
    EXPECT_LT(apple, mango);
    EXPECT_LT(mango, zebra);
    // The last line of a long note shows that its text was carried over page breaks to the end.
    EXPECT_NE(all.find("Line 119 of a note that is long enough to wrap."), std::string::npos);
}

TEST_F(QtPrintingTest, ColumnsAndTitlesOnlyAndATooSmallArea)
{
    for (int i = 0; i < 120; ++i)
        Add("Title " + std::to_string(1000 + i), "text");
    Config.PrintTitlesOnly = 1;
    Config.Columns = 3;
    TVelPrintout printout("t", &Doc, Desktop, Config);
    const TPrintJobResult result = PrintPrintout(printout, Printer);
    EXPECT_EQ(result.Pages, 1); // about 50 titles a column
    const std::string text = PdfText(Pdf);
    EXPECT_NE(text.find("Title 1000"), std::string::npos);
    EXPECT_NE(text.find("Title 1119"), std::string::npos);
    // The search is case-sensitive, so "Title" does not matter and a hit could only come from the
    // body of a note.
    EXPECT_EQ(text.find("text"), std::string::npos);

    Config.Columns = 6;
    // Six columns have five gutters between them; at 4 inches each they need 20 inches, more than
    // the sheet is wide.
    Config.Gutter = 5760;
    TVelPrintout tooSmall("t", &Doc, Desktop, Config);
    QPrinter other(QPrinter::HighResolution);
    SetUpPdfPrinter(other, QString::fromStdString(Scratch.Path("small.pdf")));
    EXPECT_EQ(PrintPrintout(tooSmall, other).Status, TPrintJobResult::TStatus::NoPages);
    // One message in total also shows that the first printout raised none.
    ASSERT_EQ(Desktop.Messages.size(), 1u);
}

} // namespace
