// The rule half of the Editor Setup dialog (command 552): its transfer record and validators,
// what is copied in before the form runs and out after OK, and the pending fonts that the font
// buttons choose at once and the notes view applies after a confirmed run. The form lives in the
// shell behind TEditSetupForms; tests script it.
#pragma once

#include <cstdint>
#include <memory>

#include "settings/LengthEdits.h"
#include "settings/TEditorConfig.h"
#include "settings/TRangeValidator.h"

// Control ids of dialog template 1005.
enum : int {
    IDC_AUTOSAVEON = 102,
    IDC_SAVEPERIOD = 103,
    IDC_MAKEBACKUPS = 104,
    IDC_LISTSIZE = 105,
    IDC_TEXTFONT = 106,
    IDC_TABSIZE = 229,
    IDC_TITLEFONT = 235,
};
inline constexpr unsigned EditSetupDlgHelpContext = 1005;
inline constexpr int EditSetupEditLimit = 9; // characters each edit accepts

inline constexpr int32_t MinSavePeriod = 1, MaxSavePeriod = 30; // minutes
inline constexpr int32_t MinListSize = 5, MaxListSize = 95; // percent
inline constexpr int32_t MinTabSize = 360, MaxTabSize = 2880; // twips

struct TEditSetupDlgXfer {
    int32_t Autosave = 0;
    int32_t SavePeriod = 0;
    int32_t MakeBackups = 0;
    int32_t ListSize = 0;
    double TabSize = 0; // in the user's unit
};

// The validators of the three edits; OK checks them in this order.
struct TEditSetupValidators {
    TRangeValidator SavePeriod { MinSavePeriod, MaxSavePeriod };
    TRangeValidator ListSize { MinListSize, MaxListSize };
    TRealValidator TabSize; // in the user's unit when made
};
TEditSetupValidators MakeEditSetupValidators();

enum class TEditorFontRole { Title, Text };

// Shows the form modally, editing the record in place; true on OK. The form confirms only when
// every edit's validator accepts its text, and its font buttons call PickPendingFont at once.
class TEditSetupForms {
public:
    virtual ~TEditSetupForms() = default;
    virtual bool RunEditSetupDlg(TEditSetupDlgXfer& xfer) = 0;
};

TEditSetupDlgXfer MakeEditSetupXfer(const TEditorConfig& config);
// True when confirmed; the values are then in config. Fonts chosen meanwhile stay pending either
// way.
bool RunEditorSetup(TEditSetupForms& forms, TEditorConfig& config);

// A font button: runs the font dialog from the role's pending font, else its current one; a
// chosen font replaces the pending one. False when the font dialog was cancelled.
bool PickPendingFont(
    TEditorConfig& config, TEditorFontRole role, TKFontPicker& picker, TKFontWindow* owner);

// After a confirmed run: a pending font is applied to its window, replaces the current font and
// stops being pending. Does nothing without a pending font.
void ApplyPendingFont(
    std::unique_ptr<KFont>& current, std::unique_ptr<KFont>& pending, TKFontWindow& window);
