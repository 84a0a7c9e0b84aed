// The rule halves of the Page Setup dialog (command 553) and of the Print dialog's range choices:
// the transfer record filled from the printing settings and stored back after OK in twips, the
// validators of its edits, the font buttons that replace a printing font at once, and the four
// choices the Print dialog records on OK. The forms live in the shell behind TPageSetupForms.
#pragma once

#include <cstdint>
#include <string>

#include "settings/KFont.h"
#include "settings/TPrinterConfig.h"
#include "settings/TRangeValidator.h"
#include "settings/TRealValidator.h"

// Control ids of dialog template 1007.
struct PageSetupIds {
    static constexpr int Header = 209, Footer = 213;
    static constexpr int MarginLeft = 216, MarginTop = 219, MarginRight = 221, MarginBottom = 223;
    static constexpr int Columns = 226, Gutter = 228, TabWidth = 229;
    static constexpr int TitleFont = 235, TextFont = 106, BorderFont = 211;
};
inline constexpr unsigned PageSetupDlgHelpContext = 1007;
inline constexpr size_t PageSetupTextLimit = 39; // characters of the header and footer edits

inline constexpr int32_t MinPageLength = 360, MaxPageLength = 5760; // twips: margins, gutter, tab
inline constexpr int32_t MinPrintColumns = 1, MaxPrintColumns = 6;

struct PageSetupXfer {
    std::string HeaderText; // 209
    std::string FooterText; // 213
    double MarginLeft = 0; // 216, in the user's unit
    double MarginTop = 0; // 219
    double MarginRight = 0; // 221
    double MarginBottom = 0; // 223
    int32_t ColumnCount = 0; // 226
    double GutterWidth = 0; // 228
    double TabWidth = 0; // 229
};

// The five length edits share one range; the column count has its own.
struct TPageSetupValidators {
    TRealValidator Length; // in the user's unit at the time it is made
    TRangeValidator Columns { MinPrintColumns, MaxPrintColumns };
};
TPageSetupValidators MakePageSetupValidators();

// Shows the form modally, editing the record in place; true on OK. The form confirms only when
// every edit's validator accepts its text; its font buttons call PickPrintFont at once.
class TPageSetupForms {
public:
    virtual ~TPageSetupForms() = default;
    virtual bool RunPageSetupDlg(PageSetupXfer& xfer) = 0;
};

PageSetupXfer MakePageSetupXfer(const TPrinterConfig& config);
// Stores a confirmed record; a length whose shown value is unchanged keeps its exact twips.
void StorePageSetupXfer(const PageSetupXfer& xfer, TPrinterConfig& config);
// True when confirmed and stored.
bool RunPageSetup(TPageSetupForms& forms, TPrinterConfig& config);

enum class TPrintFontRole { Title, Text, Border };

// A font button: the font dialog on the role's font (the printer's fonts when printerDC is
// given); a chosen font replaces the role's font at once, whatever becomes of the dialog.
bool PickPrintFont(TPrinterConfig& config, TPrintFontRole role, TKFontPicker& picker,
    TKFontWindow* owner, TKFontDevice* printerDC);

// The range buttons of the Print dialog; it always opens with All chosen.
struct TPrintRangeXfer {
    int32_t All = 1; // 1056
    int32_t Selection = 0; // 1057
    int32_t CurrentNote = 0; // 1059
    int32_t TitlesOnly = 0; // 1060
};
// On OK only: Cancel records nothing.
void RecordPrintChoices(const TPrintRangeXfer& xfer, TPrinterConfig& config);
