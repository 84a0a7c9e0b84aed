// The title list of the notes view: one row per note in the document's order, never sorted by
// itself, exactly as tall as the view makes it. While it has the focus the arrow keys, Home/End
// and PgUp/PgDn walk it and the list keeps the focus; Enter or a click hands the focus to the
// editor. A right click selects its row, then opens the context menu; a double click asks for
// Rename.
//
// Every row has the same height, so a row's place is its number times that height: adding or
// removing a note changes the scroll range and repaints, and never lays out the other rows
// (a list view that keeps a position per row costs a pass over a million notes per change).
#pragma once

#include <QAbstractItemView>

#include "shell/view/ContextMenu.h"

class TKListBox : public QAbstractItemView, public TContextMenuHolder {
    Q_OBJECT
public:
    explicit TKListBox(QWidget* parent);

    int SelectedIndex() const;
    // Selects row and makes it the current item; -1 clears the selection. Sends no signal.
    void SetSelectedIndex(int row);
    // Whether the change of row in hand keeps the focus in the list (keys, right click).
    bool KeepsFocus() const { return KeepFocus; }

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    // The user chose another row (mouse or keys), not the program.
    void UserSelected(int row);
    void RowDoubleClicked(int row);
    // Enter, or a click on a row: the user is done choosing.
    void FocusToEditor();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void changeEvent(QEvent* event) override;

private:
    int RowCount() const;
    int RowHeight() const;
    int RowAt(int y) const; // y in viewport coordinates; may lie outside [0, RowCount())
    void RowsChanged();

    bool Selecting = false;
    bool KeepFocus = false;
    mutable int CachedRowHeight = 0; // 0: to be measured
    int ContentWidth = 0; // the widest row painted so far, for the horizontal scroll bar
};
