// A notes view in a plain window over its own document, with the scripted desktop answering
// message boxes, scripted forms answering prompts, and the status gadgets recorded. Commands go
// the way the frame sends them: the focused control first, then the view.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "autodial/AutodialDialogs.h"
#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"
#include "search/SearchDialogs.h"
#include "shell/base/TShellWiring.h"
#include "shell/base/TStatusGadgets.h"
#include "shell/view/ContextMenu.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TKListBox.h"
#include "shell/view/TVelView.h"
#include "tests/shell/QtTestApp.h"

using qttest::EnsureApplication;

// Each setter overwrites the last text, so a test reads the current state of a gadget and not how
// often or in what order it was set.
class TRecordingGadgets : public TStatusGadgets {
public:
    void SetPositionText(const QString& text) override { Position = text; }
    void SetReadOnlyText(const QString& text) override { ReadOnly = text; }
    void SetModifiedText(const QString& text) override { Modified = text; }
    QString Position, ReadOnly, Modified;
};

class TScriptedForms : public TKSearchForms, public TAutodialForms {
public:
    struct TPrompt {
        std::string Caption, Prompt, Initial;
        int MaxChars;
    };
    int RunFindForm(KSearchDialogXfer& xfer) override
    {
        // The find form is answered as if the user had typed FindText and ticked the all-notes and
        // forward boxes, then pressed OK. The replace form below is cancelled instead.
        xfer.FindData.Selection = FindText;
        xfer.AllNotesBox = 1;
        xfer.ForwardBox = 1;
        return IDOK;
    }
    int RunReplaceForm(KReplaceDialogXfer&) override { return IDCANCEL; }
    std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
        std::string_view initial, int maxChars) override
    {
        // The prompt is recorded before the hook runs, and the views are copied into strings so
        // that the record outlives the caller's buffers.
        Prompts.push_back(
            { std::string(caption), std::string(prompt), std::string(initial), maxChars });
        // The exchange empties WhileAsking before the call, so a hook that leads to another prompt
        // does not run itself again, and it may set a new hook for that prompt. It runs before
        // Inputs is looked at, so it can still queue the answer.
        if (WhileAsking)
            std::exchange(WhileAsking, {})();
        // With no scripted answer left the prompt is cancelled, just as a queued nullopt would do.
        if (Inputs.empty())
            return std::nullopt;
        std::optional<std::string> answer = Inputs.front();
        Inputs.pop_front();
        return answer;
    }
    bool RunAutodialDlg(TAutodialDlgXfer&) override { return false; }
    bool RunAutodialSetupDlg(TAutodialSetupDlgXfer&) override { return false; }
    TKDesktop& User() override { return *Shown; }

    std::deque<std::optional<std::string>> Inputs; // nullopt answers Cancel
    std::function<void()> WhileAsking; // runs once while the next prompt is up
    std::vector<TPrompt> Prompts;
    std::string FindText;
    TKDesktop* Shown = nullptr; // the harness's desktop
};

using TNoteList = std::vector<std::pair<std::string, std::string>>;

struct TViewHarness {
    TViewHarness(std::initializer_list<std::pair<std::string, std::string>> notes)
        : TViewHarness(TNoteList(notes))
    {
    }
    explicit TViewHarness(const TNoteList& notes = {}, bool readOnly = false)
    {
        EnsureApplication();
        Wiring.StatusGadgets = &Gadgets;
        Forms.Shown = &Desktop;
        for (const auto& [title, text] : notes)
            Doc.AddNote(std::make_unique<TVelNote>(title, text));
        // Adding the notes must not count as an edit: a test starts from an unmodified document.
        // Read-only comes last, once the notes are in.
        Doc.SetDirty(false);
        if (readOnly)
            Doc.SetReadOnly(true);
        Window = std::make_unique<QWidget>();
        // The window is the view's parent and deletes it, so View is a plain pointer that must not
        // be used after Window is reset.
        View = new TVelView(Doc, Window.get(), &Wiring);
        View->SetForms(&Forms, &Forms);
        Window->resize(600, 400);
        View->setGeometry(0, 0, 600, 400);
        Window->show();
        Window->activateWindow();
        (void)QTest::qWaitForWindowActive(Window.get());
        // Route starts at the focused widget, so without this the first command would not reach
        // the editor first.
        View->Editor().setFocus();
    }
    // The view goes with its window while the document, wiring, forms and gadgets it points to
    // still exist.
    ~TViewHarness() { Window.reset(); }

    TCommandRoute Route() const
    {
        // The cast gives null when nothing has the focus or the focused widget is no command
        // target; the view follows in either case.
        return { dynamic_cast<TCommandTarget*>(QApplication::focusWidget()), View };
    }
    bool Command(int id) { return RouteCommand(Route(), id); }
    bool Enabled(int id)
    {
        TCommandEnabler ce(id);
        // False has two meanings here: RouteEnabler returned false, or the enabler was left with
        // Enabled unset.
        return RouteEnabler(Route(), ce) && ce.Enabled;
    }
    std::string Title(int i) const { return Doc.GetNote(i)->Title(); }
    std::string Text(int i) const { return Doc.GetNote(i)->Text(); }
    TEdit64& Editor() const { return View->Editor(); }
    TKListBox& List() const { return View->TitleList(); }
    void Type(const char* text) { QTest::keyClicks(&Editor(), QString::fromUtf8(text)); }
    void ClickRow(int row)
    {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // list itself. The row must be scrolled into view for its centre to be hit.
        const QRect rect = List().visualRect(List().model()->index(row, 0));
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, rect.center());
    }

    TKScriptedDesktop Desktop;
    TRecordingGadgets Gadgets;
    TShellWiring Wiring;
    TScriptedForms Forms;
    TVelDocument Doc;
    std::unique_ptr<QWidget> Window;
    TVelView* View = nullptr;
};
