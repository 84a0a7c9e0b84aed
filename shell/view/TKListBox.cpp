#include "shell/view/TKListBox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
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
    // Reached by a click or by Shift+Tab from the editor (where Tab itself is typed).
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

void TKListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit FocusToEditor();
        return;
    }
    KeepFocus = true;
    QListView::keyPressEvent(event);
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
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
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
