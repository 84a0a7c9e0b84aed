// The Open dialog of the document manager: Qt's own file dialog with one type filter per
// template, starting in the chosen type's directory, and the Read Only box below the fields.
#pragma once

#include <QFileDialog>

#include "shell/app/TFileChooser.h"

class QCheckBox;

class TKFileOpenDialog : public QFileDialog {
public:
    TKFileOpenDialog(QWidget* owner, TFileDialogData& data);
    // Runs modally; true on OK, with data filled in.
    bool Run();

protected:
    // Shared by the Save dialog: filters, start directory, default extension, type tracking.
    void SetUpTypes();
    void AddCheckBox(QCheckBox* box);
    void ReadBack();
    // The type box follows a typed name whose extension is a known type's.
    void FollowTypedName(const QString& name);

    TFileDialogData& Data;

private:
    QCheckBox* ReadOnlyBox = nullptr;
    bool Following = false;
};

// The default extension of a template as typed names receive it.
QString DefaultSuffixOf(const TDocTemplate* docTemplate);
