// The Page Setup dialog (template 1007) over its transfer record: header and footer, the four
// margins, columns and gutter, tab width, and three font buttons that replace a printing font at
// once whatever becomes of the dialog. OK confirms only when every edit's validator accepts its
// text; the refusal is shown and the field focused. The rules live in printing/PageSetupDialog.h.
#pragma once

#include <QDialog>

#include "printing/PageSetupDialog.h"
#include "shell/dialogs/DialogHelp.h"
#include "shell/dialogs/QtFonts.h"

class QLineEdit;
class TFilterValidator;

class TPageSetupDlg : public QDialog {
public:
    // printerDC (may be null) offers the printer's fonts to the font buttons; help is what the
    // Help button asks.
    TPageSetupDlg(QWidget* parent, PageSetupXfer& xfer, TPrinterConfig& config,
        TKFontPicker& picker, TKFontDevice* printerDC, TDialogHelp help = {});
    ~TPageSetupDlg() override;

    void accept() override;

private:
    QLineEdit* AddLength(double value);
    void PickFont(TPrintFontRole role);

    PageSetupXfer& Xfer;
    TPrinterConfig& Config;
    TKFontPicker& Picker;
    TKFontDevice* PrinterDC;
    TQtFontWindow FontOwner;
    TPageSetupValidators Validators;
    QLineEdit* Header;
    QLineEdit* Footer;
    QLineEdit* Left;
    QLineEdit* Right;
    QLineEdit* Top;
    QLineEdit* Bottom;
    QLineEdit* Columns;
    QLineEdit* Gutter;
    QLineEdit* Tab;
};

// The Qt form of RunPageSetup over parent; printerDC (may be null) and help as for the dialog.
class TQtPageSetupForms final : public TPageSetupForms {
public:
    TQtPageSetupForms(
        QWidget* parent, TPrinterConfig& config, TKFontDevice* printerDC, TDialogHelp help = {})
        : Parent(parent)
        , Config(config)
        , PrinterDC(printerDC)
        , Help(std::move(help))
    {
    }
    bool RunPageSetupDlg(PageSetupXfer& xfer) override;

private:
    QWidget* Parent;
    TPrinterConfig& Config;
    TKFontDevice* PrinterDC;
    TQtFontPicker Picker;
    TDialogHelp Help;
};
