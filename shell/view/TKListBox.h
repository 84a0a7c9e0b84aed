// The title list of the notes view: one row per note in the document's order, never sorted by
// itself, exactly as tall as the view makes it. While it has the focus the arrow keys, Home/End
// and PgUp/PgDn walk it and the list keeps the focus; Enter or a click hands the focus to the
// editor. A right click selects its row, then opens the context menu; a double click asks for
// Rename.
#pragma once

#include <QListView>

#include "shell/view/ContextMenu.h"

class TKListBox : public QListView, public TContextMenuHolder {
    Q_OBJECT
public:
    explicit TKListBox(QWidget* parent);

    int SelectedIndex() const;
    // Selects row and makes it the current item; -1 clears the selection. Sends no signal.
    void SetSelectedIndex(int row);
    // Whether the change of row in hand keeps the focus in the list (keys, right click).
    bool KeepsFocus() const { return KeepFocus; }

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

private:
    bool Selecting = false;
    bool KeepFocus = false;
};
