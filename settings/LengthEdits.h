// Lengths in dialog edits: settings hold twips, the edits show the user's unit with two decimals.
// The validator accepts the limits as shown (360 twips shows and confirms as 0.63 cm), so a
// confirmed value is brought back into the setting's range in twips; an edit whose shown value
// was not changed keeps its exact length, so confirming a dialog never drifts it.
#pragma once

#include <cstdint>

#include "settings/TRealValidator.h"

// The validator of an edit for lengths from minTwips to maxTwips in the user's unit.
TRealValidator LengthValidator(int32_t minTwips, int32_t maxTwips);
// The value an edit shows for twips.
double ShownLength(int32_t twips);
// The twips a confirmed edit stands for: openedTwips when the shown value is unchanged, else the
// value through UnitsToTwips held within minTwips..maxTwips.
int32_t ConfirmedTwips(double shown, int32_t openedTwips, int32_t minTwips, int32_t maxTwips);
