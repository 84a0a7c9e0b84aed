// What the "Editor" topic needs of the running application: the current notes document, the
// document manager's open, new and save-as operations, the notes view's current note and the
// view's editor. The shell implements it over its document manager and view; tests use an
// in-memory one. Texts are Windows-1252 bytes; paths are the file system's bytes. Each operation
// behaves as the user's own command would, its messages and its question about unsaved changes
// included.
#pragma once

#include <cstddef>
#include <string_view>

class TKDesktop;
class TVelDocument;

class TKDdeApplication {
public:
    enum class TOpenMode { Edit, ViewOnly };

    virtual ~TKDdeApplication() = default;

    // True while the user is in a dialog, message box, file dialog, print job or preview of the
    // program: changes from other programs wait until the user is done.
    virtual bool IsBusy() const { return false; }

    // True once the user confirmed closing the program: a change made now would be lost with
    // the document, so it is refused.
    virtual bool IsClosing() const { return false; }
    // Between these the changes come from another program: the notes view keeps the user's
    // note, caret, scroll and focus. Pairs nest.
    virtual void BeginOutsideChange() { }
    virtual void EndOutsideChange() { }

    // Tells the user text (UTF-8) without waiting for an answer: the message of a command of
    // another program's that failed, shown once that program has had its answer.
    virtual void ShowNotice(std::string_view text) { (void)text; }

    // The open notes document; null only while the document manager is replacing it.
    virtual TVelDocument* CurrentDocument() = 0;
    // The document manager's OpenPath(path, 0, view-only): an empty path shows the Open dialog,
    // the path of the open document is refused with "Document already loaded.". Its messages
    // and questions go to messages. True when a document was opened.
    virtual bool OpenPath(std::string_view path, TOpenMode mode, TKDesktop& messages) = 0;
    // The document manager's New command: closes the current document, asking to save it when
    // it is changed, and starts a new one. True when a new document took its place.
    virtual bool FileNew() = 0;
    // The document manager's SaveDocAs(path, encrypt); an empty path is no path.
    virtual bool SaveDocAs(std::string_view path, bool encrypt) = 0;
    // Posts the Exit command (24310) to the notes view's window; it runs after this returns.
    virtual void PostExit() = 0;

    // The notes view: the position of the note in the editor, or -1.
    virtual int CurrentNote() const = 0;
    // CommitNote: stores the editor's changed text and caret into the current note.
    virtual void CommitNote(bool force) = 0;
    // SelectNote: shows note index (or none, -1) in the editor.
    virtual void SelectNote(int index) = 0;

    // The editor, in bytes.
    virtual size_t EditorTextLength() const = 0;
    virtual size_t EditorSelectionLength() const = 0;
    // Both mark the editor modified, as typing would; the text reaches the note when committed.
    // False when the editor refused the text (nothing changed).
    [[nodiscard]] virtual bool SetEditorText(std::string_view text) = 0;
    [[nodiscard]] virtual bool ReplaceSelection(std::string_view text) = 0;
    virtual void CutSelection() = 0;
    virtual void CopySelection() = 0;
    // Pastes the clipboard's text within the editor's limit, as the editor's Paste does.
    virtual void PasteText() = 0;
};
