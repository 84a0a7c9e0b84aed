// The form of the Editor Setup dialog (template 1005) over the rules of settings/EditorSetup.h.
// OK checks the Period, Title List and Tab Size edits in that order and keeps the dialog open at
// the first refused one; the font buttons choose pending fonts at once, whatever the outcome.
#pragma once

#include <QDialog>

#include "settings/EditorSetup.h"
#include "shell/dialogs/DialogHelp.h"
#include "shell/dialogs/QtFonts.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class TEditSetupDlg : public QDialog {
public:
    TEditSetupDlg(QWidget* parent, TEditSetupDlgXfer& xfer, TEditorConfig& config,
        TKFontPicker& picker, TDialogHelp help = {});
    void accept() override;

private:
    void PickFont(TEditorFontRole role);

    TEditSetupDlgXfer& Xfer;
    TEditorConfig& Config;
    TKFontPicker& Picker;
    TQtFontWindow FontOwner;
    TEditSetupValidators Validators;
    QCheckBox* Autosave;
    QLineEdit* SavePeriod;
    QLineEdit* ListSize;
    QLineEdit* TabSize;
    QCheckBox* MakeBackups;
};

// Runs the form over parent for RunEditorSetup (config: the settings the font buttons change;
// help: what the Help button asks).
class TQtEditSetupForms : public TEditSetupForms {
public:
    explicit TQtEditSetupForms(
        QWidget* parent, TEditorConfig& config = EditorConfig, TDialogHelp help = {});
    bool RunEditSetupDlg(TEditSetupDlgXfer& xfer) override;

private:
    QWidget* Parent;
    TEditorConfig& Config;
    TQtFontPicker Picker;
    TDialogHelp Help;
};
