// Running a printout on a QPrinter, as the platform's print loop does: set-up on a painter over
// the printer, every page in order while the printout has one, then the end; and the set-up of a
// printer that writes a PDF file, and printing to such a file safely. The Print command, velctl
// print and the benchmark share it.
#pragma once

#include <QPageSize>
#include <QPrinter>
#include <QString>
#include <functional>

#include "platform/TKSafeSave.h"
#include "printing/TPrintout.h"

// The paper of the user's locale (LC_PAPER): Letter where the locale says so, A4 otherwise.
QPageSize LocalePaperSize();

// PDF output to path at dpi, on the locale's paper with no hardware margins.
void SetUpPdfPrinter(QPrinter& printer, const QString& path, int dpi = 600);

struct TPrintJobResult {
    enum class TStatus { Printed, NoPages, CannotOpen, Cancelled };
    TStatus Status = TStatus::Printed;
    int Pages = 0;
};

// beforePage(n) is asked before page n is drawn; false cancels the job.
TPrintJobResult PrintPrintout(
    TPrintout& printout, QPrinter& printer, const std::function<bool(int page)>& beforePage = {});

// The same onto the PDF file path through the safe save: the printer writes the save's temporary
// file, which replaces path only once every page is written. A file that cannot be made or
// stored gives CannotOpen with error saying why; path is left as it was.
TPrintJobResult PrintPrintoutToFile(TPrintout& printout, QPrinter& printer, const std::string& path,
    TSaveError& error, const std::function<bool(int page)>& beforePage = {});
