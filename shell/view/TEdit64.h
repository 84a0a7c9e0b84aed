// The editor of the current note: plain text wrapped at the right edge with no horizontal
// scroll bar, the selection drawn alike with and without the focus, and the note's limit of
// 63,999 bytes. Everything that enters (keys, paste, drops, input methods) is checked first:
// text a note cannot hold in Windows-1252 is refused with a message naming it, text over the
// limit with a beep and a message giving the limit. It handles the Edit menu commands itself while
// it has the focus.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>
#include <functional>
#include <vector>

#include "shell/base/TCommandTarget.h"
#include "shell/view/ContextMenu.h"

class TEdit64 : public QPlainTextEdit, public TCommandTarget, public TContextMenuHolder {
    Q_OBJECT
public:
    // Whether the note's file can store any character; when it says no, text Windows-1252
    // cannot hold is refused by name. Unset: any text is taken.
    std::function<bool()> HoldsAnyText;
    // Asked when such text comes in: true when the user moved the file to a version that holds
    // it (the text then goes in). Unset: the characters are refused by name.
    std::function<bool(const std::vector<char32_t>& characters)> OfferUpgrade;

    explicit TEdit64(QWidget* parent);

    // The editor's text with every line break as '\n'.
    QString Text() const;
    // Bytes the text takes in a note (line breaks count two).
    int NoteLength() const;
    // Replaces the selection as one undo step, keeping the history before it; false (nothing
    // changed) when the result would pass the limit. Inside an undo group, replacements with no
    // other change between them join one step.
    bool ReplaceSelection(const QString& text);
    // While one lives, the editor's replacements form one undo step (a Replace All run).
    class TUndoGroup {
    public:
        explicit TUndoGroup(TEdit64& edit);
        ~TUndoGroup();
        TUndoGroup(const TUndoGroup&) = delete;
        TUndoGroup& operator=(const TUndoGroup&) = delete;

    private:
        TEdit64& Edit;
    };
    bool IsModified() const { return document()->isModified(); }
    void SetModified(bool modified) { document()->setModified(modified); }
    // Sets the tab interval in twips, drawn at the screen's resolution.
    void SetTabSize(int twips);

    // Keys the program's accelerators own even while the editor has the focus.
    void SetProgramKeys(QList<QKeySequence> keys) { ProgramKeys = std::move(keys); }

    // Where Undo and Redo (CM_EDITUNDO, CM_EDITREDO) go instead of this editor's document.
    void SetUndo(std::function<bool(int)> run, std::function<bool(int)> can)
    {
        RunUndo = std::move(run);
        CanUndo = std::move(can);
    }

    bool ProcessCommand(int id) override;
    bool EnableCommand(TCommandEnabler& ce) override;

signals:
    // Shift+Tab: Tab itself is typed into the note, so this is the way out by keyboard.
    void BacktabPressed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class TRefused { Whole, LeaveOut };
    // Whether text may replace the selection; refuses it (message or beep) otherwise. With
    // LeaveOut, characters the file cannot hold are taken out of text and the rest may go in.
    bool AcceptInsertion(QString& text, TRefused refused);
    // Whether text may replace the selection within the note's limit; says the limit otherwise.
    bool WithinLimit(const QString& text);

    QList<QKeySequence> ProgramKeys;
    std::function<bool(int)> RunUndo, CanUndo;
    int UndoGroups = 0; // open TUndoGroups
    // The document's state after the group's last replacement: a later one joins it only if
    // nothing else changed (and no new text was loaded) in between.
    int GroupRevision = -1;
    int GroupSteps = -1;
};
