// The title list's items: row i shows the title of the document's note i. The model keeps only
// its row count; titles are read from the document when the list paints a row, so adding or
// removing one note costs the same at any number of notes. The view tells the model of each
// change after the document made it (notifications 100-104).
#pragma once

#include <QAbstractListModel>

class TVelDocument;

class TNoteListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TNoteListModel(TVelDocument& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Asked for every row painted and every key or click; answers without the base class's row
    // and column count calls.
    QModelIndex index(
        int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void NoteInserted(int row);
    void NoteRemoved(int row);
    // Empties the list (Fill with zero rows) or shows every note of the document.
    void Clear();
    void Fill();

private:
    TVelDocument& Document;
    int Rows = 0;
};
