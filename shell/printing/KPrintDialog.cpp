/*
 * Collects the choices for a print job and stores them in two places: the range choices go to the
 * printing configuration, while copies and collation go straight to the QPrinter. The constructor
 * reads the printer's present values, and accept() writes both sets before the dialog closes. The
 * two runners open further dialogs on top of this one. Because the set-up runner may change the
 * printer meanwhile, its name is read again afterwards.
 */
#include "shell/printing/KPrintDialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "printing/PageSetupDialog.h"
#include "shell/dialogs/DialogKit.h"

// For a PDF printer the port is the bare file name without its directory: an output file
// /docs/plan.pdf gives "PDF file" and "plan.pdf". With no output file set the port is empty, which
// ShowPrinter allows for.
TPrinterName DescribePrinter(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return { QObject::tr("PDF file"), QFileInfo(printer.outputFileName()).fileName() };
    return { printer.printerName(), QStringLiteral("CUPS") };
}

KPrintDialog::KPrintDialog(
    QWidget* parent, QPrinter& printer, TPrinterConfig& config, TRunner setup, TRunner pageSetup)
    : QDialog(parent)
    , Printer(printer)
    , Config(config)
    , PrinterName(new QLabel)
    , All(new QRadioButton(tr("&All")))
    , Selection(new QRadioButton(tr("S&election")))
    , CurrentNote(new QRadioButton(tr("Current &Note")))
    , TitlesOnly(new QRadioButton(tr("&Titles Only")))
    , Copies(new QSpinBox)
    , Collate(new QCheckBox(tr("Collate Cop&ies")))
{
    setWindowTitle(tr("Print"));
    ShowPrinter();

    auto* range = new QGroupBox(tr("Print Range"));
    auto* rangeGrid = new QGridLayout(range);
    auto* pages = new QRadioButton(tr("&Pages"));
    auto* from = new QSpinBox;
    auto* to = new QSpinBox;
    auto* fromLabel = new QLabel(tr("&From:"));
    auto* toLabel = new QLabel(tr("&To:"));
    fromLabel->setBuddy(from);
    toLabel->setBuddy(to);
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QWidget* w : { static_cast<QWidget*>(Selection), static_cast<QWidget*>(pages),
             static_cast<QWidget*>(from), static_cast<QWidget*>(to),
             static_cast<QWidget*>(fromLabel), static_cast<QWidget*>(toLabel) })
        w->setEnabled(false);
    // The Pages row takes five columns, so the other choices span all five.
    rangeGrid->addWidget(All, 0, 0, 1, 5);
    rangeGrid->addWidget(Selection, 1, 0, 1, 5);
    rangeGrid->addWidget(pages, 2, 0);
    rangeGrid->addWidget(fromLabel, 2, 1);
    rangeGrid->addWidget(from, 2, 2);
    rangeGrid->addWidget(toLabel, 2, 3);
    rangeGrid->addWidget(to, 2, 4);
    rangeGrid->addWidget(CurrentNote, 3, 0, 1, 5);
    rangeGrid->addWidget(TitlesOnly, 4, 0, 1, 5);
    // The radio buttons share the group box as parent, which makes them exclusive: choosing
    // another one clears All.
    All->setChecked(true);

    // The range comes before the value because setValue clamps to the range in force. With a spin
    // box's default maximum of 99, a printer set to 150 copies would show 99.
    Copies->setRange(1, 999);
    Copies->setValue(std::max(1, printer.copyCount()));
    Collate->setChecked(printer.collateCopies());
    auto* copies = new QHBoxLayout;
    auto* copiesLabel = new QLabel(tr("&Copies:"));
    copiesLabel->setBuddy(Copies);
    copies->addWidget(copiesLabel);
    copies->addWidget(Copies);
    copies->addStretch();
    copies->addWidget(Collate);

    // OK, Cancel, Setup and Page Setup down the right, in that order.
    auto* buttons = new QVBoxLayout;
    AddStandardButtons(*buttons, *this, 0);
    QPushButton* setupButton = AddButton(*buttons, tr("&Setup..."));
    QPushButton* pageSetupButton = AddButton(*buttons, tr("&Page Setup"));
    buttons->addStretch();
    // The runner is moved into the closure because the click comes long after the constructor has
    // returned. It may be empty, and calling an empty std::function throws, hence the test.
    connect(setupButton, &QPushButton::clicked, this, [this, setup = std::move(setup)] {
        if (setup)
            setup(this);
        // The runner does not report whether anything changed, so the label is refreshed every
        // time.
        ShowPrinter();
    });
    connect(pageSetupButton, &QPushButton::clicked, this, [this, pageSetup = std::move(pageSetup)] {
        if (pageSetup)
            pageSetup(this);
    });

    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(tr("Printer:")));
    printerRow->addWidget(PrinterName, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(printerRow);
    left->addWidget(range);
    left->addLayout(copies);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
}

void KPrintDialog::ShowPrinter()
{
    // Both names are filled in by one arg call, so a "%2" inside a printer name is not taken for a
    // placeholder. A PDF job reads "PDF file on plan.pdf".
    const TPrinterName name = DescribePrinter(Printer);
    PrinterName->setText(
        name.Port.isEmpty() ? name.Device : tr("%1 on %2").arg(name.Device, name.Port));
}

void KPrintDialog::accept()
{
    // Selection is disabled and cannot be picked, so its flag is recorded as false.
    TPrintRangeXfer xfer;
    xfer.All = All->isChecked();
    xfer.Selection = Selection->isChecked();
    xfer.CurrentNote = CurrentNote->isChecked();
    xfer.TitlesOnly = TitlesOnly->isChecked();
    RecordPrintChoices(xfer, Config);
    Printer.setCopyCount(Copies->value());
    Printer.setCollateCopies(Collate->isChecked());
    QDialog::accept();
}
