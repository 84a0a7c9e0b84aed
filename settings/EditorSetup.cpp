/*
 * Carries editor settings through a modal form and back, and handles fonts picked along the way.
 * The values travel in a transfer record copied from the config, so a cancelled run leaves them as
 * they were. Fonts bypass that record: a pick is parked in a pending slot at once, and a separate
 * step hands it to the window and makes it current.
 */
#include "settings/EditorSetup.h"

#include "settings/Units.h"

namespace {

bool InRange(int32_t value, int32_t minimum, int32_t maximum)
{
    return value >= minimum && value <= maximum;
}

} // namespace

TEditSetupValidators MakeEditSetupValidators()
{
    return { { MinSavePeriod, MaxSavePeriod }, { MinListSize, MaxListSize },
        LengthValidator(MinTabSize, MaxTabSize) };
}

TEditSetupDlgXfer MakeEditSetupXfer(const TEditorConfig& config)
{
    return { config.Autosave, config.SavePeriod, config.MakeBackups, config.ListSize,
        TwipsToUnits(config.TabSize) };
}

bool RunEditorSetup(TEditSetupForms& forms, TEditorConfig& config)
{
    TEditSetupDlgXfer xfer = MakeEditSetupXfer(config);
    if (!forms.RunEditSetupDlg(xfer))
        return false;
    // A form that let a refused value through counts as cancelled.
    const TEditSetupValidators validators = MakeEditSetupValidators();
    // All three checks come before the first write, so config is never half updated. Bounds are
    // inclusive: a save period of 30 passes, 31 returns false.
    if (!InRange(xfer.SavePeriod, MinSavePeriod, MaxSavePeriod)
        || !InRange(xfer.ListSize, MinListSize, MaxListSize)
        || !validators.TabSize.IsValid(TRealValidator::Transfer(xfer.TabSize)))
        return false;
    config.Autosave = xfer.Autosave ? 1 : 0;
    config.SavePeriod = xfer.SavePeriod;
    config.MakeBackups = xfer.MakeBackups ? 1 : 0;
    config.ListSize = xfer.ListSize;
    config.TabSize = ConfirmedTwips(xfer.TabSize, config.TabSize, MinTabSize, MaxTabSize);
    return true;
}

bool PickPendingFont(
    TEditorConfig& config, TEditorFontRole role, TKFontPicker& picker, TKFontWindow* owner)
{
    const bool title = role == TEditorFontRole::Title;
    std::unique_ptr<KFont>& pending = title ? config.NewTitleFont : config.NewTextFont;
    // Starting from the pending font lets a second press continue from the last pick. This points
    // into an object config owns, so pending is replaced only after the dialog returns.
    const KFont* start
        = pending ? pending.get() : (title ? config.TitleFont : config.TextFont).get();
    std::unique_ptr<KFont> chosen = KFont::PickFont(picker, owner, nullptr, start);
    if (!chosen)
        return false;
    pending = std::move(chosen);
    return true;
}

void ApplyPendingFont(
    std::unique_ptr<KFont>& current, std::unique_ptr<KFont>& pending, TKFontWindow& window)
{
    if (!pending)
        return;
    pending->ApplyToWindow(window);
    // The window uses the new font now, so the old one may go.
    current = std::move(pending);
}
