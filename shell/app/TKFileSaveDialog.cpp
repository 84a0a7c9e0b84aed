#include "shell/app/TKFileSaveDialog.h"

#include <QCheckBox>

TKFileSaveDialog::TKFileSaveDialog(QWidget* owner, TFileDialogData& data)
    : TKFileOpenDialog(owner, data)
    , EncryptBox(new QCheckBox(tr("&Encrypt"), this))
{
    setWindowTitle(tr("Save"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !Data.OverwritePrompt);
    EncryptBox->setChecked(Data.Encrypt);
    AddCheckBox(EncryptBox);
    connect(EncryptBox, &QCheckBox::toggled, this, [this](bool on) { Data.Encrypt = on; });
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
