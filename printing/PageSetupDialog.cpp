/*
 * Moves page settings between the printer configuration, in twips, and the dialog's transfer
 * record, in display units. RunPageSetup lets the form edit a copy, checks it and only then stores
 * it, so a cancelled or refused dialog leaves the configuration untouched. Font choice and print
 * range choices are written back by separate functions.
 */
#include "printing/PageSetupDialog.h"

#include <algorithm>

#include "settings/Units.h"

namespace {

std::string Cut(const std::string& text)
{
    return text.substr(0, PageSetupTextLimit);
}

// The opened length while the edit still shows it, so confirming never drifts a length; else
// the typed value, held within the dialog's range (0.63 cm alone would give 357 twips).
int32_t Confirmed(double shown, int32_t opened)
{
    // The opened length is returned without clamping.
    if (TRealValidator::Transfer(shown) == TRealValidator::Transfer(TwipsToUnits(opened)))
        return opened;
    return std::clamp(UnitsToTwips(shown), MinPageLength, MaxPageLength);
}

bool LengthsValid(const PageSetupXfer& xfer, const TRealValidator& length)
{
    // Each length is tested in the transferred form that Confirmed also compares.
    for (double value : { xfer.MarginLeft, xfer.MarginTop, xfer.MarginRight, xfer.MarginBottom,
             xfer.GutterWidth, xfer.TabWidth })
        if (!length.IsValid(TRealValidator::Transfer(value)))
            return false;
    return true;
}

} // namespace

TPageSetupValidators MakePageSetupValidators()
{
    // Built from the same two limits that Confirmed clamps to, converted to display units.
    return { { TwipsToUnits(MinPageLength), TwipsToUnits(MaxPageLength) } };
}

PageSetupXfer MakePageSetupXfer(const TPrinterConfig& config)
{
    PageSetupXfer xfer;
    xfer.HeaderText = Cut(config.Header);
    xfer.FooterText = Cut(config.Footer);
    xfer.MarginLeft = TwipsToUnits(config.Margins.Left);
    xfer.MarginTop = TwipsToUnits(config.Margins.Top);
    xfer.MarginRight = TwipsToUnits(config.Margins.Right);
    xfer.MarginBottom = TwipsToUnits(config.Margins.Bottom);
    xfer.ColumnCount = config.Columns;
    xfer.GutterWidth = TwipsToUnits(config.Gutter);
    xfer.TabWidth = TwipsToUnits(config.TabSize);
    return xfer;
}

void StorePageSetupXfer(const PageSetupXfer& xfer, TPrinterConfig& config)
{
    config.Header = Cut(xfer.HeaderText);
    config.Footer = Cut(xfer.FooterText);
    // All four margins are computed from the old ones before the assignment replaces them.
    config.Margins = { Confirmed(xfer.MarginLeft, config.Margins.Left),
        Confirmed(xfer.MarginTop, config.Margins.Top),
        Confirmed(xfer.MarginRight, config.Margins.Right),
        Confirmed(xfer.MarginBottom, config.Margins.Bottom) };
    // Stored without a check here; RunPageSetup tests the count before it calls this.
    config.Columns = xfer.ColumnCount;
    config.Gutter = Confirmed(xfer.GutterWidth, config.Gutter);
    config.TabSize = Confirmed(xfer.TabWidth, config.TabSize);
}

bool RunPageSetup(TPageSetupForms& forms, TPrinterConfig& config)
{
    PageSetupXfer xfer = MakePageSetupXfer(config);
    if (!forms.RunPageSetupDlg(xfer))
        return false;
    // A form that let a refused value through counts as cancelled.
    const TPageSetupValidators validators = MakePageSetupValidators();
    if (!LengthsValid(xfer, validators.Length)
        || !validators.Columns.IsValid(TRangeValidator::Transfer(xfer.ColumnCount)))
        return false;
    StorePageSetupXfer(xfer, config);
    return true;
}

bool PickPrintFont(TPrinterConfig& config, TPrintFontRole role, TKFontPicker& picker,
    TKFontWindow* owner, TKFontDevice* printerDC)
{
    // A reference to the configuration's own pointer, so the assignment below replaces the font
    // for that role. Any role other than Title or Text means the border font.
    std::unique_ptr<KFont>& font = role == TPrintFontRole::Title ? config.TitleFont
        : role == TPrintFontRole::Text                           ? config.TextFont
                                                                 : config.BorderFont;
    // The picker gets the current font as a plain pointer; the configuration goes on owning it,
    // and keeps it when nothing is chosen.
    std::unique_ptr<KFont> chosen = KFont::PickFont(picker, owner, printerDC, font.get());
    if (!chosen)
        return false;
    // The move also destroys the previous font, so pointers to it must not be kept across this
    // call.
    font = std::move(chosen);
    return true;
}

// Each flag is stored as 1 or 0 on its own; no combination is ruled out here.
void RecordPrintChoices(const TPrintRangeXfer& xfer, TPrinterConfig& config)
{
    config.PrintAll = xfer.All ? 1 : 0;
    config.PrintSelection = xfer.Selection ? 1 : 0;
    config.PrintCurrentNote = xfer.CurrentNote ? 1 : 0;
    config.PrintTitlesOnly = xfer.TitlesOnly ? 1 : 0;
}
