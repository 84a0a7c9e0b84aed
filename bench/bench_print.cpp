// Printing about 1,000 pages to PDF through the page layout, against QTextDocument::print of the
// same text on the same printer set-up, measured in the same run: 3,000 notes of 1 to 3 KB in
// words and CR LF lines, 600 dpi, the default printing fonts and the locale's paper.
#include <QFont>
#include <QGuiApplication>
#include <QPrinter>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "notes/TVelDocument.h"
#include "platform/CodePage.h"
#include "printing/TVelPrintout.h"
#include "shell/printing/PrintJob.h"

namespace {

using TClock = std::chrono::steady_clock;

struct TFixture {
    TVelDocument Doc;
    TPrinterConfig Config;
    QString PlainText; // the same notes for QTextDocument: title, text, blank line
    QString Pdf = QString::fromStdString("/tmp/bench_print." + std::to_string(getpid()) + ".pdf");
    double Baseline = 0; // seconds per iteration of QTextDocument::print
    int Pages = 0;

    TFixture()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> wordLength(2, 10), letter('a', 'z'), size(1000, 3000);
        std::string plain;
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
            plain += title + "\n" + text + "\n\n";
            (void)Doc.AddNote(std::make_unique<TVelNote>(std::move(title), std::move(text)));
        }
        std::erase(plain, '\r');
        PlainText = QString::fromStdString(Cp1252ToUtf8(plain));
    }
    ~TFixture() { std::remove(Pdf.toLocal8Bit().constData()); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// pdfinfo's count: QTextDocument prints a paginated copy and keeps no page count of its own.
int PdfPages(const QString& path)
{
    const std::string command = "pdfinfo '" + path.toStdString() + "' 2>/dev/null";
    std::string info;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            info.append(buffer, n);
        pclose(p);
    }
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

void BM_QTextDocumentPrint(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        QPrinter printer(QPrinter::HighResolution);
        SetUpPdfPrinter(printer, f.Pdf);
        QTextDocument document;
        document.setDefaultFont(QFont("Times New Roman", 10));
        document.setPlainText(f.PlainText);
        document.print(&printer);
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    f.Baseline = total / double(state.iterations());
    f.Pages = PdfPages(f.Pdf);
    state.counters["pages"] = f.Pages;
    state.counters["pages/s"] = f.Pages / f.Baseline;
}

void BM_VelPrintout(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    int pages = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        QPrinter printer(QPrinter::HighResolution);
        SetUpPdfPrinter(printer, f.Pdf);
        TVelPrintout printout("bench", &f.Doc, f.Config);
        pages = PrintPrintout(printout, printer).Pages;
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    const double perIteration = total / double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["pages/s"] = pages / perIteration;
    if (f.Baseline > 0)
        state.counters["ratio"] = perIteration / f.Baseline;
}

} // namespace

// The baseline runs first; the ratio is the layout's time over its time.
BENCHMARK(BM_QTextDocumentPrint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VelPrintout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
