/*
 * Carries out the Editor topic's operations on the running program by looking up the current view
 * or document afresh on each call and passing the work to it. Without a notes view the lengths are
 * 0, the note index is -1, the text changes return false and the other editing commands do
 * nothing. BeginOutsideChange and EndOutsideChange must be paired, as they push and pop a stack of
 * views. PostExit and ShowNotice leave their visible effect to the event loop, so the call returns
 * first.
 */
#include "shell/dbus/TVelDdeApplication.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <string>

#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "resources/CommandIds.h"
#include "shell/app/TVelFrame.h"
#include "shell/app/VelApp.h"
#include "shell/view/TVelView.h"

TVelView* TVelDdeApplication::View() const
{
    // The cast gives null both when there is no current view and when it is of another type.
    return dynamic_cast<TVelView*>(App.DocManager().GetCurrentView());
}

bool TVelDdeApplication::IsBusy() const
{
    return App.DocManager().IsBusy();
}

bool TVelDdeApplication::IsClosing() const
{
    return App.CloseIsConfirmed();
}

void TVelDdeApplication::BeginOutsideChange()
{
    TVelView* view = View();
    if (view)
        view->BeginOutsideChange();
    // A null view is pushed too, so that each end pops the entry of its own begin; nested changes
    // end innermost first.
    Outside.emplace_back(view);
}

void TVelDdeApplication::EndOutsideChange()
{
    if (Outside.empty())
        return;
    // The QPointer turns null if the view was destroyed during the change, and then there is
    // nothing left to end.
    if (TVelView* view = Outside.back())
        view->EndOutsideChange();
    Outside.pop_back();
}

TVelDocument* TVelDdeApplication::CurrentDocument()
{
    return App.DocManager().GetCurrentDoc();
}

bool TVelDdeApplication::OpenPath(std::string_view path, TOpenMode mode, TKDesktop& messages)
{
    // The document manager tells the process's desktop; it is lent for the open alone.
    struct TLent {
        // Holds what SetDesktop returned for the loan; the destructor hands it back on every way
        // out, an exception included.
        TKDesktop* Previous;
        ~TLent() { SetDesktop(Previous); }
    } lent { SetDesktop(&messages) };
    return App.DocManager().OpenPath(std::string(path), 0, mode == TOpenMode::ViewOnly);
}

bool TVelDdeApplication::FileNew()
{
    KDocManager& docs = App.DocManager();
    const TVelDocument* before = docs.GetCurrentDoc();
    // The old view goes with its document, so a cleared pointer tells that it was replaced.
    const QPointer<TViewWindow> oldView = docs.GetCurrentView();
    const bool hadView = !oldView.isNull();
    docs.CmFileNew();
    const TVelDocument* after = docs.GetCurrentDoc();
    if (!after)
        return false;
    // Addresses alone would not do where a view existed, as a new document may be allocated where
    // the old one stood. If the command leaves the old view alive, oldView is still set and the
    // result is false.
    return hadView ? oldView.isNull() : after != before;
}

bool TVelDdeApplication::SaveDocAs(std::string_view path, bool encrypt)
{
    const std::string name(path);
    // An empty path is passed on as a null pointer, not as an empty name.
    return App.DocManager().SaveDocAs(name.empty() ? nullptr : &name, encrypt);
}

void TVelDdeApplication::PostExit()
{
    // Queued: the command runs once the execute transaction has returned to its client.
    if (TVelFrame* frame = App.Frame())
        QTimer::singleShot(0, frame, [frame] { frame->ProcessCommand(CM_EXIT); });
}

void TVelDdeApplication::ShowNotice(std::string_view text)
{
    TVelFrame* frame = App.Frame();
    if (!frame)
        return;
    // Not modal and not over the view: the program stays free for the user and the scripts.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vel"),
        QString::fromUtf8(text.data(), qsizetype(text.size())), QMessageBox::Ok, frame);
    // No pointer to the box is kept: closing deletes it, and otherwise the frame does so as its
    // parent.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setObjectName(QStringLiteral("AutomationNotice"));
    QTimer::singleShot(0, box, [box] { box->show(); });
}

int TVelDdeApplication::CurrentNote() const
{
    const TVelView* view = View();
    return view ? view->CurrentIndex() : -1;
}

void TVelDdeApplication::CommitNote(bool force)
{
    if (TVelView* view = View())
        view->CommitNote(force);
}

void TVelDdeApplication::SelectNote(int index)
{
    if (TVelView* view = View())
        view->SelectNote(index);
}

size_t TVelDdeApplication::EditorTextLength() const
{
    const TVelView* view = View();
    return view ? view->EditorBytes().size() : 0;
}

size_t TVelDdeApplication::EditorSelectionLength() const
{
    const TVelView* view = View();
    if (!view)
        return 0;
    const TKSearchTarget::TSelection selection = view->Selection();
    // The cast relies on End not being below Start; a negative difference would turn into a huge
    // size.
    return size_t(selection.End - selection.Start);
}

bool TVelDdeApplication::SetEditorText(std::string_view text)
{
    TVelView* view = View();
    return view && view->SetEditorText(text);
}

bool TVelDdeApplication::ReplaceSelection(std::string_view text)
{
    TVelView* view = View();
    return view && view->ReplaceEditorSelection(text);
}

void TVelDdeApplication::CutSelection()
{
    if (TVelView* view = View())
        view->CutSelection();
}

void TVelDdeApplication::CopySelection()
{
    if (TVelView* view = View())
        view->CopySelection();
}

void TVelDdeApplication::PasteText()
{
    if (TVelView* view = View())
        view->PasteText();
}
