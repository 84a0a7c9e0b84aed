// Interim forms of the password questions, until the dialogs proper are written: simple input
// boxes for the Get and Set Password questions and a small form for File Options, each with
// OK as default and Cancel. The rules behind them are the core's (notes/PasswordDialogs.h).
#pragma once

#include "notes/PasswordDialogs.h"

class QWidget;

class TInterimPasswordForms : public TPasswordForms {
public:
    explicit TInterimPasswordForms(QWidget* owner = nullptr)
        : Owner(owner)
    {
    }
    void SetOwner(QWidget* owner) { Owner = owner; }

    bool RunFileOptsDlg(TFileOptsDlgXfer& xfer) override;
    bool RunSetPasswordDlg(TSetPasswordDlgXfer& xfer) override;
    bool RunGetPasswordDlg(TGetPasswordDlgXfer& xfer) override;

private:
    QWidget* Owner;
};
