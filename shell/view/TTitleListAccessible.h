// What assistive technology (AT-SPI through Qt) sees of the title list: a list with one item per
// row, named by its title, with its selected and focused states. Items are made when asked for
// and live until the rows change. Qt owns the interfaces; the factory is installed by the list.
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <unordered_map>

class TKListBox;

class TTitleListAccessible : public QAccessibleWidget {
public:
    explicit TTitleListAccessible(TKListBox* list);
    ~TTitleListAccessible() override;

    static void InstallFactory();
    // The list's rows were added, removed or replaced: the items made so far are gone.
    static void RowsChanged(TKListBox* list);
    // The current row changed: focus (when the list has it) and selection events for it.
    static void CurrentChanged(TKListBox* list, int row);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    TKListBox* List() const;
    void DropItems();

private:
    mutable std::unordered_map<int, QAccessible::Id> Items;
};
