// The running program as the Editor topic sees it: the document manager of VelApp, its notes
// view and the view's editor. Every operation goes through the same code as the user's own
// command, so its messages and its question about unsaved changes appear as usual.
#pragma once

#include <QPointer>
#include <vector>

#include "dde/TKDdeApplication.h"

class TVelView;
class VelApp;

class TVelDdeApplication : public TKDdeApplication {
public:
    explicit TVelDdeApplication(VelApp& app)
        : App(app)
    {
    }

    bool IsBusy() const override;
    bool IsClosing() const override;
    void BeginOutsideChange() override;
    void EndOutsideChange() override;
    TVelDocument* CurrentDocument() override;
    bool OpenPath(std::string_view path, TOpenMode mode, TKDesktop& messages) override;
    bool FileNew() override;
    bool SaveDocAs(std::string_view path, bool encrypt) override;
    void PostExit() override;
    void ShowNotice(std::string_view text) override;

    int CurrentNote() const override;
    void CommitNote(bool force) override;
    void SelectNote(int index) override;

    size_t EditorTextLength() const override;
    size_t EditorSelectionLength() const override;
    bool SetEditorText(std::string_view text) override;
    bool ReplaceSelection(std::string_view text) override;
    void CutSelection() override;
    void CopySelection() override;
    void PasteText() override;

private:
    // The notes view of the open document, or null while there is none.
    TVelView* View() const;

    VelApp& App;
    // The views told of each outside change, to end it on the same view even after the
    // change replaced the document.
    std::vector<QPointer<TVelView>> Outside;
};
