// The Help buttons of the dialogs ask for their help context through one hook, which the
// application installs to open its help window at that context; without a hook Help does
// nothing. Tests install a recorder.
#pragma once

#include <functional>

using TDialogHelpHook = std::function<void(unsigned context)>;

void SetDialogHelpHook(TDialogHelpHook hook);
// Called by a dialog's Help button with the dialog's context number.
void RequestDialogHelp(unsigned context);
