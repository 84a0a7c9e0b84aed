#include "shell/app/TKFileOpenDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

#include "document/TDocTemplate.h"

QString DefaultSuffixOf(const TDocTemplate* docTemplate)
{
    // Lower case: the filters are "*.vel" and Linux names are case-sensitive, so "NOTES.VEL"
    // would look foreign beside every other file of the type.
    return docTemplate ? QString::fromStdString(docTemplate->DefaultExt()).toLower() : QString();
}

TKFileOpenDialog::TKFileOpenDialog(QWidget* owner, TFileDialogData& data)
    : QFileDialog(owner)
    , Data(data)
{
    // Qt's own widget dialog, so the program's check boxes fit into it.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle(tr("Open"));
    // For a Save request no box is made; ReadOnlyBox stays null and ReadBack leaves ReadOnly
    // alone.
    if (Data.Kind == TFileDialogData::TKind::Open) {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        ReadOnlyBox = new QCheckBox(tr("&Read Only"), this);
        ReadOnlyBox->setChecked(Data.ReadOnly);
        AddCheckBox(ReadOnlyBox);
    }
    SetUpTypes();
}

void TKFileOpenDialog::SetUpTypes()
{
    QStringList filters;
    for (const TDocTemplate* t : Data.Templates)
        filters << QString::fromStdString(t->Description() + " (" + t->Filter() + ")")
                       .replace(';', ' ');
    // The description already names the pattern: "Vel Files (*.vel)" is shown once.
    for (int i = 0; i < filters.size(); ++i) {
        const TDocTemplate* t = Data.Templates[i];
        if (!t->Description().empty() && t->Description().find(t->Filter()) != std::string::npos)
            filters[i] = QString::fromStdString(t->Description());
    }
    // Opening may look at every file; the name's extension, else the type last chosen, still
    // decides how it is read.
    if (Data.Kind == TFileDialogData::TKind::Open)
        filters << tr("All Files (*)");
    setNameFilters(filters);
    if (Data.Selected < 0 || Data.Selected >= static_cast<int>(Data.Templates.size()))
        Data.Selected = 0;
    if (!filters.isEmpty())
        selectNameFilter(filters[Data.Selected]);
    const TDocTemplate* selected = Data.Templates.empty() ? nullptr : Data.Templates[Data.Selected];
    const QString start = selected && !selected->Directory().empty()
        ? QString::fromStdString(selected->Directory())
        : QDir::currentPath();
    setDefaultSuffix(DefaultSuffixOf(selected));
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        const int index = nameFilters().indexOf(filter);
        if (index < 0 || index >= static_cast<int>(Data.Templates.size()))
            return;
        Data.Selected = index;
        setDefaultSuffix(DefaultSuffixOf(Data.Templates[index]));
    });
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &TKFileOpenDialog::FollowTypedName);
    const QString proposed = QFile::decodeName(QByteArray::fromStdString(Data.StartPath));
    const QFileInfo proposedInfo(proposed);
    if (!proposed.isEmpty() && proposedInfo.absoluteDir().exists()) {
        setDirectory(proposedInfo.absolutePath());
        selectFile(proposedInfo.fileName());
        FollowTypedName(proposedInfo.fileName());
    } else {
        setDirectory(start);
    }
}

void TKFileOpenDialog::FollowTypedName(const QString& name)
{
    // A name of a known type moves the type box to it; any other name leaves the box alone.
    const std::string typed = QFile::encodeName(name).toStdString();
    const int count = static_cast<int>(Data.Templates.size());
    // Following stops the nested call that setText below sets off through textChanged. A selected
    // type that already matches is kept, so where two types share an extension the user's choice
    // stands.
    if (Following || typed.empty()
        || (Data.Selected >= 0 && Data.Selected < count
            && Data.Templates[Data.Selected]->MatchesPath(typed)))
        return;
    // The first match in filter order wins. With "*.vel" and "*.txt" and the first selected,
    // typing "a.txt" passes over 0 and selects 1.
    for (int i = 0; i < count; ++i) {
        if (!Data.Templates[i]->MatchesPath(typed) || i >= nameFilters().size())
            continue;
        Following = true;
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Read before the filter changes, because setText moves the cursor to the end and typing
        // would go on in the wrong place.
        const int cursor = edit ? edit->cursorPosition() : 0;
        selectNameFilter(nameFilters()[i]);
        // Changing the filter rewrites the name's extension in save mode; keep what was typed.
        if (edit && edit->text() != name) {
            edit->setText(name);
            edit->setCursorPosition(cursor);
        }
        // Done by hand, since the filterSelected handler doesn't run for a change made in code.
        Data.Selected = i;
        setDefaultSuffix(DefaultSuffixOf(Data.Templates[i]));
        Following = false;
        return;
    }
}

void TKFileOpenDialog::AddCheckBox(QCheckBox* box)
{
    // rowCount() is the first row past the existing ones, so the box goes below everything, across
    // the full width.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
}

void TKFileOpenDialog::ReadBack()
{
    const QStringList files = selectedFiles();
    Data.Path = files.isEmpty() ? std::string() : QFile::encodeName(files.front()).toStdString();
    const int index = nameFilters().indexOf(selectedNameFilter());
    if (index >= 0 && index < static_cast<int>(Data.Templates.size()))
        Data.Selected = index;
    if (ReadOnlyBox)
        Data.ReadOnly = ReadOnlyBox->isChecked();
}

bool TKFileOpenDialog::Run()
{
    const bool ok = exec() == QDialog::Accepted;
    // Also done after Cancel, so the caller learns the type chosen last. Path may be filled then
    // too; only the return value says whether a file was confirmed.
    ReadBack();
    return ok && !Data.Path.empty();
}
