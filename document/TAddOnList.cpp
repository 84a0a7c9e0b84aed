/*
 * Fills the slots from the front, so those below Used hold an add-on and the rest are null.
 */
#include "document/TAddOnList.h"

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
    // Index 0 gives '1', and index 9 gives 10 % 10, so '0'.
    text += static_cast<char>('0' + (i + 1) % 10);
    text += ' ';
    text += addOn->Name;
    return text;
}
