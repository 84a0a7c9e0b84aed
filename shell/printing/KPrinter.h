// The application's one printer: the system's default CUPS printer, or a PDF file when the
// system has none, written through the safe save. It runs print jobs (the Print dialog first, then
// every page under the progress dialog, reporting a failed or cancelled job) and the printer's own
// set-up dialog. The application makes it on first use and replaces it when the default printer
// changes.
#pragma once

#include <QPrinter>
#include <QString>
#include <functional>
#include <memory>

#include "shell/printing/PrintJob.h"

class QWidget;
class TKPrinterAbortDlg;
class TPrintout;
class TPrinterConfig;

class KPrinter {
public:
    explicit KPrinter(TPrinterConfig& config);
    virtual ~KPrinter();
    KPrinter(const KPrinter&) = delete;
    KPrinter& operator=(const KPrinter&) = delete;

    QPrinter& Printer() { return Device; }
    // The default printer's name when this object was made; empty when it writes PDF.
    const QString& DefaultAtStart() const { return StartDefault; }
    bool HasError() const { return !Device.isValid(); }

    // True when the job was printed; the Print dialog first when prompt is set.
    bool Print(QWidget* parent, TPrintout& printout, bool prompt);
    // The printer's set-up dialog: the choice of printer, its paper and properties.
    void Setup(QWidget* parent);

    virtual bool ExecPrintDialog(QWidget* parent);
    virtual std::unique_ptr<TKPrinterAbortDlg> CreateAbortWindow(
        QWidget* parent, TPrintout& printout);

    // What the Print dialog's Page Setup button runs.
    std::function<void(QWidget* owner)> PageSetup;
    // How the last job ended.
    const TPrintJobResult& LastResult() const { return Result; }

private:
    void ReportError(const TPrintout& printout) const;

    TPrinterConfig& Config;
    QPrinter Device;
    QString StartDefault;
    TPrintJobResult Result;
    TSaveError SaveError; // why the last PDF file was not written
};

// The PDF file a job writes when no printer was chosen: beside the notes file, else in the home
// directory, named after the document.
QString DefaultPdfPath(const QString& notesPath, const QString& title);
