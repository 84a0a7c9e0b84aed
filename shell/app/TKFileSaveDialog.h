// The Save dialog of the document manager: the Open dialog's types and directories in save
// mode, the overwrite question, and the program's own "&Encrypt" box. It never returns a
// write-protected file: choosing one says so and keeps the dialog open.
#pragma once

#include "shell/app/TKFileOpenDialog.h"

class TKFileSaveDialog : public TKFileOpenDialog {
public:
    TKFileSaveDialog(QWidget* owner, TFileDialogData& data);
    bool Run();

protected:
    void accept() override;

private:
    QCheckBox* EncryptBox;
};

// Runs the Open or the Save dialog over owner, after data's kind.
class TQtFileChooser : public TFileChooser {
public:
    explicit TQtFileChooser(QWidget* owner = nullptr)
        : Owner(owner)
    {
    }
    void SetOwner(QWidget* owner) { Owner = owner; }
    bool Choose(TFileDialogData& data) override;

private:
    QWidget* Owner;
};
