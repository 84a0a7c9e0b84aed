// The running application as the Editor topic sees it, for tests: a real notes document, a
// view that keeps an editor text until it is committed, and a document manager that records
// what it was asked to do. Closing a changed document asks through the desktop seam.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dde/TKDdeApplication.h"
#include "document/TVelDocument.h"
#include "document/TView.h"

class TTestDdeApplication : public TKDdeApplication {
public:
    // user: where the documents ask and show things (not owned); null: nowhere.
    explicit TTestDdeApplication(TKDesktop* user = nullptr)
        : User(user)
    {
        NewDocument();
    }

    void NewDocument()
    {
        ViewOf.reset();
        Doc = std::make_unique<TVelDocument>();
        Doc->SetUser(User);
        Doc->SetDocPath({});
        ViewOf = std::make_unique<TTestView>(*this);
        SelectNote(-1);
    }
    void AddNotes(std::initializer_list<const char*> titles)
    {
        for (const char* title : titles)
            Doc->AddNote(std::make_unique<TVelNote>(title, std::string("text of ") + title));
        Doc->SetDirty(false);
    }
    // Typing in the editor: replaces the selection, nothing reaches the note yet.
    void Type(std::string_view text) { (void)ReplaceSelection(text); }

    bool IsBusy() const override { return Busy; }
    TVelDocument* CurrentDocument() override { return Doc.get(); }
    bool OpenPath(std::string_view path, TOpenMode mode, TKDesktop&) override
    {
        Calls.push_back(
            "OpenPath(" + std::string(path) + (mode == TOpenMode::ViewOnly ? ", view-only)" : ")"));
        return OpenSucceeds;
    }
    bool FileNew() override
    {
        Calls.push_back("FileNew");
        if (OnFileNew)
            OnFileNew();
        if (!NewSucceeds || !Doc->CanClose())
            return false;
        NewDocument();
        return true;
    }
    bool SaveDocAs(std::string_view path, bool encrypt) override
    {
        Calls.push_back("SaveDocAs(" + std::string(path) + (encrypt ? ", encrypted)" : ")"));
        return SaveSucceeds;
    }
    void PostExit() override
    {
        Calls.push_back("PostExit");
        if (OnPostExit)
            OnPostExit();
    }

    int CurrentNote() const override { return Current; }
    void CommitNote(bool force) override
    {
        if (Current < 0)
            return;
        Doc->SetNoteCaret(Current, static_cast<uint32_t>(SelStart));
        if (Modified || force)
            Doc->SetNoteText(Current, Editor);
        Modified = false;
    }
    void SelectNote(int index) override
    {
        const TVelNote* note = Doc->GetNote(index);
        Current = note ? index : -1;
        Editor = note ? note->Text() : std::string();
        SelStart = SelEnd = note ? std::min<size_t>(note->Caret(), Editor.size()) : 0;
        Modified = false;
    }

    size_t EditorTextLength() const override { return Editor.size(); }
    size_t EditorSelectionLength() const override { return SelEnd - SelStart; }
    bool SetEditorText(std::string_view text) override
    {
        if (Refuse)
            return false;
        Editor = text;
        SelStart = SelEnd = Editor.size();
        Modified = true;
        return true;
    }
    bool ReplaceSelection(std::string_view text) override
    {
        if (Refuse)
            return false;
        Editor.replace(SelStart, SelEnd - SelStart, text);
        SelStart = SelEnd = SelStart + text.size();
        Modified = true;
        return true;
    }
    void CutSelection() override
    {
        CopySelection();
        (void)ReplaceSelection({});
    }
    void CopySelection() override { Clipboard = Editor.substr(SelStart, SelEnd - SelStart); }
    void PasteText() override { (void)ReplaceSelection(Clipboard); }

    TKDesktop* User;
    std::unique_ptr<TVelDocument> Doc;
    int Current = -1;
    std::string Editor;
    size_t SelStart = 0;
    size_t SelEnd = 0;
    bool Modified = false;
    bool Refuse = false; // the editor turns every text down, as a full one would
    std::string Clipboard;

    std::vector<std::string> Calls;
    bool OpenSucceeds = true;
    bool Busy = false; // a dialog of the user's is open
    bool NewSucceeds = true; // false: the manager keeps the old document (a refused close)
    bool SaveSucceeds = true;
    std::function<void()> OnFileNew; // runs inside FileNew, as a nested message loop would
    std::function<void()> OnPostExit;

private:
    // Follows the document's notifications as the notes view does.
    class TTestView : public TView {
    public:
        explicit TTestView(TTestDdeApplication& app)
            : TView(*app.Doc)
            , App(app)
        {
        }
        bool Notify(int event, std::intptr_t item) override
        {
            switch (event) {
            case vnCommit:
                App.CommitNote(item != 0);
                return true;
            case vnRevert:
                App.SelectNote(App.Current);
                return true;
            case vnIsDirty:
                return App.Modified;
            case TVelDocument::vnNoteAdded:
                App.SelectNote(static_cast<int>(item));
                return true;
            case TVelDocument::vnNoteMoved:
                App.SelectNote(reinterpret_cast<const TVelDocument::TNoteMove*>(item)->New);
                return true;
            case TVelDocument::vnNotesReloaded:
                App.SelectNote(App.Doc->NoteCount() ? 0 : -1);
                return true;
            default:
                return true;
            }
        }

    private:
        TTestDdeApplication& App;
    };
    std::unique_ptr<TTestView> ViewOf;
};
