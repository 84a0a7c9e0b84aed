// Dialog forms for tests: each run records the record it opened with and lets the test play
// the user (edit the record, then confirm or cancel). Dialling shows its messages on the desktop
// the forms are made with.
#pragma once

#include <functional>
#include <vector>

#include "autodial/AutodialDialogs.h"
#include "platform/TKDesktop.h"

class TScriptedAutodialForms : public TAutodialForms {
public:
    explicit TScriptedAutodialForms(TKDesktop& user)
        : Shown(user)
    {
    }
    bool RunAutodialDlg(TAutodialDlgXfer& xfer) override
    {
        OpenedDial.push_back(xfer);
        return OnDial ? OnDial(xfer) : true;
    }
    bool RunAutodialSetupDlg(TAutodialSetupDlgXfer& xfer) override
    {
        OpenedSetup.push_back(xfer);
        return OnSetup ? OnSetup(xfer) : true;
    }
    TKDesktop& User() override { return Shown; }

    std::function<bool(TAutodialDlgXfer&)> OnDial;
    std::function<bool(TAutodialSetupDlgXfer&)> OnSetup;
    std::vector<TAutodialDlgXfer> OpenedDial;
    std::vector<TAutodialSetupDlgXfer> OpenedSetup;

private:
    TKDesktop& Shown;
};
