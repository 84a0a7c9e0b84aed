/*
 * Keeps one process-wide help hook; requests go to it, or nowhere while empty.
 */
#include "shell/dialogs/DialogHelp.h"

#include <utility>

namespace {

TDialogHelpHook HelpHook;

} // namespace

void SetDialogHelpHook(TDialogHelpHook hook)
{
    HelpHook = std::move(hook);
}

void RequestDialogHelp(unsigned context)
{
    if (HelpHook)
        HelpHook(context);
}
