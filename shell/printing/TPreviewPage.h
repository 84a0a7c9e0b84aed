// One page of the print preview: the printer's page scaled into the widget, drawn by the printout
// through a QtDevice that measures on the printer and paints on the screen, so the preview
// breaks lines and pages exactly as the job does. Page 0, or a page the printout does not have,
// is drawn blank. The page borrows the printout and the printer.
#pragma once

#include <QWidget>
#include <functional>

class QPrinter;
class TPrintout;

class TPreviewPage : public QWidget {
public:
    TPreviewPage(QWidget* parent, TPrintout& printout, QPrinter& printer, int page);

    int PageNumber() const { return Page; }
    void SetPageNumber(int page);
    void SetPrintout(TPrintout& printout);
    // Called after each drawing, when the printout may know a further page.
    std::function<void()> Drawn;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPrintout* Printout;
    QPrinter& Printer;
    int Page;
};

// The printer's printable page in its own pixels.
QSize PrinterPageSize(QPrinter& printer);
