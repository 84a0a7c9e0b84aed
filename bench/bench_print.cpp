// Printing about 1,000 pages to PDF through the page layout, against QTextDocument laying out
// and printing the same notes with the same fonts (the printing title, text and border fonts),
// on the same page with the same margins and a header and footer line in the border font, pair
// by pair: 3,000 notes of 1 to 3 KB in words and CR LF lines, 600 dpi, the locale's paper.
#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <unistd.h>

#include "bench/BenchPairs.h"
#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"
#include "platform/CodePage.h"
#include "printing/TVelPrintout.h"
#include "shell/printing/PrintJob.h"

using namespace Bench;

namespace {

constexpr int Dpi = 600;

struct TFixture {
    TVelDocument Doc;
    TPrinterConfig Config;
    std::vector<std::pair<QString, QString>> Notes; // title and text, line breaks as '\n'
    QString Pdf = QString::fromStdString("/tmp/bench_print." + std::to_string(getpid()) + ".pdf");

    TFixture()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> wordLength(2, 10), letter('a', 'z'), size(1000, 3000);
        for (int i = 0; i < 3000; ++i) {
            std::string title = "Note " + std::to_string(i);
            std::string text;
            size_t line = 0;
            for (const int target = size(random); int(text.size()) < target;) {
                for (int n = wordLength(random); n > 0; --n, ++line)
                    text += char(letter(random));
                if (line > 70) {
                    text += "\r\n";
                    line = 0;
                } else {
                    text += ' ';
                    ++line;
                }
            }
            std::string plain = text;
            std::erase(plain, '\r');
            Notes.emplace_back(
                QString::fromStdString(title), QString::fromStdString(Cp1252ToUtf8(plain)));
            (void)Doc.AddNote(std::make_unique<TVelNote>(std::move(title), std::move(text)));
        }
    }
    ~TFixture() { std::remove(Pdf.toLocal8Bit().constData()); }
};

QFont FontOf(const KFont& font)
{
    QFont f(QString::fromStdString(font.FaceName()));
    f.setPointSizeF(font.Height() / 20.0);
    f.setBold(font.Style() & fsBold);
    f.setItalic(font.Style() & fsItalic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int Pixels(int32_t twips)
{
    return static_cast<int>(static_cast<int64_t>(twips) * Dpi / 1440);
}

// The same notes through QTextDocument: a title block and a text block per note, a blank line
// between notes, the body inside the margins less a header and a footer line, each page's
// header (the document's title) and footer (the page number) centred in the border font.
int PrintWithQTextDocument(TFixture& f)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdfPrinter(printer, f.Pdf, Dpi);
    const QFont titleFont = FontOf(*f.Config.TitleFont), textFont = FontOf(*f.Config.TextFont);
    const QFont borderFont = FontOf(*f.Config.BorderFont);
    QPainter painter(&printer);
    const QRect page = printer.pageLayout().paintRectPixels(Dpi);
    const QFontMetrics borderMetrics(borderFont, &printer);
    const int line = borderMetrics.height();
    const QRect body(page.left() + Pixels(f.Config.Margins.Left),
        page.top() + Pixels(f.Config.Margins.Top) + 2 * line,
        page.width() - Pixels(f.Config.Margins.Left) - Pixels(f.Config.Margins.Right),
        page.height() - Pixels(f.Config.Margins.Top) - Pixels(f.Config.Margins.Bottom) - 4 * line);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&printer);
    document.setDocumentMargin(0);
    document.setPageSize(body.size());
    QTextCursor cursor(&document);
    QTextCharFormat title, text;
    title.setFont(titleFont);
    text.setFont(textFont);
    bool first = true;
    for (const auto& [noteTitle, noteText] : f.Notes) {
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), text);
        first = false;
        cursor.insertText(noteTitle, title);
        cursor.insertBlock(QTextBlockFormat(), text);
        cursor.insertText(noteText, text);
        cursor.insertBlock(QTextBlockFormat(), text);
    }
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer.newPage();
        painter.setFont(borderFont);
        painter.drawText(QRect(body.left(), body.top() - 2 * line, body.width(), line),
            Qt::AlignHCenter, QStringLiteral("bench"));
        painter.drawText(QRect(body.left(), body.bottom() + line, body.width(), line),
            Qt::AlignHCenter, QString::number(p + 1));
        painter.save();
        painter.translate(body.left(), body.top() - p * body.height());
        document.drawContents(&painter, QRectF(0, p * body.height(), body.width(), body.height()));
        painter.restore();
    }
    return pages;
}

int PrintWithLayout(TFixture& f)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdfPrinter(printer, f.Pdf, Dpi);
    TKScriptedDesktop silent;
    TVelPrintout printout("bench", &f.Doc, silent, f.Config);
    return PrintPrintout(printout, printer).Pages;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    TFixture f;
    int ours = 0, theirs = 0;
    const TRatios r = Pairs(
        5, [&] { ours = PrintWithLayout(f); }, [&] { theirs = PrintWithQTextDocument(f); });
    char note[96];
    std::snprintf(note, sizeof note, "%d pages against %d", ours, theirs);
    Row("print to PDF / QTextDocument, same fonts and page", r, 0.5, TGoal::AtMost, note);
    return 0;
}
