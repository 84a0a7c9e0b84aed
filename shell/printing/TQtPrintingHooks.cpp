#include "shell/printing/TQtPrintingHooks.h"

#include <QFile>
#include <QFileDialog>
#include <QPrinterInfo>
#include <QWidget>

#include "document/FileSafety.h"
#include "document/TVelDocument.h"
#include "document/TView.h"
#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "printing/PageSetupDialog.h"
#include "printing/TVelPrintout.h"
#include "resources/TextIds.h"
#include "search/TKSearchTarget.h"
#include "settings/Messages.h"
#include "shell/dialogs/DialogKit.h"
#include "shell/dialogs/QtFonts.h"
#include "shell/printing/KPrinter.h"
#include "shell/printing/PreviewWindow.h"
#include "shell/printing/TPageSetupDlg.h"

namespace {

int CurrentNoteOf(const TVelDocument& doc)
{
    for (TView* view : doc.GetViews())
        if (auto* target = dynamic_cast<TKSearchTarget*>(view))
            return target->CurrentNote();
    return -1;
}

// Knows whether its document still exists: a document clears its views' link when it goes.
class TDocumentLink final : public TView {
public:
    explicit TDocumentLink(TVelDocument& doc)
        : TView(doc)
    {
    }
    bool Notify(int event, std::intptr_t) override { return event != vnIsDirty; }
};

} // namespace

TQtPrintingHooks::TQtPrintingHooks(TPrinterConfig& config, TDialogHelp help)
    : Config(config)
    , Help(std::move(help))
{
}

TQtPrintingHooks::~TQtPrintingHooks() = default;

KPrinter& TQtPrintingHooks::Printer()
{
    if (!Current)
        SetPrinter(std::make_unique<KPrinter>(Config));
    return *Current;
}

void TQtPrintingHooks::SetPrinter(std::unique_ptr<KPrinter> printer)
{
    Current = std::move(printer);
    Current->PageSetup = [this](QWidget* owner) { PageSetup(owner); };
}

bool TQtPrintingHooks::PrinterUsable()
{
    return !Printer().HasError();
}

void TQtPrintingHooks::ReplaceIfDefaultChanged()
{
    if (Current && Current->DefaultAtStart() != QPrinterInfo::defaultPrinterName())
        SetPrinter(std::make_unique<KPrinter>(Config));
}

std::unique_ptr<TVelPrintout> TQtPrintingHooks::MakePrintout(
    TVelDocument& doc, const std::string& title)
{
    // The printout holds a copy of the notes and of the current note's position, nothing that
    // points into the document.
    const int current = CurrentNoteOf(doc);
    return std::make_unique<TVelPrintout>(
        title, &doc, Desktop(), Config, [current] { return current; });
}

bool TQtPrintingHooks::PrintDocument(TVelDocument& doc, QWidget* owner)
{
    KPrinter& printer = Printer();
    QPrinter& device = printer.Printer();
    // A PDF file named after the document, unless the user chose another in the set-up.
    const QString output = device.outputFileName();
    if (device.outputFormat() == QPrinter::PdfFormat && (output.isEmpty() || output == AutoPdf)) {
        AutoPdf = DefaultPdfPath(QFile::decodeName(doc.GetDocPath().c_str()), ToQt(doc.GetTitle()));
        device.setOutputFileName(AutoPdf);
    }
    if (!printer.ExecPrintDialog(owner))
        return false;
    const bool toFile = device.outputFormat() == QPrinter::PdfFormat;
    if (toFile && !ChoosePdfFile(doc, owner))
        return false;
    // Made after the dialog: a header or footer changed through its Page Setup button counts.
    std::unique_ptr<TVelPrintout> printout = MakePrintout(doc, doc.GetTitle());
    if (!printer.Print(owner, *printout, false))
        return false;
    if (toFile)
        Desktop().SetStatusText(
            FormatTextId(IdsPrintedTo, QFile::encodeName(device.outputFileName()).toStdString()));
    return true;
}

// Where the PDF file goes: asked each time, never the notes file itself, and an existing file is
// replaced only when the user says so.
bool TQtPrintingHooks::ChoosePdfFile(const TVelDocument& doc, QWidget* owner)
{
    QPrinter& device = Printer().Printer();
    const std::optional<QString> chosen = AskPdfPath(owner, device.outputFileName());
    if (!chosen || chosen->isEmpty())
        return false;
    const std::string path = QFile::encodeName(*chosen).toStdString();
    const std::string& notes = doc.GetDocPath();
    if (!notes.empty() && (path == notes || SameFile(path, notes))) {
        ShowFileMessage(Desktop(), IdsWouldReplaceDocument, path, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (FileExists(path)
        && ShowFileMessage(Desktop(), IdsReplaceExisting, path, MB_YESNO | MB_ICONQUESTION)
            != IDYES)
        return false;
    device.setOutputFileName(*chosen);
    return true;
}

std::optional<QString> TQtPrintingHooks::AskPdfPathByDialog(QWidget* owner, const QString& proposed)
{
    // The replace question is ours, so that it reads like the program's other questions.
    const QString chosen = QFileDialog::getSaveFileName(owner, QObject::tr("Print to File"),
        proposed, QObject::tr("PDF files (*.pdf)"), nullptr,
        QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void TQtPrintingHooks::Print(TVelDocument& doc, QWidget* owner)
{
    ReplaceIfDefaultChanged();
    (void)PrintDocument(doc, owner);
}

void TQtPrintingHooks::PrintPreview(TVelDocument& doc, QWidget* owner)
{
    if (!owner)
        return;
    ReplaceIfDefaultChanged();
    KPrinter& printer = Printer();
    // The pages shown are the printout's own copy; Print from the preview reaches the document
    // only while it still exists.
    const TDocumentLink link(doc);
    PreviewWindow preview(owner, printer.Printer(), MakePrintout(doc, "Print Preview"),
        [this, &doc, &link](QWidget* over) -> std::unique_ptr<TPrintout> {
            if (!link.GetDocument())
                return nullptr;
            PrintDocument(doc, over);
            return MakePrintout(doc, "Print Preview");
        });
    // The preview names the document "Print Preview" where a header or footer prints its file
    // name; it says so, with the name the printed pages show.
    const auto namesFile = [](const std::string& codes) {
        return codes.find("&f") != std::string::npos || codes.find("&F") != std::string::npos;
    };
    if (namesFile(Config.Header) || namesFile(Config.Footer))
        preview.SetNote(
            QString::fromStdString(FormatFileTextId(IdsPreviewFileNameNote, doc.GetTitle()).Bytes));
    preview.exec();
    owner->setUpdatesEnabled(true);
    owner->update();
}

void TQtPrintingHooks::PrintSetup(QWidget* owner)
{
    ReplaceIfDefaultChanged();
    Printer().Setup(owner);
}

bool TQtPrintingHooks::PageSetup(QWidget* owner)
{
    TQtFontDevice fonts(Printer().Printer());
    TQtPageSetupForms forms(owner, Config, &fonts, Help);
    return RunPageSetup(forms, Config);
}
