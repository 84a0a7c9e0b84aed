#include "shell/view/TKListBox.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

TKListBox::TKListBox(QWidget* parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("TitleList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Reachable by mouse, not by Tab: the editor is the view's one tab stop.
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

int TKListBox::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void TKListBox::SetSelectedIndex(int row)
{
    Selecting = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = model()->index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    Selecting = false;
}

void TKListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void TKListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        event->accept();
        emit RowDoubleClicked(index.row());
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void TKListBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    ShowContextMenu(event->globalPos());
}

void TKListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (!Selecting && current.isValid())
        emit UserSelected(current.row());
}
