// The commands of the notes view and their enablers: the note commands, Select All, Timestamp,
// Fill Text, the add-on items, and the hand-offs to search and dialling. Every command that
// changes the set of notes commits the editor first; the document's notifications then bring
// the view up to date.
#pragma once

#include <memory>

#include "shell/base/TCommandTarget.h"
#include "shell/view/TNoteClipboard.h"

class TAutodialForms;
class TKSearchForms;
class TSearchCommands;
class TSearchDialogs;
class TVelDocument;
class TVelView;
class TViewForms;

class TNoteCommands {
public:
    explicit TNoteCommands(TVelView& view);
    ~TNoteCommands();

    bool Process(int id);
    bool Enable(TCommandEnabler& ce);
    // Also the title list's double click.
    void Rename();

    void SetForms(TKSearchForms* forms, TAutodialForms* autodialForms);
    void SetClipboard(TKTextClipboard* clipboard);

private:
    void Add();
    void CopyNote();
    void CutNote();
    void PasteNote();
    void DeleteNote();
    void Duplicate();
    void Revert();
    void GoTo(int index);
    void SelectAll();
    void Timestamp();
    void FillText();
    void RunAddOn(unsigned k);
    void Autodial();
    bool EnableAddOn(TCommandEnabler& ce);
    bool HasCurrent() const;
    bool Writable() const;

    TVelView& View;
    TVelDocument& Doc;
    std::unique_ptr<TViewForms> QtForms;
    TKSearchForms* Forms;
    TAutodialForms* DialForms;
    std::unique_ptr<TSearchDialogs> SearchDialogs;
    std::unique_ptr<TSearchCommands> Search;
    TNoteClipboard Clipboard;
};
