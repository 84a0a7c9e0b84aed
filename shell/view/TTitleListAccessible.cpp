/*
 * Presents the rows of a TKListBox to Qt's accessibility as child items. Qt gets the list's
 * interface from the installed factory, and child() then makes an item for a row on demand,
 * registers it with Qt and remembers its id. An item holds a guarded list pointer and a row number
 * but no row data, so its answers come from the model as it is when asked. A row number goes stale
 * when rows shift, which is why RowsChanged drops the items before it announces the new order.
 */
#include "shell/view/TTitleListAccessible.h"

#include <QItemSelectionModel>
#include <QScrollBar>

#include "shell/view/TKListBox.h"

namespace {

class TTitleItemAccessible : public QAccessibleInterface {
public:
    TTitleItemAccessible(TKListBox* list, int row)
        : List(list)
        , Row(row)
    {
    }

    bool isValid() const override
    {
        // The row count can shrink under a living item, so it is compared again on each call. A
        // negative row is not tested because child() makes no such item.
        return List && List->model() && Row < List->model()->rowCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return List && List->window() ? List->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        // Qt keeps one interface per object, so this is the same one that made the item;
        // indexOfChild() relies on that when it compares pointers.
        return List ? QAccessible::queryAccessibleInterface(List.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return Index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = List->visualRect(Index());
        // visualRect() is in viewport coordinates; mapping from the list itself would be off by
        // its frame.
        return QRect(List->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // The rest of the function dereferences the list and its model, so an invalid item must
        // leave here.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const QModelIndex index = Index();
        s.selected = List->selectionModel() && List->selectionModel()->isSelected(index);
        // Keyboard focus belongs to the list widget, so a row counts as focused when it is current
        // and the list has the focus.
        s.focused = List->hasFocus() && List->currentIndex() == index;
        s.active = s.focused;
        const QRect shown = List->visualRect(index);
        s.invisible = !List->isVisible() || !List->viewport()->rect().intersects(shown);
        s.offscreen = s.invisible;
        return s;
    }

    int RowOf() const { return Row; }

private:
    // Needs a list and a model: callers test isValid() first.
    QModelIndex Index() const { return List->model()->index(Row, 0); }

    QPointer<TKListBox> List;
    int Row;
};

QAccessibleInterface* TitleListFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TKListBox") && object && object->isWidgetType())
        return new TTitleListAccessible(static_cast<TKListBox*>(object));
    // Null lets Qt go on to its other factories.
    return nullptr;
}

// Not only while QAccessible::isActive(): Qt makes the list's interface anyway (its name
// change is an event), and an interface asked for in-process must hold no stale items.
TTitleListAccessible* AccessibleOf(TKListBox* list)
{
    return dynamic_cast<TTitleListAccessible*>(QAccessible::queryAccessibleInterface(list));
}

} // namespace

TTitleListAccessible::TTitleListAccessible(TKListBox* list)
    : QAccessibleWidget(list, QAccessible::List)
{
}

TTitleListAccessible::~TTitleListAccessible()
{
    // The items are registered with Qt under ids of their own, so the end of the list's interface
    // would not remove them.
    DropItems();
}

void TTitleListAccessible::InstallFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(TitleListFactory);
        return true;
    }();
    (void)installed;
}

void TTitleListAccessible::RowsChanged(TKListBox* list)
{
    if (TTitleListAccessible* accessible = AccessibleOf(list)) {
        // Dropped before the event, so that a client that asks for children in response gets new
        // items.
        accessible->DropItems();
        QAccessibleEvent reorder(list, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

void TTitleListAccessible::CurrentChanged(TKListBox* list, int row)
{
    // A child number of -1 stands for the list itself in a Qt event, so a missing row must not get
    // that far.
    if (row < 0 || !AccessibleOf(list))
        return;
    QAccessibleEvent selection(list, QAccessible::Selection);
    selection.setChild(row);
    QAccessible::updateAccessibility(&selection);
    // A focus event while the user is in the editor would tell a screen reader that the keyboard
    // had moved to the list.
    if (list->hasFocus()) {
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(row);
        QAccessible::updateAccessibility(&focus);
    }
}

TKListBox* TTitleListAccessible::List() const
{
    return static_cast<TKListBox*>(widget());
}

void TTitleListAccessible::DropItems()
{
    // Deletes the interfaces themselves, so a pointer that child() returned earlier is dangling
    // after this.
    for (const auto& [row, id] : Items)
        QAccessible::deleteAccessibleInterface(id);
    Items.clear();
}

int TTitleListAccessible::childCount() const
{
    const TKListBox* list = List();
    return list && list->model() ? list->model()->rowCount() : 0;
}

QAccessibleInterface* TTitleListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // The id is looked up at Qt, not trusted as a pointer: if Qt no longer knows it, a new item is
    // made and replaces the entry.
    if (const auto found = Items.find(index); found != Items.end())
        if (QAccessibleInterface* item = QAccessible::accessibleInterface(found->second))
            return item;
    auto* item = new TTitleItemAccessible(List(), index);
    Items[index] = QAccessible::registerAccessibleInterface(item);
    return item;
}

int TTitleListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const TTitleItemAccessible*>(child);
    // An item of another list has another parent and gives -1, as does an interface that is no
    // title item.
    return item && item->parent() == this ? item->RowOf() : -1;
}

QAccessibleInterface* TTitleListAccessible::childAt(int x, int y) const
{
    const TKListBox* list = List();
    if (!list)
        return nullptr;
    const QPoint local = list->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list->indexAt(local);
    return index.isValid() ? child(index.row()) : nullptr;
}

QString TTitleListAccessible::text(QAccessible::Text t) const
{
    return QAccessibleWidget::text(t);
}
