/*
 * Shows a one-column list whose rows share one height, so geometry is arithmetic: a row's top is
 * its number times RowHeight() less the vertical scroll value, and RowAt() does the reverse for
 * hit tests, painting and selection. Model and font changes end in RowsChanged(), which refits the
 * scroll ranges, repaints and informs accessibility. Painting measures the rows it draws and so
 * widens the horizontal range. Keys and clicks reach currentChanged() through the selection model;
 * Selecting silences its signal for SetSelectedIndex(), and KeepFocus can be read by receivers
 * while the signal runs.
 */
#include "shell/view/TKListBox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "shell/view/TSteadyScrollBar.h"
#include "shell/view/TTitleListAccessible.h"

TKListBox::TKListBox(QWidget* parent)
    : QAbstractItemView(parent)
{
    setObjectName(QStringLiteral("TitleList"));
    setVerticalScrollBar(new TSteadyScrollBar(Qt::Vertical, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Reached by a click or by Shift+Tab from the editor (where Tab itself is typed).
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    TTitleListAccessible::InstallFactory();
}

void TKListBox::setModel(QAbstractItemModel* newModel)
{
    QAbstractItemView::setModel(newModel);
    if (!newModel)
        return;
    // Insertions come through the rowsInserted() override. The base class's virtual for removal
    // runs before the rows are gone, when RowCount() would still be the old one, so the later
    // signal is used.
    connect(newModel, &QAbstractItemModel::rowsRemoved, this, &TKListBox::RowsChanged);
    connect(newModel, &QAbstractItemModel::modelReset, this, &TKListBox::RowsChanged);
    RowsChanged();
}

int TKListBox::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// Measures once and keeps the result until changeEvent() sets it back to 0. The floor of 1 matters
// because RowAt() and moveCursor() divide by it.
int TKListBox::RowHeight() const
{
    if (CachedRowHeight == 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.text = QStringLiteral("Xg");
        option.features |= QStyleOptionViewItem::HasDisplay;
        const QModelIndex first
            = RowCount() > 0 ? model()->index(0, 0, rootIndex()) : QModelIndex();
        const int hint = itemDelegate() ? itemDelegate()->sizeHint(option, first).height() : 0;
        CachedRowHeight = std::max({ hint, fontMetrics().height(), 1 });
    }
    return CachedRowHeight;
}

// The sum is 64-bit so that a large scroll value plus y cannot overflow. With rows 20 high,
// scrolled by 50, y 15 gives 65 / 20 = row 3. A negative sum is caught first, since division
// rounds towards zero and would turn -5 / 20 into row 0.
int TKListBox::RowAt(int y) const
{
    const int64_t at = static_cast<int64_t>(y) + verticalOffset();
    return at < 0 ? -1 : static_cast<int>(at / RowHeight());
}

void TKListBox::RowsChanged()
{
    // The ranges come before the repaint: a shorter range may pull the scroll value back, and
    // every row's place depends on it.
    updateGeometries();
    viewport()->update();
    TTitleListAccessible::RowsChanged(this);
}

// A current row that is not selected counts as no selection, so callers get -1 for it.
int TKListBox::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void TKListBox::SetSelectedIndex(int row)
{
    // currentChanged() runs inside the selection model's calls below, so the flag has to be set
    // around them to hold back UserSelected().
    Selecting = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = model()->index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        // Asked for explicitly because a row that is already current causes no currentChanged(),
        // yet may have been scrolled out of view.
        scrollTo(index);
    }
    Selecting = false;
}

// The rectangle is in viewport coordinates and at least as wide as the viewport, so a selected row
// is filled to the edge even when its title is short.
QRect TKListBox::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    const int h = RowHeight();
    const int64_t top = static_cast<int64_t>(index.row()) * h - verticalOffset();
    return QRect(
        -horizontalOffset(), static_cast<int>(top), std::max(viewport()->width(), ContentWidth), h);
}

void TKListBox::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int h = RowHeight();
    const int top = index.row() * h;
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(top);
        break;
    case PositionAtBottom:
        bar->setValue(top + h - height);
        break;
    case PositionAtCenter:
        bar->setValue(top - (height - h) / 2);
        break;
    // Moves no further than needed. With rows 20 high, a viewport of 100 and the bar at 40, row 8
    // spans 160 to 180 and ends below 140, so the bar goes to 80; a row already in full view moves
    // nothing.
    case EnsureVisible:
        if (top < value)
            bar->setValue(top);
        else if (top + h > value + height)
            bar->setValue(top + h - height);
        break;
    }
}

QModelIndex TKListBox::indexAt(const QPoint& point) const
{
    const int row = RowAt(point.y());
    if (row < 0 || row >= RowCount() || point.x() < 0)
        return {};
    return model()->index(row, 0, rootIndex());
}

QModelIndex TKListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = RowCount();
    if (rows == 0)
        return {};
    // Only whole rows count: a viewport of 95 with rows 20 high pages by 4. The minimum of 1 keeps
    // the page keys moving in a viewport lower than one row.
    const int page = std::max(1, viewport()->height() / RowHeight());
    // With no current row the count starts at -1, so Down leads to row 0; Up gives -2, which the
    // clamp at the end also turns into row 0.
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    int to = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        to = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        to = row + 1;
        break;
    case MovePageUp:
        to = row - page;
        break;
    case MovePageDown:
        to = row + page;
        break;
    case MoveHome:
        to = 0;
        break;
    case MoveEnd:
        to = rows - 1;
        break;
    default:
        break;
    }
    return model()->index(std::clamp(to, 0, rows - 1), 0, rootIndex());
}

int TKListBox::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int TKListBox::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void TKListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    const int rows = RowCount();
    const QRect r = rect.normalized();
    const int first = std::max(0, RowAt(r.top()));
    const int last = std::min(rows - 1, RowAt(r.bottom()));
    if (first > last) {
        // The rectangle touches no row, for example below the last one. The empty selection is
        // still passed on, because flags may ask for the old selection to be cleared.
        selectionModel()->select(QItemSelection(), flags);
        return;
    }
    const QItemSelection selection(
        model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
    selectionModel()->select(selection, flags);
}

QRegion TKListBox::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex())
            continue;
        // A range is an unbroken run of rows, so uniting its first and last rectangles covers
        // those between without visiting them.
        region += visualRect(model()->index(range.top(), 0, rootIndex()))
                      .united(visualRect(model()->index(range.bottom(), 0, rootIndex())));
    }
    return region;
}

// Only the rows in the damaged area are asked for and drawn.
void TKListBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int rows = RowCount();
    const int first = std::max(0, RowAt(event->rect().top()));
    const int last = std::min(rows - 1, RowAt(event->rect().bottom()));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    int widest = ContentWidth;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem item = option;
        item.rect = visualRect(index);
        // The option was filled from the list as a whole; its selected and focus states are
        // removed so that each row gets only its own.
        item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (selectionModel() && selectionModel()->isSelected(index))
            item.state |= QStyle::State_Selected;
        if (focused && index == current)
            item.state |= QStyle::State_HasFocus;
        widest = std::max(widest, itemDelegate()->sizeHint(item, index).width());
        itemDelegate()->paint(&painter, item, index);
    }
    // ContentWidth only grows here, so the range settles once the widest visible row has been
    // painted. Rows never painted are not measured, and the horizontal bar may lengthen while
    // scrolling.
    if (widest != ContentWidth) {
        ContentWidth = widest;
        updateGeometries();
    }
}

void TKListBox::updateGeometries()
{
    const int h = RowHeight();
    const int64_t total = static_cast<int64_t>(RowCount()) * h;
    const int height = viewport()->height();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(h);
    vertical->setPageStep(height);
    // The last scroll value puts the last row at the bottom: 50 rows of 20 in a viewport of 300
    // give 0 to 700. When all rows fit, the range is 0 to 0.
    vertical->setRange(0, static_cast<int>(std::max<int64_t>(0, total - height)));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(std::max(1, h / 2));
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, std::max(0, ContentWidth - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

void TKListBox::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    RowsChanged();
}

void TKListBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Both measures belong to the old font or style. The width must restart at 0, since
        // painting could never make it smaller.
        CachedRowHeight = 0;
        ContentWidth = 0;
        RowsChanged();
    }
    QAbstractItemView::changeEvent(event);
}

void TKListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit FocusToEditor();
        return;
    }
    // The base class moves the current row during this call, so whoever receives UserSelected()
    // finds KeepsFocus() true.
    KeepFocus = true;
    QAbstractItemView::keyPressEvent(event);
    KeepFocus = false;
}

void TKListBox::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // The menu that follows acts on the row under the pointer.
        if (index.isValid() && index != currentIndex()) {
            KeepFocus = true;
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            KeepFocus = false;
        }
        // A right press stops here and never reaches the base class; the menu comes separately
        // through contextMenuEvent().
        event->accept();
        return;
    }
    // Selection comes first, so UserSelected() is sent before FocusToEditor().
    QAbstractItemView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        emit FocusToEditor();
}

void TKListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        event->accept();
        emit RowDoubleClicked(index.row());
        return;
    }
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void TKListBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    ShowContextMenu(event->globalPos());
}

void TKListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // Accessibility hears of the program's changes too; only the signal below depends on
    // Selecting.
    TTitleListAccessible::CurrentChanged(this, current.isValid() ? current.row() : -1);
    if (!Selecting && current.isValid())
        emit UserSelected(current.row());
}
