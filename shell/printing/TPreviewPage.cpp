/*
 * Draws one printer page into a widget by scaling the painter and letting the printout print as if
 * onto the printer. The setters only store a value and ask for a repaint; the printout itself is
 * run in paintEvent, which then calls Drawn.
 */
#include "shell/printing/TPreviewPage.h"

#include <QPainter>
#include <QPrinter>
#include <climits>

#include "printing/TPrintout.h"
#include "shell/printing/QtDevice.h"

QSize PrinterPageSize(QPrinter& printer)
{
    return { printer.width(), printer.height() };
}

TPreviewPage::TPreviewPage(QWidget* parent, TPrintout& printout, QPrinter& printer, int page)
    : QWidget(parent)
    , Printout(&printout)
    , Printer(printer)
    , Page(page)
{
    // paintEvent fills the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewPage::SetPageNumber(int page)
{
    if (page == Page)
        return;
    Page = page;
    update();
}

void TPreviewPage::SetPrintout(TPrintout& printout)
{
    Printout = &printout;
    update();
}

void TPreviewPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QSize page = PrinterPageSize(Printer);
    if (Page > 0 && !page.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        // A page of 4800 by 6600 pixels in a widget of 480 by 660 gives 0.1 both ways. Each axis
        // has its own factor, so the widget must keep the page's proportions to avoid distortion.
        painter.scale(double(width()) / page.width(), double(height()) / page.height());
        QtDevice dc(painter, Printer);
        Printout->SetPrintParams(&dc, { page.width(), page.height() });
        if (Printout->HasPage(Page)) {
            Printout->BeginPrinting();
            Printout->BeginDocument(1, INT_MAX, 0);
            Printout->PrintPage(Page, { 0, 0, page.width(), page.height() }, 0);
            Printout->EndDocument();
        }
        Printout->EndPrinting();
    }
    // Ended by hand so that Drawn runs with no painter active on the widget.
    painter.end();
    if (Drawn)
        Drawn();
}
