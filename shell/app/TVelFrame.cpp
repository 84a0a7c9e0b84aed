/*
 * Builds the window around one command router: tool-bar clicks go through ProcessCommand into its
 * route, and button states are read back from it after a command, on a change of client and on a
 * timer. The document side pushes its title and gadget texts in through setters, which keep
 * DocName, DocModified and DocReadOnly for UpdateCaption to build the title from. Moves and
 * resizes end in StoreWindowRect, which updates the rectangle the constructor opens with. Dropped
 * files, autosave ticks and the question whether to close leave through the public hooks, each of
 * which may be unset.
 */
#include "shell/app/TVelFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "frontend/InstalledDesktop.h"
#include "platform/CodePage.h"
#include "platform/TKDesktop.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/UserSettings.h"
#include "shell/app/CommandTable.h"
#include "shell/app/TAcceleratorFilter.h"
#include "shell/app/TCommandRouter.h"
#include "shell/app/TMainMenu.h"
#include "shell/app/VelIcons.h"
#include "shell/base/TViewWindow.h"

namespace {

// A change that comes from neither a command nor a new client reaches the buttons at the next
// tick, so up to a quarter of a second late.
constexpr int ToolBarRefreshMs = 250;

// "&Open...\tCtrl+O" loses the part from the tab on, then the ampersand, then the dots, and gives
// "Open". Without a tab indexOf gives -1, for which left() keeps the whole text.
QString PlainText(const char* menuText)
{
    QString text = QString::fromLatin1(menuText);
    text = text.left(text.indexOf('\t')).remove('&');
    return text.endsWith(QLatin1String("...")) ? text.chopped(3) : text;
}

// An id missing from menu 100 gives an empty text rather than null, so PlainText can take the
// result unchecked.
const char* MenuTextOf(int id)
{
    for (const TMenuEntry& entry : MenuResource(100))
        if (entry.Kind == TMenuEntryKind::Item && entry.Id == id)
            return entry.Text;
    return "";
}

} // namespace

// The frame's own step in the route: Exit.
class TVelFrame::TOwnCommands : public TCommandTarget {
public:
    explicit TOwnCommands(TVelFrame& frame)
        : Frame(frame)
    {
    }
    // False hands the command on along the route; true ends it, so both methods must claim the
    // same ids or Exit would be enabled without working, or the reverse.
    bool ProcessCommand(int id) override
    {
        if (id != CM_EXIT)
            return false;
        // Queued: the command may come from a menu whose event loop must unwind first.
        QTimer::singleShot(0, &Frame, [frame = &Frame] { frame->close(); });
        return true;
    }
    bool EnableCommand(TCommandEnabler& ce) override
    {
        if (ce.Id() != CM_EXIT)
            return false;
        ce.Enable(true);
        return true;
    }

private:
    TVelFrame& Frame;
};

TVelFrame::TVelFrame()
    : CommandRouter(std::make_unique<TCommandRouter>(*this))
    , Own(std::make_unique<TOwnCommands>(*this))
{
    setWindowTitle(QStringLiteral("Vel"));
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    qApp->installEventFilter(this);
    // Still the value from before the window existed: StoreWindowRect ignores the move and resize
    // below because the window is not visible yet. The test against the default further down
    // relies on that.
    const TRect& r = MainWindowRect;
    move(r.Left, r.Top);
    // An empty or inverted rectangle still gives a window of at least 1 by 1.
    resize(std::max(1, r.Right - r.Left), std::max(1, r.Bottom - r.Top));
    // The view is looked up on each call, since SetClientWindow replaces it during the frame's
    // life.
    CommandRouter->SetView([this] { return ClientWindow(); });
    CommandRouter->SetFrame(Own.get());
    MainMenu = new TMainMenu(*menuBar(), *CommandRouter);
    AcceleratorFilter = new TAcceleratorFilter(*this, *CommandRouter);
    BuildToolBar();
    BuildStatusBar();
    // Only the untouched default is widened; a size the user chose stays, even if it hides
    // buttons.
    if (MainWindowRect == DefaultMainWindowRect)
        FitToolBar();
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &TVelFrame::UpdateToolBar);
    refresh->start(ToolBarRefreshMs);
}

TVelFrame::~TVelFrame()
{
    if (TimerId)
        killTimer(TimerId);
}

bool TVelFrame::ProcessCommand(int id)
{
    const bool handled = CommandRouter->Route(id);
    // Refreshed even when nothing handled the command, so the buttons show its effects without
    // waiting for the timer.
    UpdateToolBar();
    return handled;
}

bool TVelFrame::EnableCommand(TCommandEnabler& ce)
{
    return CommandRouter->Enable(ce);
}

void TVelFrame::BuildToolBar()
{
    Tools = addToolBar(tr("Tool bar"));
    Tools->setObjectName(QStringLiteral("ToolBar"));
    Tools->setMovable(false);
    Tools->setIconSize(QSize(24, 24));
    for (int id : MenuTable::ToolBar) {
        // An id of 0 in the table marks a gap between groups of buttons.
        if (id == 0) {
            Tools->addSeparator();
            continue;
        }
        QAction* action = Tools->addAction(ToolBarIcon(id), PlainText(MenuTextOf(id)));
        // The id travels in the action's data. Separators carry none and read as 0, which is how
        // UpdateToolBar tells them from buttons.
        action->setData(id);
        action->setStatusTip(HintText(id));
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, id] { ProcessCommand(id); });
    }
}

void TVelFrame::FitToolBar()
{
    int needed = Tools->sizeHint().width();
    if (const QScreen* screen = this->screen())
        needed = std::min(needed, screen->availableGeometry().width());
    // Only ever grows the window: if the bar needs 900 pixels and the screen offers 800, a
    // 640-pixel window becomes 800 wide, and a 1000-pixel one is left alone.
    if (width() < needed)
        resize(needed, height());
}

QAction* TVelFrame::ToolButton(int id) const
{
    for (QAction* action : Tools->actions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

void TVelFrame::UpdateToolBar()
{
    for (QAction* action : Tools->actions())
        if (const int id = action->data().toInt(); id > 0)
            action->setEnabled(CommandRouter->IsEnabled(id));
}

void TVelFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    const int digit = bar->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    auto gadget = [&](int characters, Qt::Alignment alignment) {
        auto* label = new QLabel(bar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(alignment | Qt::AlignVCenter);
        // With 7-pixel digits and a 1-pixel frame, ten characters give 70 + 2 + 6 = 78 pixels. The
        // fixed width keeps the gadgets from shifting as their texts change.
        label->setFixedWidth(characters * digit + 2 * label->frameWidth() + 6);
        bar->addPermanentWidget(label);
        return label;
    };
    Position = gadget(10, Qt::AlignRight);
    ReadOnly = gadget(2, Qt::AlignHCenter);
    Modified = gadget(1, Qt::AlignHCenter);
    Automation = new QLabel(bar);
    Automation->hide();
    // An ordinary widget, unlike the permanent gadgets, so a temporary message hides it and it
    // returns when the message is cleared.
    bar->addWidget(Automation, 1);
    // A notice longer than the room left of the gadgets is cut off: its whole text is a hover away.
    connect(bar, &QStatusBar::messageChanged, bar, &QWidget::setToolTip);
}

void TVelFrame::SetAutomationText(const QString& text)
{
    Automation->setText(text);
    Automation->setVisible(!text.isEmpty());
}

QString TVelFrame::AutomationText() const
{
    return Automation->text();
}

void TVelFrame::ShowStatusText(const QString& text)
{
    statusBar()->showMessage(text);
    // Texts at 0, 20 and 60 ms repaint at 0 and 60; the one at 20 is set but waits for a normal
    // paint. An empty text skips the limit, so the end of a progress report shows at once.
    if (text.isEmpty() || !StatusRepainted.isValid() || StatusRepainted.elapsed() >= 50) {
        statusBar()->repaint();
        StatusRepainted.start();
    }
}

QString TVelFrame::StatusText() const
{
    return statusBar()->currentMessage();
}

void TVelFrame::SetPositionText(const QString& text)
{
    Position->setText(text);
    // Ten digits' room to begin with; a longer text (six-digit counts) widens the field.
    const int needed = Position->fontMetrics().horizontalAdvance(text) + 2 * Position->frameWidth()
        + 6 + Position->margin() * 2;
    // The field never shrinks again, so the gadgets do not jump about as the caret moves between
    // long and short positions.
    if (needed > Position->width())
        Position->setFixedWidth(needed);
}

void TVelFrame::SetReadOnlyText(const QString& text)
{
    ReadOnly->setText(text);
    // The gadget's text doubles as the flag: whatever is not empty counts as read-only in the
    // caption. SetModifiedText does the same for the star.
    DocReadOnly = !text.isEmpty();
    UpdateCaption();
}

void TVelFrame::SetModifiedText(const QString& text)
{
    Modified->setText(text);
    DocModified = !text.isEmpty();
    UpdateCaption();
}

QString TVelFrame::PositionText() const
{
    return Position->text();
}

QString TVelFrame::ReadOnlyText() const
{
    return ReadOnly->text();
}

QString TVelFrame::ModifiedText() const
{
    return Modified->text();
}

void TVelFrame::SetClientWindow(TViewWindow* view)
{
    // takeCentralWidget releases the old view without deleting it; setting a new central widget
    // over it would have Qt delete a view the frame does not own.
    if (QWidget* old = centralWidget(); old && old != view)
        takeCentralWidget();
    Client = view;
    if (view) {
        setCentralWidget(view);
        view->show();
        view->setFocus();
    }
    UpdateToolBar();
}

bool TVelFrame::SetDocTitle(const std::string& docName, int index)
{
    if (index < 0)
        return true;
    DocName = QString::fromStdString(FileNameToUtf8(docName));
    // Without a document the marks must go too, or the next title would begin with the star of the
    // previous one.
    if (DocName.isEmpty())
        DocModified = DocReadOnly = false;
    UpdateCaption();
    return true;
}

void TVelFrame::UpdateCaption()
{
    if (DocName.isEmpty()) {
        setWindowTitle(QStringLiteral("Vel"));
        return;
    }
    QString name = DocName + (DocModified ? QStringLiteral("*") : QString());
    // The name is the file system's, not note text: fill it in on the Unicode side.
    if (DocReadOnly)
        name = QString::fromStdString(Cp1252ToUtf8(LoadText(IdsReadOnlyCaption))).arg(name);
    setWindowTitle(name + QStringLiteral(" - Vel"));
}

void TVelFrame::SetupWindow(int64_t now)
{
    Autosave.Start(now, static_cast<uint32_t>(EditorConfig.SavePeriod));
    TimerId = startTimer(AutosaveTimerPeriodMs);
    // Zero is Qt's sign of failure. TimerId then stays 0, which the destructor takes as no timer
    // to kill.
    if (TimerId == 0) {
        Desktop().Beep(MB_ICONSTOP);
        ShowMessage(Desktop(), TimerRefusedText, MB_OK | MB_ICONSTOP);
    }
}

void TVelFrame::TimerTick(int64_t now)
{
    // Tick comes first in the condition so the schedule advances even with no hook set. Switch and
    // period are passed afresh each time, so a changed setting counts from the next tick.
    if (Autosave.Tick(
            now, EditorConfig.Autosave != 0, static_cast<uint32_t>(EditorConfig.SavePeriod))
        && OnAutosaveTick)
        OnAutosaveTick(now);
}

void TVelFrame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == TimerId) {
        TimerTick(std::time(nullptr));
        return;
    }
    QMainWindow::timerEvent(event);
}

void TVelFrame::StoreWindowRect()
{
    // Returning here keeps the last normal rectangle while the window is minimized, maximized or
    // full screen.
    if (!isVisible()
        || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // The stored size is the frame's. Until the window manager framed the window, the size
    // given was taken as the client's: once the decorations are known, the client gives them
    // back, once, so the frame has the stored size and a restart does not grow the window.
    const QSize decorations = frameGeometry().size() - size();
    // A stored 800 by 600 first becomes the client's size; with 8 by 32 of decorations the frame
    // is 808 by 632. The client shrinks to 792 by 568, the frame is 800 by 600 again, and the
    // resize event that follows stores it.
    if (!DecorationsKnown && decorations.width() >= 0 && decorations.height() >= 0
        && decorations != QSize(0, 0)) {
        DecorationsKnown = true;
        resize((size() - decorations).expandedTo(QSize(1, 1)));
        return;
    }
    const QRect outer = frameGeometry();
    MainWindowRect = TRect { x(), y(), x() + outer.width(), y() + outer.height() };
}

void TVelFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    StoreWindowRect();
}

void TVelFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StoreWindowRect();
}

void TVelFrame::closeEvent(QCloseEvent* event)
{
    // A dialog or prompt is running over the document: closing now would delete what it works
    // on. Bring it forward instead; the user closes it and then the window.
    QWidget* modal = QApplication::activeModalWidget();
    // Closing guards against re-entry: CanCloseHook may show a prompt with its own event loop,
    // where a second close request can arrive.
    if (Closing || (modal && modal != this)) {
        event->ignore();
        if (modal) {
            modal->raise();
            modal->activateWindow();
        }
        QApplication::beep();
        return;
    }
    Closing = true;
    const bool allowed = !CanCloseHook || CanCloseHook();
    Closing = false;
    if (allowed)
        event->accept();
    else
        event->ignore();
}

namespace {

// The first local file of a drag, empty when it carries none (text, remote links).
QString FirstLocalFile(const QMimeData* data)
{
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                return url.toLocalFile();
    return {};
}

} // namespace

bool TVelFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A file dropped anywhere on the window opens, the editor included, which would otherwise
    // paste its URL into the note; text drags go on to the widget under them.
    const QEvent::Type type = event->type();
    // The filter sees the events of every object in the program, so the cheap type test comes
    // before the cast and the look at the data.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs and other top-level windows keep their own handling of drops.
    if (!widget || widget->window() != this)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const QString file = FirstLocalFile(drag->mimeData());
    if (file.isEmpty())
        return false;
    // Needed on enter and move as well as on the drop: Qt delivers no drop to a target that did
    // not accept the drag.
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        const std::string path = QFile::encodeName(file).toStdString();
        // After the drop has been released: opening may show dialogs.
        QTimer::singleShot(0, this, [this, path] {
            if (OnFileDropped)
                OnFileDropped(path);
        });
    }
    return true;
}
