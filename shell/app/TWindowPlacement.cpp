#include "shell/app/TWindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// Before the window manager has framed a window its frame is unknown: room for a title bar.
constexpr int AssumedTitleBar = 32;
constexpr int AssumedBorder = 4;

bool IsPlacedWindow(const QWidget& w)
{
    const Qt::WindowType type = w.windowType();
    return w.isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

} // namespace

TWindowPlacement::TWindowPlacement(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

TWindowPlacement::~TWindowPlacement()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TWindowPlacement::FitIntoScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    const bool framed = outer != inner;
    const int left = framed ? inner.left() - outer.left() : AssumedBorder;
    const int top = framed ? inner.top() - outer.top() : AssumedTitleBar;
    const int right = framed ? outer.right() - inner.right() : AssumedBorder;
    const int bottom = framed ? outer.bottom() - inner.bottom() : AssumedBorder;
    const QSize room(area.width() - left - right, area.height() - top - bottom);
    const QSize size = inner.size().boundedTo(room).expandedTo(window.minimumSize());
    if (size != inner.size())
        window.resize(size);
    // A window the window manager places itself is only made to fit; one placed by the program
    // (a stored position) is also moved inside.
    if (!window.testAttribute(Qt::WA_Moved) && !window.isVisible())
        return;
    const QPoint origin = window.pos(); // the frame's top left
    const int x = std::clamp(origin.x(), area.left(),
        std::max(area.left(), area.right() + 1 - (size.width() + left + right)));
    const int y = std::clamp(origin.y(), area.top(),
        std::max(area.top(), area.bottom() + 1 - (size.height() + top + bottom)));
    if (QPoint(x, y) != origin)
        window.move(x, y);
}

bool TWindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Show)
        return false;
    // exec() asks for application modality; modal to its own window is enough, and leaves the
    // help window free to be raised, scrolled and closed. Checked again at Show: a dialog
    // polished while it was built gets its modality from exec() only later.
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->parentWidget() && dialog->testAttribute(Qt::WA_ShowModal)) {
        if (dialog->windowModality() == Qt::ApplicationModal)
            dialog->setWindowModality(Qt::WindowModal);
        // The widget passes a changed modality to its window only when the modal attribute
        // changes too, and exec() has set it already: a dialog whose window exists (one that
        // measured itself while it was built) would block every window of the program.
        if (QWindow* window = dialog->windowHandle())
            window->setModality(dialog->windowModality());
    }
    if (type == QEvent::Show && IsPlacedWindow(*widget))
        FitIntoScreen(*widget);
    return false;
}
