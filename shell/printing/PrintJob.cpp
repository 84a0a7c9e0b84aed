/*
 * Runs a printout on a QPrinter and reports how the job ended. PrintPrintout opens a painter,
 * gives the printout its device and print area, draws pages while it has more, and closes it again
 * even after a cancel. PrintPrintoutToFile wraps that in a safe save, so the job writes a
 * temporary file that is committed only after a fully printed result.
 */
#include "shell/printing/PrintJob.h"

#include <QFile>
#include <QMarginsF>
#include <QPainter>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include <langinfo.h>
#include <locale.h>

#include "shell/printing/QtDevice.h"

QPageSize LocalePaperSize()
{
    // The empty name takes the locale from the environment. If it cannot be loaded, or its paper
    // is not exactly 216 by 279 mm, the result is A4.
    if (locale_t locale = newlocale(LC_PAPER_MASK, "", locale_t(0))) {
        // glibc hands the paper size in millimetres as a number in the pointer's place.
        const auto height = static_cast<unsigned>(
            reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, locale)));
        const auto width = static_cast<unsigned>(
            reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
        freelocale(locale);
        if (height == 279 && width == 216)
            return QPageSize(QPageSize::Letter);
    }
    return QPageSize(QPageSize::A4);
}

void SetUpPdfPrinter(QPrinter& printer, const QString& path, int dpi)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(dpi);
    printer.setPageSize(LocalePaperSize());
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setFullPage(false);
}

TPrintJobResult PrintPrintout(
    TPrintout& printout, QPrinter& printer, const std::function<bool(int page)>& beforePage)
{
    // The job's name in the print queue (and a PDF's title): the document's.
    if (printer.docName().isEmpty())
        printer.setDocName(QString::fromUtf8(printout.GetTitle()));
    QPainter painter;
    // Fails when the output cannot be opened; the printout has not been touched yet, so it needs
    // no closing calls.
    if (!painter.begin(&printer))
        return { TPrintJobResult::TStatus::CannotOpen, 0 };
    QtDevice dc(painter, printer);
    printout.SetPrintParams(&dc, { dc.HorzRes(), dc.VertRes() });
    int minPage, maxPage, fromPage, toPage;
    printout.GetDialogInfo(minPage, maxPage, fromPage, toPage);
    printout.BeginPrinting();
    printout.BeginDocument(1, INT_MAX, 0);
    TPrintJobResult result;
    for (int page = 1; printout.HasPage(page); ++page) {
        // Asked before newPage, so a cancelled job does not start another sheet.
        if (beforePage && !beforePage(page)) {
            result.Status = TPrintJobResult::TStatus::Cancelled;
            break;
        }
        // Beginning the painter already opened the first sheet; calling this for page 1 would
        // leave a blank one in front.
        if (page > 1)
            printer.newPage();
        printout.PrintPage(page, { 0, 0, dc.HorzRes(), dc.VertRes() }, 0);
        result.Pages = page;
    }
    printout.EndDocument();
    printout.EndPrinting();
    if (result.Pages == 0 && result.Status == TPrintJobResult::TStatus::Printed)
        result.Status = TPrintJobResult::TStatus::NoPages;
    // Comes before painter.end, which would otherwise finish the job normally.
    if (result.Status != TPrintJobResult::TStatus::Printed)
        printer.abort();
    // A failure while closing downgrades only a job that had succeeded; Cancelled and NoPages keep
    // their status.
    if (!painter.end() && result.Status == TPrintJobResult::TStatus::Printed)
        result.Status = TPrintJobResult::TStatus::CannotOpen;
    return result;
}

TPrintJobResult PrintPrintoutToFile(TPrintout& printout, QPrinter& printer, const std::string& path,
    TSaveError& error, const std::function<bool(int page)>& beforePage)
{
    error = {};
    TKSafeSave save(path, {});
    if (!save.Begin()) {
        error = save.Error();
        return { TPrintJobResult::TStatus::CannotOpen, 0 };
    }
    // The PDF writer opens files by name only: it rewrites the temporary file the save made.
    printer.setOutputFileName(QFile::decodeName(save.TempName().c_str()));
    TPrintJobResult result = PrintPrintout(printout, printer, beforePage);
    // Restored whatever the outcome, so the printer does not go on naming the temporary file.
    printer.setOutputFileName(QFile::decodeName(path.c_str()));
    // Without Commit the file at path is not replaced; error stays empty here because the save
    // itself did not fail.
    if (result.Status != TPrintJobResult::TStatus::Printed)
        return result;
    if (!save.Commit()) {
        error = save.Error();
        result.Status = TPrintJobResult::TStatus::CannotOpen;
    }
    return result;
}
