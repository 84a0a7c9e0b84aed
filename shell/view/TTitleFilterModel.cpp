/*
 * A one-column proxy that shows either all source rows or a chosen list of them. Rows holds the
 * choice: no value means unfiltered, and an empty list means that nothing matches. Unfiltered,
 * source changes are passed on one to one; filtered, the stored row numbers go stale with each
 * change, so the list is rebuilt through Refilter or the filter is dropped.
 */
#include "shell/view/TTitleFilterModel.h"

#include <algorithm>

TTitleFilterModel::TTitleFilterModel(QObject* parent)
    : QAbstractProxyModel(parent)
{
}

void TTitleFilterModel::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    // Without this the old source would go on driving this model after the switch.
    if (QAbstractItemModel* old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    // Unfiltered, one-row changes stay one-row changes: the list need not lay out every row.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) {
            // The begin and end handlers each test Rows, so it must not change between the two
            // signals, or a begin would lack its end.
            if (!Rows)
                beginInsertRows({}, first, last);
        });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!Rows)
            endInsertRows();
        else
            SourceRowsChanged();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) {
            if (!Rows)
                beginRemoveRows({}, first, last);
        });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!Rows)
            endRemoveRows();
        else
            SourceRowsChanged();
    });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!Rows)
            beginResetModel();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        if (!Rows)
            endResetModel();
        else
            SourceRowsChanged();
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to) {
            if (!Rows) {
                emit dataChanged(index(from.row(), 0), index(to.row(), 0));
            } else if (!Rows->empty()) {
                // Filtered, the changed source range is not mapped; all visible rows are reported
                // instead. An empty list has no last row to report, hence the test above.
                emit dataChanged(index(0, 0), index(int(Rows->size()) - 1, 0));
            }
        });
    endResetModel();
}

void TTitleFilterModel::SourceRowsChanged()
{
    if (Refilter)
        Refilter();
    else
        SetRows(std::nullopt);
}

void TTitleFilterModel::SetRows(std::optional<std::vector<int>> rows)
{
    beginResetModel();
    // Callers must pass the source rows in ascending order, because RowOf searches them by
    // bisection.
    Rows = std::move(rows);
    endResetModel();
}

int TTitleFilterModel::RowOf(int sourceRow) const
{
    if (!Rows)
        return sourceRow;
    // With rows 2, 5, 9, source row 5 is found at 1, while 6 stops at the 9 and gives -1.
    const auto it = std::lower_bound(Rows->begin(), Rows->end(), sourceRow);
    return it != Rows->end() && *it == sourceRow ? int(it - Rows->begin()) : -1;
}

int TTitleFilterModel::SourceRowOf(int row) const
{
    if (row < 0)
        return -1;
    if (!Rows)
        return row;
    // The reverse of RowOf: with rows 2, 5, 9, row 2 gives 9 and row 3 gives -1.
    return row < int(Rows->size()) ? (*Rows)[size_t(row)] : -1;
}

QModelIndex TTitleFilterModel::mapToSource(const QModelIndex& proxy) const
{
    if (!proxy.isValid() || !sourceModel())
        return {};
    const int row = SourceRowOf(proxy.row());
    // The source may have shrunk since Rows was set, so a stored row past its end maps to an
    // invalid index.
    return row >= 0 && row < sourceModel()->rowCount() ? sourceModel()->index(row, 0)
                                                       : QModelIndex();
}

QModelIndex TTitleFilterModel::mapFromSource(const QModelIndex& source) const
{
    const int row = source.isValid() ? RowOf(source.row()) : -1;
    // A source row that is filtered out has no place here and yields an invalid index.
    return row >= 0 ? index(row, 0) : QModelIndex();
}

QModelIndex TTitleFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, 0);
}

QModelIndex TTitleFilterModel::parent(const QModelIndex&) const
{
    return {};
}

int TTitleFilterModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    // Filtered, the count comes from the stored list alone, without asking the source.
    return Rows ? int(Rows->size()) : sourceModel()->rowCount();
}

int TTitleFilterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}
