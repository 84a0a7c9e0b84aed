// The commands of the notes view and their enablers: the note commands, Select All, Timestamp,
// Fill Text and the add-on items (the dialogs' commands are TViewDialogs'). Every command that
// changes the set of notes commits the editor first; the document's notifications then bring
// the view up to date.
#pragma once

#include <memory>

#include "model/TNoteArray.h"
#include "shell/base/TCommandTarget.h"
#include "shell/view/TNoteClipboard.h"

class TVelDocument;
class TVelNote;
class TVelView;
class TViewDialogs;

class TNoteCommands {
public:
    // dialogs: where the text prompt of Add and Rename comes from.
    TNoteCommands(TVelView& view, TViewDialogs& dialogs);
    ~TNoteCommands();

    bool Process(int id);
    bool Enable(TCommandEnabler& ce);
    // Also the title list's double click.
    void Rename();

    void SetClipboard(TKTextClipboard* clipboard);

private:
    void Add();
    void CopyNote();
    void CutNote();
    void PasteNote();
    void DeleteNote();
    void Duplicate();
    void Revert();
    void AddRecorded(std::unique_ptr<TVelNote> note);
    void DeleteRecorded(int position);
    std::string DuplicateTitle(const std::string& title) const;
    void GoTo(int index);
    void SelectAll();
    void Timestamp();
    void FillText();
    void RunAddOn(unsigned k);
    bool EnableAddOn(TCommandEnabler& ce);
    bool HasCurrent() const;
    // Where the named note is now; -1 once it is gone. Commands that ask first act on the note
    // they named, which other commands may have moved or deleted while the question was up.
    int PositionOf(const TNoteKey& named) const;
    bool Writable() const;

    TVelView& View;
    TVelDocument& Doc;
    TViewDialogs& Dialogs;
    TNoteClipboard Clipboard;
};
