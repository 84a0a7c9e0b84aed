// The Qt forms the notes view's commands show: the text prompt of Add, Rename and Goto, and
// simple Find, Replace and Autodial forms over the rule halves' transfer records. Every text
// typed in a form must be storable in Windows-1252; OK with one that is not says so and keeps
// the form open.
#pragma once

#include <QWidget>

#include "autodial/AutodialDialogs.h"
#include "search/SearchDialogs.h"

class TViewForms : public TKSearchForms, public TAutodialForms {
public:
    explicit TViewForms(QWidget* owner)
        : Owner(owner)
    {
    }

    int RunFindForm(KSearchDialogXfer& xfer) override;
    int RunReplaceForm(KReplaceDialogXfer& xfer) override;
    std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
        std::string_view initial, int maxChars) override;

    bool RunAutodialDlg(TAutodialDlgXfer& xfer) override;
    // The setup form comes with the dialogs; until then it is never confirmed.
    bool RunAutodialSetupDlg(TAutodialSetupDlgXfer&) override { return false; }

private:
    QWidget* Owner;
};
