/*
 * Shows a printout page by page in a modal window and learns how many pages there are only as they
 * are drawn. Buttons and shortcuts go through Command, which asks IsEnabled first, changes the
 * range From to To, and passes the numbers to the page widgets in ShowPages. Each finished drawing
 * calls UpdateTools, whose IsEnabled query may raise Max and so enable Next. LayoutPages alone
 * sets the geometry and reruns whenever the viewport changes size. The page widgets borrow the
 * printout, so replacing or destroying it has to follow a fixed order.
 */
#include "shell/printing/PreviewWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/TScopedValue.h"
#include "printing/TPrintout.h"
#include "shell/printing/QtDevice.h"
#include "shell/printing/TPreviewPage.h"

namespace {

constexpr int Gap = 5; // pixels around the pages
constexpr int ScrollStep = 16;

} // namespace

// Members are initialised in the order the header declares them, not the order written here:
// Printout, Tools and Sheet must stay ahead of First, which is built from the printout and the
// sheet.
PreviewWindow::PreviewWindow(
    QWidget* parent, QPrinter& printer, std::unique_ptr<TPrintout> printout, TPrintCommand print)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , Printer(printer)
    , Printout(std::move(printout))
    , PrintCommand(std::move(print))
    , PageSize(PrinterPageSize(printer))
    , Tools(new QToolBar)
    , Text(new QLabel)
    , NoteLine(new QLabel)
    , Client(new QScrollArea)
    , Sheet(new QWidget)
    , First(new TPreviewPage(Sheet, *Printout, printer, 1))
{
    setWindowTitle(tr("Print Preview"));
    if (parent)
        setGeometry(parent->geometry().adjusted(-1, -1, 1, 1));

    AddTool(CmPreviousPage, QStringLiteral("go-previous"), tr("Previous Page"));
    AddTool(CmNextPage, QStringLiteral("go-next"), tr("Next Page"));
    Tools->addSeparator();
    auto* pages = new QActionGroup(this);
    pages->addAction(AddTool(CmOnePage, QStringLiteral("view-pages-single"), tr("One Page"), true));
    pages->addAction(
        AddTool(CmTwoPages, QStringLiteral("view-pages-facing"), tr("Two Pages"), true));
    Tools->addSeparator();
    auto* views = new QActionGroup(this);
    views->addAction(AddTool(CmWholePage, QStringLiteral("zoom-fit-best"), tr("Whole Page"), true));
    views->addAction(
        AddTool(CmPageWidth, QStringLiteral("zoom-fit-width"), tr("Page Width"), true));
    Tools->addSeparator();
    QFont small = Text->font();
    small.setPointSize(10);
    Text->setFont(small);
    Text->setMinimumWidth(QFontMetrics(small).averageCharWidth() * 10);
    Text->setContentsMargins(12, 0, 12, 0);
    Tools->addWidget(Text);
    Tools->addSeparator();
    AddTool(CmPrint, QStringLiteral("document-print"), tr("Print"));
    Tools->addSeparator();
    AddTool(CmClose, QStringLiteral("window-close"), tr("Close"));
    Tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    Client->setBackgroundRole(QPalette::Dark);
    Client->setWidget(Sheet);
    // LayoutPages sizes Sheet itself; a resizable widget would be stretched to the viewport and
    // could not scroll in page-width view.
    Client->setWidgetResizable(false);
    Client->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Client->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Client->verticalScrollBar()->setSingleStep(ScrollStep);
    // The viewport is watched rather than the window because its size also changes when the scroll
    // bar or the note line appears.
    Client->viewport()->installEventFilter(this);
    // Drawing a page can make the printout aware of the next one, so the buttons are worked out
    // again after each drawing.
    First->Drawn = [this] { UpdateTools(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Tools);
    layout->addWidget(Client, 1);
    NoteLine->setContentsMargins(8, 2, 8, 2);
    NoteLine->setWordWrap(true);
    NoteLine->hide();
    layout->addWidget(NoteLine);

    AddKeys();
    CheckPrintArea();
    ShowPages();
}

void PreviewWindow::SetNote(const QString& text)
{
    NoteLine->setText(text);
    NoteLine->setVisible(!text.isEmpty());
}

QString PreviewWindow::Note() const
{
    return NoteLine->text();
}

void PreviewWindow::AddKeys()
{
    // Shortcuts, so the keys reach the pages whichever child has the focus (the scroll area
    // would take PgUp and PgDn for itself). Esc is the dialog's own: it closes.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        { QKeySequence(Qt::Key_PageUp), [this] { Command(CmPreviousPage); } },
        { QKeySequence(Qt::Key_PageDown), [this] { Command(CmNextPage); } },
        { QKeySequence(Qt::Key_Home), [this] { FirstPage(); } },
        { QKeySequence(Qt::Key_End), [this] { LastPage(); } },
        { QKeySequence(Qt::Key_Plus), [this] { Command(CmPageWidth); } },
        { QKeySequence(Qt::Key_Equal), [this] { Command(CmPageWidth); } },
        { QKeySequence(Qt::Key_Minus), [this] { Command(CmWholePage); } },
    };
    for (const auto& [key, run] : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // connect stores its own copy of run, so the table may go out of scope.
        connect(shortcut, &QShortcut::activated, this, run);
    }
}

void PreviewWindow::FirstPage()
{
    // Min stays 1, so this steps back until page 1 is on the left; a refused command also ends the
    // loop.
    while (From > Min && Command(CmPreviousPage)) { }
}

void PreviewWindow::LastPage()
{
    // Pages are found as they are drawn: draw each one reached, then ask for the next.
    while (IsEnabled(CmNextPage) && Command(CmNextPage)) {
        // repaint draws at once. With update the drawing would wait for the event loop, HasPage
        // would not yet know the following page, and the loop would stop early.
        First->repaint();
        if (Second)
            Second->repaint();
    }
}

PreviewWindow::~PreviewWindow()
{
    // The pages borrow the printout.
    Client->viewport()->removeEventFilter(this);
    // Takes Sheet and the page widgets with it while Printout is still alive. Left to the base
    // class, they would be deleted after the members, holding a reference to a destroyed printout.
    delete Client;
}

QAction* PreviewWindow::AddTool(int id, const QString& icon, const QString& text, bool checkable)
{
    QAction* action = Tools->addAction(QIcon::fromTheme(icon), text);
    action->setData(id);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, id] { Command(id); });
    return action;
}

// A page set-up that leaves no room is reported once, here, rather than from inside a paint.
void PreviewWindow::CheckPrintArea()
{
    // The painter needs some surface, but nothing is meant to be seen on it: the measurements come
    // from Printer through the QtDevice. EndPrinting closes what SetPrintParams opened before the
    // painter goes.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QtDevice dc(painter, Printer);
    Printout->SetPrintParams(&dc, { PageSize.width(), PageSize.height() });
    Printout->EndPrinting();
}

QString PreviewWindow::PageText() const
{
    // From equals To while the second sheet is blank, and then only one page is named.
    if (Second && From != To)
        return tr("Pages %1 - %2").arg(From).arg(To);
    return tr("Page %1").arg(From);
}

// Not a pure query: asking about Next can raise Max. With page 1 shown and Max 1, HasPage(2)
// turning true makes Max 2, and the test in Command that To is below Max then passes.
bool PreviewWindow::IsEnabled(int id)
{
    switch (id) {
    case CmPreviousPage:
        return From > 1;
    case CmNextPage:
        if (To < Max)
            return true;
        // The printout knows a page beyond the highest once the pages before it were drawn.
        if (Printout->HasPage(Max + 1)) {
            ++Max;
            return true;
        }
        return false;
    case CmTwoPages:
        // Facing pages are offered only in whole-page view and only when the page is at least as
        // tall as it is wide.
        return !PageWidthView && PageSize.height() >= PageSize.width();
    default:
        return true;
    }
}

bool PreviewWindow::Command(int id)
{
    if (!IsEnabled(id)) {
        UpdateTools();
        return false;
    }
    switch (id) {
    case CmPreviousPage:
        if (From > Min) {
            --From;
            --To;
            ShowPages();
        }
        break;
    case CmNextPage:
        if (To < Max) {
            ++From;
            ++To;
            ShowPages();
        }
        break;
    case CmOnePage:
        // The second widget goes first so that LayoutPages sizes the sheet for a single page.
        DropSecondPage();
        LayoutPages();
        To = From;
        ShowPages();
        break;
    case CmTwoPages:
        AddSecondPage();
        break;
    case CmPageWidth:
        SetView(true);
        break;
    case CmWholePage:
        SetView(false);
        break;
    case CmPrint:
        if (PrintCommand) {
            // A null result means the shown printout stays, with its page position.
            if (std::unique_ptr<TPrintout> fresh = PrintCommand(this)) {
                // A new layout: its pages are found again from the first.
                Printout = std::move(fresh);
                // First still refers to the printout just destroyed, so it is rebound before
                // anything can paint. The second page is simply deleted, and the numbers restart
                // because the new layout may have fewer pages.
                First->SetPrintout(*Printout);
                DropSecondPage();
                From = To = Max = 1;
                CheckPrintArea();
                LayoutPages();
                ShowPages();
            }
        }
        break;
    case CmClose:
        if (parentWidget())
            parentWidget()->setUpdatesEnabled(false);
        // Calls done, not reject, because reject is overridden to come back to this command and
        // would recurse.
        done(QDialog::Rejected);
        break;
    default:
        return false;
    }
    return true;
}

void PreviewWindow::reject()
{
    Command(CmClose);
}

void PreviewWindow::ShowPages()
{
    First->SetPageNumber(From);
    if (Second)
        Second->SetPageNumber(To);
    UpdateTools();
}

void PreviewWindow::LayoutPages()
{
    // Called before the window has a size, or with an empty page, this does nothing; that also
    // keeps ph and pw from being zero divisors.
    const QSize view = Client->viewport()->size();
    if (PageSize.isEmpty() || view.isEmpty())
        return;
    const double pw = PageSize.width(), ph = PageSize.height();
    int width, height;
    // For a page of 1000 by 1500, a viewport 610 wide gives 600 by 900 in page-width view; a
    // viewport 810 high gives a height of 800 and a width of 800 * 1000 * 96 / (1500 * 100) = 512
    // in whole-page view.
    if (PageWidthView) {
        width = std::max(1, view.width() - 2 * Gap);
        height = std::max(1, static_cast<int>(width * ph / pw));
    } else {
        height = std::max(1, view.height() - 2 * Gap);
        width = std::max(1, static_cast<int>(height * pw * 96 / (ph * 100)));
    }
    First->setGeometry(Gap, Gap, width, height);
    if (Second)
        Second->setGeometry(Gap + width, Gap, width, height);
    const int pagesWide = Second ? 2 : 1;
    Sheet->resize(std::max(view.width(), 2 * Gap + pagesWide * width),
        PageWidthView ? height + 2 * Gap : view.height());
}

void PreviewWindow::AddSecondPage()
{
    if (Second)
        return;
    Second = new TPreviewPage(Sheet, *Printout, Printer, 0);
    Second->Drawn = [this] { UpdateTools(); };
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    Second->show();
    LayoutPages();
    // With page 2 shown and Max 5 the pair becomes 2 and 3. On the last known page, say 3 of 3,
    // the range moves back to 2 and 3 instead.
    if (From != Max) {
        To = From + 1;
    } else if (From >= 2) {
        --From;
        To = Max;
    }
    // Otherwise a one-page printout: page 1 beside a blank page.
    First->SetPageNumber(From);
    Second->SetPageNumber(From == To ? 0 : To);
    UpdateTools();
}

void PreviewWindow::DropSecondPage()
{
    delete Second;
    Second = nullptr;
    To = From;
}

void PreviewWindow::SetView(bool pageWidth)
{
    // Choosing the current view again must not drop the second page.
    if (PageWidthView == pageWidth)
        return;
    DropSecondPage();
    PageWidthView = pageWidth;
    // Set before LayoutPages, since the scroll bar takes width from the viewport that the page is
    // fitted to.
    Client->setVerticalScrollBarPolicy(pageWidth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Client->verticalScrollBar()->setValue(0);
    LayoutPages();
    ShowPages();
    Sheet->update();
}

void PreviewWindow::UpdateTools()
{
    // IsEnabled calls into the printout and the page widgets call back here, so a nested call
    // returns at once.
    if (Updating)
        return;
    const TScopedValue updating(Updating, true);
    for (QAction* action : Tools->actions()) {
        const int id = action->data().toInt();
        // Separators and the page text carry no id, which reads as 0.
        if (!id)
            continue;
        action->setEnabled(IsEnabled(id));
        // setChecked does not emit triggered, so marking the buttons does not run their commands.
        if (id == CmOnePage || id == CmTwoPages)
            action->setChecked((id == CmTwoPages) == (Second != nullptr));
        if (id == CmWholePage || id == CmPageWidth)
            action->setChecked((id == CmPageWidth) == PageWidthView);
    }
    Text->setText(PageText());
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The constructor ran before the viewport had its real size, so the pages are placed now.
    LayoutPages();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == Client->viewport())
        LayoutPages();
    return QDialog::eventFilter(watched, event);
}
