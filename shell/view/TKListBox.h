// The title list of the notes view: one row per note in the document's order, never sorted by
// itself, exactly as tall as the view makes it. A right click opens its context menu without
// changing the selection; a double click asks for Rename.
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

signals:
    // The user chose another row (mouse or keys), not the program.
    void UserSelected(int row);
    void RowDoubleClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool Selecting = false;
};
