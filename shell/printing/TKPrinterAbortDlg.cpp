/*
 * Shows the progress of a print job and records the wish to stop without closing itself. reject()
 * sets the flag that UserAborted() reports, and closeEvent() refuses to close, so taking the
 * dialog down is left to the code that runs the job.
 */
#include "shell/printing/TKPrinterAbortDlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The formatted statics hold at most 79 characters.
QString Fitted(QString text)
{
    text.truncate(79);
    return text;
}

} // namespace

TKPrinterAbortDlg::TKPrinterAbortDlg(
    QWidget* parent, const QString& title, const QString& device, const QString& port)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Waiting(new QLabel(tr("Now printing")))
    , Page(new QLabel)
    , Cancel(new QPushButton(tr("Cancel")))
{
    setWindowTitle(tr("Printing"));
    setWindowModality(Qt::ApplicationModal);
    // The page text covers "Now printing" in the same place.
    auto* status = new QStackedLayout;
    status->addWidget(Waiting);
    status->addWidget(Page);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(status);
    // The text is cut after the title is filled in, so a long title loses the words that follow
    // it.
    layout->addWidget(new QLabel(Fitted(tr("'%1' on the").arg(title))));
    // Both values go in with one call, so a "%2" inside the device name is not taken for the
    // port's place.
    layout->addWidget(new QLabel(Fitted(tr("%1 on %2").arg(device, port))));
    layout->addWidget(Cancel, 0, Qt::AlignHCenter);
    Cancel->setDefault(true);
    connect(Cancel, &QPushButton::clicked, this, &TKPrinterAbortDlg::reject);
}

void TKPrinterAbortDlg::SetPageNumber(int page)
{
    // Relies on the constructor adding the status layout first; the cast is unchecked.
    auto* status = static_cast<QStackedLayout*>(layout()->itemAt(0)->layout());
    if (page > 0) {
        Page->setText(tr("Now printing Page %1").arg(page));
        status->setCurrentWidget(Page);
    } else {
        status->setCurrentWidget(Waiting);
    }
}

void TKPrinterAbortDlg::reject()
{
    // Escape and Cancel abort the job; the dialog closes when the job ends.
    Aborted = true;
    // The base reject() is not called, as it would hide the dialog at once.
    Cancel->setEnabled(false);
}

void TKPrinterAbortDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
}
