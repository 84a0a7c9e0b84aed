/*
 * Adapts the Open dialog to saving and picks the dialog that matches the request's kind. The base
 * constructor fills in types and folder from the shared data, then this one switches the mode;
 * after the modal run the answers are read back into the same data, on Cancel too.
 */
#include "shell/app/TKFileSaveDialog.h"

#include <QCheckBox>
#include <QFile>

#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "platform/TKSafeSave.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

TKFileSaveDialog::TKFileSaveDialog(QWidget* owner, TFileDialogData& data)
    : TKFileOpenDialog(owner, data)
    , EncryptBox(new QCheckBox(tr("&Encrypt"), this))
{
    setWindowTitle(tr("Save"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !Data.OverwritePrompt);
    // Set before the signal is connected, so only later toggles write to Data.
    EncryptBox->setChecked(Data.Encrypt);
    AddCheckBox(EncryptBox);
    connect(EncryptBox, &QCheckBox::toggled, this, [this](bool on) { Data.Encrypt = on; });
}

void TKFileSaveDialog::accept()
{
    const QStringList files = selectedFiles();
    const std::string path
        = files.isEmpty() ? std::string() : QFile::encodeName(files.front()).toStdString();
    // Tested before the base accept, so the user is not asked about overwriting a file that would
    // then be refused.
    if (!path.empty() && IsWriteProtected(path)) {
        ShowFileMessage(Desktop(), IdsReadOnlyChosen, path, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TKFileOpenDialog::accept();
}

bool TKFileSaveDialog::Run()
{
    const bool ok = exec() == QDialog::Accepted;
    ReadBack();
    Data.Encrypt = EncryptBox->isChecked();
    return ok && !Data.Path.empty();
}

bool TQtFileChooser::Choose(TFileDialogData& data)
{
    if (data.Kind == TFileDialogData::TKind::Save)
        return TKFileSaveDialog(Owner, data).Run();
    return TKFileOpenDialog(Owner, data).Run();
}
