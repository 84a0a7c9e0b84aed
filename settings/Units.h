// Lengths: settings keep them in twips (1440 an inch, 567 a centimetre); dialogs show centimetres
// or inches after the locale's measurement system; the editor's tab stops want dialog units.
// The shell supplies the screen's pixels per inch and the dialog base unit.
#pragma once

#include <cstdint>

// 1 when lengths are shown in centimetres; set by LoadSettings, never stored.
extern int32_t MetricUnits;

// The locale's measurement system (LC_ALL, LC_MEASUREMENT, LANG): 0 only for a US-measurement
// locale, 1 otherwise and when it cannot be told.
int32_t MetricFromLocale();

double TwipsToUnits(int32_t twips);
// Truncated toward zero; saturates at the 32-bit limits.
int32_t UnitsToTwips(double value);
// Twips to screen pixels, then to dialog template units (4 per base unit).
int32_t TwipsToDialogUnits(int32_t twips, int pixelsPerInchX, int dialogBaseUnitX);

// number * numerator / denominator through 64 bits, rounded to the nearest integer (halves away
// from zero); 0 for a zero denominator, saturated at the 32-bit limits.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);
