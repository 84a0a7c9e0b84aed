// The forms of the Autodial (1003) and Autodial Setup (1004) dialogs over the records of
// autodial/AutodialDialogs.h. Edits refuse typed characters outside their filters, and OK is
// refused, with the framework's message, while a field still holds one (a number taken from a
// note may bring letters in). TQtAutodialForms runs them for RunAutodialDialog and
// RunAutodialSetup.
#pragma once

#include <QDialog>

#include "autodial/AutodialDialogs.h"
#include "shell/dialogs/DialogHelp.h"

class QCheckBox;
class QLineEdit;
class QListWidget;

class TAutodialDlg : public QDialog {
public:
    TAutodialDlg(QWidget* parent, TAutodialDlgXfer& xfer, TDialogHelp help = {});
    void accept() override;

private:
    TAutodialDlgXfer& Xfer;
    QLineEdit* Number;
    QLineEdit* Prefix;
    QCheckBox* UsePrefix;
};

class TAutodialSetupDlg : public QDialog {
public:
    TAutodialSetupDlg(QWidget* parent, TAutodialSetupDlgXfer& xfer, TDialogHelp help = {});
    void accept() override;

private:
    TAutodialSetupDlgXfer& Xfer;
    QListWidget* Ports;
    QListWidget* Speeds;
    QLineEdit* Prefix;
    QLineEdit* IntlPrefix;
    QLineEdit* ModemInit;
    QCheckBox* Pulse;
};

class TQtAutodialForms : public TAutodialForms {
public:
    // user: where dialling shows its messages (not owned); help: what the Help buttons ask
    // (empty: nothing).
    TQtAutodialForms(QWidget* parent, TKDesktop& user, TDialogHelp help = {});
    bool RunAutodialDlg(TAutodialDlgXfer& xfer) override;
    bool RunAutodialSetupDlg(TAutodialSetupDlgXfer& xfer) override;
    TKDesktop& User() override { return Shown; }

private:
    QWidget* Parent;
    TKDesktop& Shown;
    TDialogHelp Help;
};
