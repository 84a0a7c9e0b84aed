// Between the title list and its model: without a filter every row passes through one to one
// (each insertion and removal forwarded as it happens); with one, only the rows of the notes the
// filter lets through show, in order. A change to the notes while filtering asks the owner for
// the filter's new rows (through Refilter), since positions shift under them.
#pragma once

#include <QAbstractProxyModel>
#include <functional>
#include <optional>
#include <vector>

class TTitleFilterModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TTitleFilterModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QModelIndex index(
        int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;

    // The source rows to show, ascending; nullopt shows every row.
    void SetRows(std::optional<std::vector<int>> rows);
    bool Filtering() const { return Rows.has_value(); }
    // The row showing source row, or -1 when the filter hides it.
    int RowOf(int sourceRow) const;
    // The source row shown in row, or -1.
    int SourceRowOf(int row) const;

    // Called after the source's rows changed while filtering; it should call SetRows.
    std::function<void()> Refilter;

private:
    void SourceRowsChanged();

    std::optional<std::vector<int>> Rows;
};
