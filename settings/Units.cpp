/*
 * Converts lengths between twips and the units shown to the user, and decides from the locale
 * which units those are. TwipsToUnits and UnitsToTwips both depend on the shared MetricUnits flag,
 * so a value must be read back under the same setting it was shown with.
 */
#include "settings/Units.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <langinfo.h>
#include <locale.h>

int32_t MetricUnits = 1;

namespace {

int32_t Saturate(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX
        : value < INT32_MIN  ? INT32_MIN
                             : static_cast<int32_t>(value);
}

// The locale name that decides LC_MEASUREMENT, as setlocale(LC_MEASUREMENT, "") would pick it.
const char* MeasurementLocaleName()
{
    // The order is the precedence: LC_ALL overrides the specific category, and LANG is the last
    // resort. A variable set to an empty string counts as unset.
    for (const char* name : { "LC_ALL", "LC_MEASUREMENT", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && value[0])
            return value;
    }
    return "C";
}

// A locale that is not installed can still name its territory ("en_US.UTF-8").
bool TerritoryIsUs(std::string_view name)
{
    // The territory must end the name or be followed by a codeset or modifier, so "en_US" and
    // "en_US.UTF-8" match but "en_USA" does not.
    size_t underscore = name.find('_');
    return underscore != std::string_view::npos && name.substr(underscore + 1, 2) == "US"
        && (name.size() == underscore + 3 || name[underscore + 3] == '.'
            || name[underscore + 3] == '@');
}

} // namespace

int32_t MetricFromLocale()
{
    const char* name = MeasurementLocaleName();
    if (locale_t locale = newlocale(LC_MEASUREMENT_MASK, name, static_cast<locale_t>(0))) {
        // glibc: 1 metric, 2 US customary.
        const char* measurement = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
        // The answer is the numeric value of the first byte, not a printed digit.
        const int system = measurement ? measurement[0] : 0;
        freelocale(locale);
        if (system == 1 || system == 2)
            return system == 1 ? 1 : 0;
    }
    return TerritoryIsUs(name) ? 0 : 1;
}

double TwipsToUnits(int32_t twips)
{
    return twips / (MetricUnits ? 567.0 : 1440.0);
}

int32_t UnitsToTwips(double value)
{
    // NaN would pass both limit checks below, and converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // A typed "0.35" is 0.34999... in binary; without the nudge 0.35 inch would give 503 twips.
    const double twips = value * (MetricUnits ? 567.0 : 1440.0);
    const double nudged = twips + (twips < 0 ? -1e-6 : 1e-6);
    // The limits are tested while the value is still a double, because casting one outside the
    // 32-bit range is undefined.
    if (nudged >= 2147483647.0)
        return INT32_MAX;
    if (nudged <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::trunc(nudged));
}

int32_t TwipsToDialogUnits(int32_t twips, int pixelsPerInchX, int dialogBaseUnitX)
{
    // For example, 720 twips at 96 pixels per inch are 48 pixels, which with a base unit of 8 make
    // 24 dialog units. Each of the two steps rounds.
    return MulDiv(MulDiv(twips, pixelsPerInchX, 1440), 4, dialogBaseUnitX);
}

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return 0;
    const int64_t product = static_cast<int64_t>(number) * numerator;
    // Rounding works on magnitudes and the sign is put back last, so both directions behave alike:
    // 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3.
    const int64_t half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return Saturate(negative ? -magnitude : magnitude);
}
