/*
 * Typed keys, input method commits, pastes and drops pass through AcceptInsertion, which settles
 * unstorable characters first and then asks WithinLimit, before the document is touched.
 * ReplaceSelection makes the limit check alone and can join its edits into one undo step while a
 * TUndoGroup lives. Menu commands arrive through EnableCommand and ProcessCommand, whose false
 * answer leaves the command to the next target on the route. Once SetUndo has supplied its
 * callbacks, Undo and Redo go to them from both the keyboard and the menu, bypassing the
 * document's own history.
 */
#include "shell/view/TEdit64.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "resources/CommandIds.h"
#include "settings/Messages.h"
#include "settings/Units.h"
#include "shell/view/TEditorTextAdapter.h"
#include "shell/view/TSteadyScrollBar.h"

namespace {

// Qt hands out raw and selected text with U+2029 between blocks and U+2028 for a break within one.
// Each is swapped for a single '\n', so positions in the text do not shift.
QString WithBreaks(QString text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace

TEdit64::TEdit64(QWidget* parent)
    : QPlainTextEdit(parent)
    // A focused text edit claims these through ShortcutOverride; the command table gives them
    // to Add note and Clear All.
    , ProgramKeys { QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_Delete) }
{
    setObjectName(QStringLiteral("NoteEditor"));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the wrap width the same when a note grows past one screen.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBar(new TSteadyScrollBar(Qt::Vertical, this));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setTabChangesFocus(false);
    // Copying the two selection colours from the Active group into the Inactive one is what keeps
    // the selection looking the same once the focus is elsewhere.
    QPalette colours = palette();
    for (const QPalette::ColorRole role : { QPalette::Highlight, QPalette::HighlightedText })
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
}

QString TEdit64::Text() const
{
    // toPlainText would turn no-break spaces into spaces.
    return WithBreaks(document()->toRawText());
}

int TEdit64::NoteLength() const
{
    const QTextDocument* doc = document();
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

bool TEdit64::ReplaceSelection(const QString& text)
{
    // Checked before any edit block is opened, so a refusal leaves text, selection and undo
    // history as they were.
    if (!WithinLimit(text))
        return false;
    QTextDocument* doc = document();
    QTextCursor cursor = textCursor();
    // Joining is right only if the last change was this group's own: a typed character or an undo
    // in between alters the revision or the step count. The -1 set when a group opens matches
    // neither, so its first replacement starts a new step and earlier history stays separate.
    const bool join = UndoGroups > 0 && doc->revision() == GroupRevision
        && doc->availableUndoSteps() == GroupSteps && GroupSteps > 0;
    if (join)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    // textCursor() returned a copy; putting it back moves the visible caret behind the inserted
    // text.
    setTextCursor(cursor);
    doc->setModified(true);
    if (UndoGroups > 0) {
        // Read after endEditBlock, so that the values include this replacement and the next one
        // can recognise it.
        GroupRevision = doc->revision();
        GroupSteps = doc->availableUndoSteps();
    }
    return true;
}

// The outermost group alone resets the remembered state; a nested group goes on joining the step
// of the one around it. The editor must outlive the group, which holds a reference to it.
TEdit64::TUndoGroup::TUndoGroup(TEdit64& edit)
    : Edit(edit)
{
    if (Edit.UndoGroups++ == 0)
        Edit.GroupRevision = Edit.GroupSteps = -1;
}

TEdit64::TUndoGroup::~TUndoGroup()
{
    --Edit.UndoGroups;
}

void TEdit64::SetTabSize(int twips)
{
    const QScreen* screen = this->screen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchX()) : logicalDpiX();
    // An inch is 1440 twips, so 720 twips at 96 dpi give 720 * 96 / 1440 = 48 pixels.
    setTabStopDistance(MulDiv(twips, dpi, 1440));
}

bool TEdit64::AcceptInsertion(QString& text, TRefused refused)
{
    // HoldsAnyText is asked anew for each insertion, so a file moved to another version counts
    // from the next one on. An empty list means nothing stands in the way.
    const std::vector<char32_t> unstorable
        = HoldsAnyText && !HoldsAnyText() ? EditorText::Unstorable(text) : std::vector<char32_t> {};
    // OfferUpgrade is called only when something cannot be stored. If it returns true, the text
    // goes on unchanged to the limit check.
    if (!unstorable.empty() && !(OfferUpgrade && OfferUpgrade(unstorable))) {
        Desktop().Beep(MB_ICONEXCLAMATION);
        // With OfferUpgrade set, the question has already been put there, so a refusal adds just
        // the beep.
        if (!OfferUpgrade)
            ShowMessage(Desktop(), EditorText::RefusalText(unstorable), MB_OK | MB_ICONEXCLAMATION);
        if (refused == TRefused::Whole)
            return false;
        // The rest of a paste goes in; the characters left out were named.
        QString rest;
        // Walking by code point takes a surrogate pair out whole and never leaves half of one
        // behind.
        for (const char32_t c : text.toUcs4())
            if (std::find(unstorable.begin(), unstorable.end(), c) == unstorable.end())
                rest += QString::fromUcs4(&c, 1);
        text = rest;
        if (text.isEmpty())
            return false;
    }
    return WithinLimit(text);
}

bool TEdit64::WithinLimit(const QString& text)
{
    const QString selected = WithBreaks(textCursor().selectedText());
    const int length
        = NoteLength() - EditorText::NoteLength(selected) + EditorText::NoteLength(text);
    if (length <= EditorText::MaxNoteBytes)
        return true;
    Desktop().Beep(MB_OK);
    // Many desktops sound no beep: say what the limit is.
    ShowMessage(
        Desktop(), NoteLimitMessage(EditorText::MaxNoteBytes, length), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Ignoring the override while returning true keeps QPlainTextEdit from claiming the key, so Qt
// goes on to try it as a shortcut.
bool TEdit64::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        if (ProgramKeys.contains(pressed)) {
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void TEdit64::keyPressEvent(QKeyEvent* event)
{
    // Tab is typed into the note; Shift+Tab leaves for the title list.
    if (event->key() == Qt::Key_Backtab) {
        event->accept();
        emit BacktabPressed();
        return;
    }
    // The key is consumed even when the editor is read-only; otherwise the base class would apply
    // it to the document's own history.
    if (RunUndo && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))) {
        event->accept();
        if (!isReadOnly())
            RunUndo(event->matches(QKeySequence::Undo) ? CM_EDITUNDO : CM_EDITREDO);
        return;
    }
    if (!isReadOnly()) {
        const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        // Return carries '\r' as its event text; '\n' lets the checks count it as a line break.
        QString typed = newLine ? QStringLiteral("\n") : event->text();
        // By code point: an emoji's first unit alone is a surrogate, which is not printable.
        const char32_t first = typed.isEmpty() ? 0 : typed.toUcs4().value(0);
        const bool inserts = newLine
            || (!command && !typed.isEmpty() && (QChar::isPrint(first) || first == u'\t'));
        // The base class inserts from the event itself, not from typed, so a key can only be taken
        // or refused whole.
        if (inserts && !AcceptInsertion(typed, TRefused::Whole)) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TEdit64::inputMethodEvent(QInputMethodEvent* event)
{
    QString committed = event->commitString();
    if (!committed.isEmpty() && !AcceptInsertion(committed, TRefused::Whole)) {
        // The replacement event keeps the preedit text and attributes but has no commit string, so
        // the composition display stays in step while the refused text stays out.
        QInputMethodEvent dropped(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&dropped);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool TEdit64::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

void TEdit64::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    QString text = source->text();
    // Pairs go first: replacing single CRs first would turn each CR LF into two breaks.
    // "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (!AcceptInsertion(text, TRefused::LeaveOut))
        return;
    QTextCursor cursor = textCursor();
    // insertText also removes the selection, so one undo brings back what the paste replaced.
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TEdit64::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    ShowContextMenu(event->globalPos());
}

bool TEdit64::ProcessCommand(int id)
{
    switch (id) {
    case CM_EDITUNDO:
    case CM_EDITREDO:
        // The callback's own answer is returned, so it can decline the command.
        if (RunUndo)
            return RunUndo(id);
        if (id == CM_EDITUNDO)
            undo();
        else
            redo();
        return true;
    case CM_EDITCUT:
        cut();
        return true;
    case CM_EDITCOPY:
        copy();
        return true;
    case CM_EDITPASTE:
        paste();
        return true;
    case CM_EDITCLEAR:
        // Edits made through a QTextCursor ignore the widget's read-only state, so it is tested
        // here.
        if (!isReadOnly())
            textCursor().removeSelectedText();
        return true;
    case CM_EDITDELETE:
        if (!isReadOnly()) {
            // Removing through a cursor keeps the deletion undoable, whereas clear() would also
            // drop the undo history.
            QTextCursor cursor(document());
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
        }
        return true;
    default:
        return false;
    }
}

// True means the command is known here, even when it has just been disabled; that ends the search
// along the route. Copy needs no writable editor, just a selection.
bool TEdit64::EnableCommand(TCommandEnabler& ce)
{
    const bool writable = !isReadOnly() && isEnabled();
    const bool selection = textCursor().hasSelection();
    switch (ce.Id()) {
    case CM_EDITUNDO:
        ce.Enable(writable && (CanUndo ? CanUndo(CM_EDITUNDO) : document()->isUndoAvailable()));
        return true;
    case CM_EDITREDO:
        ce.Enable(writable && (CanUndo ? CanUndo(CM_EDITREDO) : document()->isRedoAvailable()));
        return true;
    case CM_EDITCUT:
    case CM_EDITCLEAR:
        ce.Enable(writable && selection);
        return true;
    case CM_EDITCOPY:
        ce.Enable(selection);
        return true;
    case CM_EDITPASTE: {
        // The clipboard may have no data object at all, hence the null test before hasText.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ce.Enable(writable && data && data->hasText());
        return true;
    }
    case CM_EDITDELETE:
        ce.Enable(writable && !document()->isEmpty());
        return true;
    default:
        return false;
    }
}
