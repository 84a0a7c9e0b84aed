// The progress dialog of one print job (template 1015, "Printing"): "Now printing" until the
// first page number arrives, then "Now printing Page %d"; the printout's title and the printer.
// It can be left only through Cancel, which marks the job aborted; the print loop stops before
// its next page. The dialog lives for one job.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TKPrinterAbortDlg : public QDialog {
public:
    TKPrinterAbortDlg(
        QWidget* parent, const QString& title, const QString& device, const QString& port);

    // The page being printed; 0 or less shows "Now printing" again.
    void SetPageNumber(int page);
    bool UserAborted() const { return Aborted; }
    // Cancel: the job stops at the next page.
    void reject() override;

    QLabel* PageLabel() const { return Page; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* Waiting;
    QLabel* Page;
    QPushButton* Cancel;
    bool Aborted = false;
};
