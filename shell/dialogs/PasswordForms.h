// The forms of the File Options (1016), Set Password (1012) and Get Password (1013) dialogs over
// the records of document/PasswordDialogs.h. Password edits hide what is typed and take 20
// characters. TQtPasswordForms is what the application's documents ask through (PromptsOver)
// and what it hands to RunFileOptions.
#pragma once

#include <QDialog>

#include "document/PasswordDialogs.h"
#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "shell/dialogs/DialogHelp.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TFileOptsDlg : public QDialog {
public:
    TFileOptsDlg(QWidget* parent, TFileOptsDlgXfer& xfer, TDialogHelp help = {});
    void accept() override;

private:
    void EncryptedToggled();
    void EnablePasswords();

    TFileOptsDlgXfer& Xfer;
    QCheckBox* Encrypted;
    QLabel* PasswordLabel;
    QLineEdit* Password;
    QLabel* ConfirmLabel;
    QLineEdit* Confirm;
    QGroupBox* Protection;
    QRadioButton* Strong;
    QRadioButton* Legacy;
    QCheckBox* ReadOnly;
};

class TSetPasswordDlg : public QDialog {
public:
    TSetPasswordDlg(QWidget* parent, TSetPasswordDlgXfer& xfer);
    void accept() override;

private:
    TSetPasswordDlgXfer& Xfer;
    QLineEdit* Password;
    QLineEdit* Confirm;
};

class TGetPasswordDlg : public QDialog {
public:
    TGetPasswordDlg(QWidget* parent, TGetPasswordDlgXfer& xfer);
    void accept() override;

private:
    TGetPasswordDlgXfer& Xfer;
    QLineEdit* Password;
};

class TQtPasswordForms : public TPasswordForms {
public:
    // The dialogs open over parent (may be null); help: what the Help button asks.
    explicit TQtPasswordForms(QWidget* parent, TDialogHelp help = {});
    bool RunFileOptsDlg(TFileOptsDlgXfer& xfer) override;
    bool RunSetPasswordDlg(TSetPasswordDlgXfer& xfer) override;
    bool RunGetPasswordDlg(TGetPasswordDlgXfer& xfer) override;
    TKDesktop& User() override { return Desktop(); }

private:
    QWidget* Parent;
    TDialogHelp Help;
};
