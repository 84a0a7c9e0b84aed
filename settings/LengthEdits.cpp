/*
 * Converts between twips and the unit shown in dialog edits, with Transfer making shown values
 * comparable.
 */
#include "settings/LengthEdits.h"

#include <algorithm>

#include "settings/Units.h"

TRealValidator LengthValidator(int32_t minTwips, int32_t maxTwips)
{
    return { TwipsToUnits(minTwips), TwipsToUnits(maxTwips) };
}

double ShownLength(int32_t twips)
{
    return TRealValidator::Transfer(TRealValidator::Transfer(TwipsToUnits(twips)));
}

int32_t ConfirmedTwips(double shown, int32_t openedTwips, int32_t minTwips, int32_t maxTwips)
{
    // Both sides pass through Transfer, so 360 twips shown as 0.63 cm comes back as exactly 360,
    // not recomputed from 0.63.
    if (TRealValidator::Transfer(shown) == TRealValidator::Transfer(TwipsToUnits(openedTwips)))
        return openedTwips;
    return std::clamp(UnitsToTwips(shown), minTwips, maxTwips);
}
