/*
 * Keeps one QPrinter for all jobs, so what the dialogs choose stays in force for the next print.
 * Print() leads a job from the optional Print dialog through a progress window to the printout,
 * sent either to a PDF file or to a printer. The outcome is left in Result and SaveError, from
 * which ReportError builds its message.
 */
#include "shell/printing/KPrinter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>

#include "frontend/InstalledDesktop.h"
#include "platform/CodePage.h"
#include "platform/TKDesktop.h"
#include "printing/TPrintout.h"
#include "settings/Messages.h"
#include "shell/dialogs/DialogKit.h"
#include "shell/printing/KPrintDialog.h"
#include "shell/printing/TKPrinterAbortDlg.h"

// Suggests a PDF beside the notes file, or in the home directory when there is none. Only the last
// extension is dropped: notes "/data/work.x" and title "plan.v2.txt" give "/data/plan.v2.pdf".
// Whether that file already exists is not checked.
QString DefaultPdfPath(const QString& notesPath, const QString& title)
{
    const QString dir = notesPath.isEmpty() ? QDir::homePath() : QFileInfo(notesPath).path();
    QString name = QFileInfo(title).completeBaseName();
    // An empty title gets here, and so does one like ".txt", which has nothing before its only
    // dot.
    if (name.isEmpty())
        name = QStringLiteral("Vel");
    return QDir(dir).filePath(name + QStringLiteral(".pdf"));
}

KPrinter::KPrinter(TPrinterConfig& config)
    : Config(config)
    , Device(QPrinter::HighResolution)
    , StartDefault(QPrinterInfo::defaultPrinterName())
{
    // An empty name means that the system reports no default printer.
    if (StartDefault.isEmpty())
        SetUpPdfPrinter(Device, QString());
    else
        Device.setPrinterName(StartDefault);
    // All pages, collated copies.
    Device.setPrintRange(QPrinter::AllPages);
    Device.setCollateCopies(true);
}

KPrinter::~KPrinter() = default;

bool KPrinter::ExecPrintDialog(QWidget* parent)
{
    // The dialog works on Device and Config by reference, so a printer picked there is the one
    // Print() uses next. Setup is wrapped in a lambda because it needs this object.
    KPrintDialog dialog(
        parent, Device, Config, [this](QWidget* owner) { Setup(owner); }, PageSetup);
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<TKPrinterAbortDlg> KPrinter::CreateAbortWindow(QWidget* parent, TPrintout& printout)
{
    // Reads the printer's name from Device now, so call this after the Print dialog, which may
    // change the printer.
    const TPrinterName name = DescribePrinter(Device);
    return std::make_unique<TKPrinterAbortDlg>(
        parent, ToQt(printout.GetTitle()), name.Device, name.Port);
}

bool KPrinter::Print(QWidget* parent, TPrintout& printout, bool prompt)
{
    // Cleared before the prompt, so that cancelling the dialog does not leave the previous job's
    // outcome behind. That case returns false without a message.
    Result = {};
    if (prompt && !ExecPrintDialog(parent))
        return false;
    std::unique_ptr<TKPrinterAbortDlg> progress = CreateAbortWindow(parent, printout);
    progress->show();
    // Socket notifiers (automation) wait until the job ends: nothing may change the document
    // while its pages are laid out.
    constexpr auto events = QEventLoop::ExcludeSocketNotifiers;
    // Lets the progress window paint before the page layout occupies the thread.
    QCoreApplication::processEvents(events);
    // Called for each page. The number is set before events run so that it gets painted, and the
    // abort flag is read after them so that a click made meanwhile counts. Returning false stops
    // the job.
    const auto beforePage = [&](int page) {
        progress->SetPageNumber(page);
        QCoreApplication::processEvents(events);
        return !progress->UserAborted();
    };
    // Only the PDF branch fills this in. Left uncleared, an old file error would be added to the
    // message of a later failure on a printer.
    SaveError = {};
    if (Device.outputFormat() == QPrinter::PdfFormat)
        Result = PrintPrintoutToFile(printout, Device,
            QFile::encodeName(Device.outputFileName()).toStdString(), SaveError, beforePage);
    else
        Result = PrintPrintout(printout, Device, beforePage);
    // Hidden before any error message appears, so the two do not show together.
    progress->hide();
    if (Result.Status == TPrintJobResult::TStatus::Printed)
        return true;
    ReportError(printout);
    return false;
}

void KPrinter::ReportError(const TPrintout& printout) const
{
    const char* reason = nullptr;
    switch (Result.Status) {
    case TPrintJobResult::TStatus::Cancelled:
        reason = "Printing canceled";
        break;
    case TPrintJobResult::TStatus::CannotOpen:
        reason = "Error encountered during print";
        break;
    default:
        // No pages: the printout has said why ("Print area too small").
        return;
    }
    // For a title of Notes and a cancelled job this gives "'Notes' not printed. Printing
    // canceled." The title is Windows-1252, so the joined text is converted to UTF-8 before it is
    // shown.
    const std::string text = "'" + printout.GetTitle() + "' not printed. " + reason + ".";
    Desktop().MessageBox(SaveErrorText(TUtf8Text { Cp1252ToUtf8(text) }, SaveError), "Print Error",
        MB_OK | MB_ICONSTOP);
}

// QPrintDialog writes accepted choices straight into Device, so its result is not needed. No print
// job starts here.
void KPrinter::Setup(QWidget* parent)
{
    QPrintDialog dialog(&Device, parent);
    dialog.setWindowTitle(QObject::tr("Print Setup"));
    // Only the printer and its properties are chosen here; the print range is the Print dialog's.
    dialog.setOptions({});
    // Both lookups may give null, depending on how the dialog is built; the button then keeps its
    // own text.
    if (auto* box = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QObject::tr("OK"));
    (void)dialog.exec();
}
