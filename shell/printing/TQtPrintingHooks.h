// The printing commands of the application on Qt: Print, Print Preview and Print Setup over the
// one KPrinter, made on first use and made anew when the system's default printer has changed
// since, and the Page Setup dialog the notes view runs. Printouts take the note current in the
// document's view for the Print dialog's Current Note choice. Without a printer a job goes to a
// PDF file the user names (beside the notes file by default), never onto the notes file itself.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "shell/base/TPrintingHooks.h"
#include "shell/dialogs/DialogHelp.h"

class KPrinter;
class TPrinterConfig;
class TVelDocument;
class TVelPrintout;

class TQtPrintingHooks : public TPrintingHooks {
public:
    // help: what the Help button of Page Setup asks.
    explicit TQtPrintingHooks(TPrinterConfig& config, TDialogHelp help = {});
    ~TQtPrintingHooks() override;

    bool PrinterUsable() override;
    void Print(TVelDocument& doc, QWidget* owner) override;
    void PrintPreview(TVelDocument& doc, QWidget* owner) override;
    void PrintSetup(QWidget* owner) override;
    // Command 553 of the notes view; true when confirmed.
    bool PageSetup(QWidget* owner);

    // The printer, made when there is none.
    KPrinter& Printer();
    // Replace the printer (tests: one that writes a PDF file); the hooks own it.
    void SetPrinter(std::unique_ptr<KPrinter> printer);

    std::unique_ptr<TVelPrintout> MakePrintout(TVelDocument& doc, const std::string& title);

    // Asks where the PDF file of a job goes, proposing a path; none when cancelled. A file
    // dialog unless replaced (tests).
    std::function<std::optional<QString>(QWidget* owner, const QString& proposed)> AskPdfPath
        = AskPdfPathByDialog;
    static std::optional<QString> AskPdfPathByDialog(QWidget* owner, const QString& proposed);

private:
    bool PrintDocument(TVelDocument& doc, QWidget* owner);
    bool ChoosePdfFile(const TVelDocument& doc, QWidget* owner);
    void ReplaceIfDefaultChanged();

    TPrinterConfig& Config;
    TDialogHelp Help;
    std::unique_ptr<KPrinter> Current;
    QString AutoPdf; // the PDF file last named after a document
};
