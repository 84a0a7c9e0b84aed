/*
 * Presents the document's notes as a flat list, fetching titles on demand and keeping its own row
 * count. That count changes only between the begin and end calls of the four update methods, so
 * attached views see each change announced properly even though the document has already made it.
 */
#include "shell/view/TNoteListModel.h"

#include "document/TVelDocument.h"
#include "shell/view/TEditorTextAdapter.h"

TNoteListModel::TNoteListModel(TVelDocument& document, QObject* parent)
    : QAbstractListModel(parent)
    , Document(document)
{
}

int TNoteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Rows;
}

QModelIndex TNoteListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || row >= Rows || column != 0 || parent.isValid())
        return {};
    return createIndex(row, 0);
}

QVariant TNoteListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    // An invalid index or a missing note yields an empty value.
    const TVelNote* note = index.isValid() ? Document.GetNote(index.row()) : nullptr;
    if (!note)
        return {};
    // A title is one line; a line break read from a file must not make a row taller.
    QString title = EditorText::FromNote(note->Title());
    title.replace(u'\n', u' ');
    return title;
}

void TNoteListModel::NoteInserted(int row)
{
    // Views must still see the old count at this point; Rows grows only after the announcement.
    beginInsertRows({}, row, row);
    ++Rows;
    endInsertRows();
}

void TNoteListModel::NoteRemoved(int row)
{
    // A row the list does not show, for instance after Clear, is ignored.
    if (row < 0 || row >= Rows)
        return;
    beginRemoveRows({}, row, row);
    --Rows;
    endRemoveRows();
}

void TNoteListModel::Clear()
{
    beginResetModel();
    Rows = 0;
    endResetModel();
}

void TNoteListModel::Fill()
{
    beginResetModel();
    Rows = static_cast<int>(Document.NoteCount());
    endResetModel();
}
