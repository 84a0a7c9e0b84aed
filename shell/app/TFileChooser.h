// What the document manager asks of a file dialog: the candidate file types in filter order,
// the one preselected, and back the chosen path and type with the Read Only (Open) or Encrypt
// (Save) box. The program runs the Qt dialogs; tests answer with a script.
#pragma once

#include <string>
#include <vector>

class TDocTemplate;

struct TFileDialogData {
    enum class TKind { Open, Save };
    TKind Kind = TKind::Open;
    std::vector<TDocTemplate*> Templates; // not owned, in filter order
    int Selected = 0; // in: preselected type; out: the type chosen last
    std::string Path; // out: the chosen file, absolute
    std::string StartPath; // in: the file proposed (its folder and name); empty: the type's folder
    bool ReadOnly = false; // Open: the Read Only box after the dialog
    bool Encrypt = false; // Save: the Encrypt box, in and out
    bool OverwritePrompt = true; // Save: ask before replacing a file
};

class TFileChooser {
public:
    virtual ~TFileChooser() = default;
    // True when the user confirmed a file.
    virtual bool Choose(TFileDialogData& data) = 0;
};
