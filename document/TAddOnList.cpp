/*
 * Shows what an export came to and fills the list of add-ons. Warnings come first, in order, then
 * a failure's text, picked by the result's text id. Slots fill from the front and are not given
 * back, so an add-on's index and menu digit stay fixed.
 */
#include "document/TAddOnList.h"

#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

// A failure in the export's words: the two that name the export's file put it in their text.
TUtf8Text FailureText(const TExportOutcome& outcome)
{
    const TKResult& result = outcome.Result;
    switch (result.TextId) {
    case IdsWouldReplaceDocument:
        return FormatFileTextId(result.TextId, outcome.Target);
    case IdsCannotCreate:
        return SaveErrorText(FormatFileTextId(result.TextId, outcome.Target), result.SaveError());
    default:
        return ResultText(result);
    }
}

} // namespace

void ShowExportOutcome(TKDesktop& user, const TExportOutcome& outcome)
{
    for (const unsigned warning : outcome.Warnings)
        ShowMessageId(user, warning, MB_OK | MB_ICONSTOP);
    // A result other than a failure ends here, after its warnings have been shown.
    if (outcome.Result.Code != TKResultCode::Failed)
        return;
    const TUtf8Text text = FailureText(outcome);
    if (!text.Bytes.empty())
        ShowMessage(user, text, MB_OK | MB_ICONEXCLAMATION);
}

bool TAddOnList::Add(std::unique_ptr<TAddOn> addOn)
{
    if (!addOn || Used == Capacity)
        return false;
    Items[Used++] = std::move(addOn);
    return true;
}

std::string TAddOnList::MenuText(unsigned i) const
{
    const TAddOn* addOn = At(i);
    if (!addOn)
        return {};
    std::string text = "&";
    // The tenth add-on has i = 9: (9 + 1) % 10 is 0, so its digit is '0'.
    text += static_cast<char>('0' + (i + 1) % 10);
    text += ' ';
    text += addOn->Name;
    return text;
}
