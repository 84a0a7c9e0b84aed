// Shared pieces of the application's widget tests: a small notes view with an editor that takes
// commands, a scripted file chooser, and a fixture that builds the frame and document manager
// as start-up does, with a scripted desktop and settings kept away from the user's.
#pragma once

#include <QApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"
#include "settings/UserSettings.h"
#include "shell/app/TCommandRouter.h"
#include "shell/app/TFileChooser.h"
#include "shell/app/TVelFrame.h"
#include "shell/app/VelApp.h"
#include "shell/base/TShellWiring.h"
#include "shell/base/TViewWindow.h"
#include "tests/shell/QtTestApp.h"

namespace apptest {

// One Qt application for the whole test program.
inline QApplication& TestApplication()
{
    return qttest::EnsureApplication();
}

// The editor of the test view: records what reaches it, handles one command (24323, Copy).
class TTestEditor : public QPlainTextEdit, public TCommandTarget {
public:
    using QPlainTextEdit::QPlainTextEdit;
    bool ProcessCommand(int id) override
    {
        Commands.push_back(id);
        return id == 24323;
    }
    bool EnableCommand(TCommandEnabler& ce) override
    {
        if (ce.Id() != 24323)
            return false;
        ce.Enable(textCursor().hasSelection());
        return true;
    }
    std::vector<int> Commands;
};

// A view that commits its editor's text into note 0 and handles Add note (301).
class TTestView : public TViewWindow {
public:
    TTestView(TVelDocument& doc, QWidget* parent)
        : TViewWindow(doc, parent)
        , Doc(doc)
        , Editor(new TTestEditor(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Editor);
        if (const TVelNote* note = doc.GetNote(0))
            Editor->setPlainText(QString::fromStdString(note->Text()));
        Editor->document()->setModified(false);
    }
    bool Notify(int event, std::intptr_t) override
    {
        if (event == vnIsDirty)
            return Editor->document()->isModified();
        if (event == vnCommit && Editor->document()->isModified() && Doc.GetNote(0)) {
            Doc.SetNoteText(0, Editor->toPlainText().toStdString());
            Editor->document()->setModified(false);
        }
        if (event == vnRevert)
            Editor->document()->setModified(false);
        return true;
    }
    bool ProcessCommand(int id) override
    {
        Commands.push_back(id);
        return id == 301;
    }
    bool EnableCommand(TCommandEnabler& ce) override
    {
        if (ce.Id() != 301)
            return false;
        ce.Enable(!Doc.IsReadOnly());
        return true;
    }
    TVelDocument& Doc;
    TTestEditor* Editor;
    std::vector<int> Commands;
};

// Answers file dialogs from a queue; an empty queue cancels.
class TScriptedChooser : public TFileChooser {
public:
    struct TAnswer {
        std::string Path; // empty: Cancel
        int Selected = 0;
        bool ReadOnly = false;
        std::optional<bool> Encrypt; // unset: leave the box as shown
    };
    bool Choose(TFileDialogData& data) override
    {
        Seen.push_back(data);
        if (Answers.empty())
            return false;
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        if (answer.Path.empty())
            return false;
        data.Path = answer.Path;
        data.Selected = answer.Selected;
        data.ReadOnly = answer.ReadOnly;
        if (answer.Encrypt)
            data.Encrypt = *answer.Encrypt;
        return true;
    }
    std::deque<TAnswer> Answers;
    std::vector<TFileDialogData> Seen;
};

// A scratch directory, the current directory for the test's lifetime.
class TScratch {
public:
    TScratch()
    {
        char pattern[] = "/tmp/velapp-XXXXXX";
        Dir = ::mkdtemp(pattern);
        Previous = std::filesystem::current_path();
        std::filesystem::current_path(Dir);
    }
    ~TScratch()
    {
        std::filesystem::current_path(Previous);
        std::error_code error;
        std::filesystem::remove_all(Dir, error);
    }
    std::string Path(const std::string& name) const { return Dir + "/" + name; }
    std::string Dir;

private:
    std::filesystem::path Previous;
};

// The application as start-up builds it, without the user's settings or desktop.
class TAppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Autosave copies of this test only: tests run in parallel and share names.
        ::setenv("TMP", Scratch.Dir.c_str(), 1);
        ::setenv("XDG_STATE_HOME", Scratch.Dir.c_str(), 1);
        ResetFileSafety();
        TestApplication();
        ResetSettings();
        Wiring.ViewFactory = [](TVelDocument& doc, QWidget* parent) -> TViewWindow* {
            return new TTestView(doc, parent);
        };
        for (TDocTemplate* t : DocTemplates()) {
            t->SetSelected(false);
            t->SetDirectory({});
        }
        App = std::make_unique<VelApp>(Wiring, &Chooser);
        App->SaveSettingsOnExit = false;
        App->RegisterFileTypeOnStart = false;
        App->InitMainWindow();
        Frame()->show();
    }
    void TearDown() override { App.reset(); }

    TVelFrame* Frame() { return App->Frame(); }
    KDocManager& Docs() { return App->DocManager(); }
    TVelDocument* Doc() { return Docs().GetCurrentDoc(); }
    TTestView* View() { return static_cast<TTestView*>(Docs().GetCurrentView()); }

    // A notes file with the given titles (texts "text of <title>").
    std::string MakeNotesFile(const std::string& name, std::vector<std::string> titles)
    {
        TVelDocument doc(&VelTemplate);
        for (const std::string& t : titles)
            doc.AddNote(std::make_unique<TVelNote>(t, "text of " + t));
        const std::string path = Scratch.Path(name);
        EXPECT_TRUE(doc.Write(path, TVelDocument::TWriteMode::Document));
        return path;
    }

    TKScriptedDesktop Desktop;
    TScratch Scratch;
    TScriptedChooser Chooser;
    TShellWiring Wiring;
    std::unique_ptr<VelApp> App;
};

} // namespace apptest
