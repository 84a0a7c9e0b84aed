// The Print dialog (template 1014): the printer, the print range with the program's two extra
// choices Current Note and Titles Only, copies, and the Page Setup button, which runs the Page
// Setup dialog while this one stays open. It always opens with All chosen; OK records the four
// range choices with the printing settings, Cancel records nothing. The printout offers neither
// page numbers nor a selection, so Pages and Selection stay disabled.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPrinter;
class QRadioButton;
class QSpinBox;
class TPrinterConfig;

class KPrintDialog : public QDialog {
public:
    using TRunner = std::function<void(QWidget* owner)>;

    // setup: the printer's own set-up dialog; pageSetup: the Page Setup dialog.
    KPrintDialog(QWidget* parent, QPrinter& printer, TPrinterConfig& config, TRunner setup,
        TRunner pageSetup);

    void accept() override;

private:
    void ShowPrinter();

    QPrinter& Printer;
    TPrinterConfig& Config;
    QLabel* PrinterName;
    QRadioButton* All;
    QRadioButton* Selection;
    QRadioButton* CurrentNote;
    QRadioButton* TitlesOnly;
    QSpinBox* Copies;
    QCheckBox* Collate;
};

// How a printer is named to the user: its CUPS name, or "PDF file" and the file it writes.
struct TPrinterName {
    QString Device;
    QString Port;
};
TPrinterName DescribePrinter(const QPrinter& printer);
