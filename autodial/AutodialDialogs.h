// The rule half of the Autodial and Autodial Setup dialogs: their transfer records, the field
// limits and character filters, and what is copied in before a dialog runs and out after OK.
// The forms themselves live in the shell behind TAutodialForms; tests script it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "autodial/TAutodialSettings.h"

class TKDesktop;

// Control ids of dialog templates 1003 (Autodial) and 1004 (Autodial Setup).
enum : int {
    IDC_DIALNUMBER = 201,
    IDC_DIALPREFIX = 202,
    IDC_INTLPREFIX = 203,
    IDC_MODEMINIT = 204,
    IDC_USEPREFIX = 205,
    IDC_PULSEDIAL = 206,
    IDC_PORTLIST = 207,
    IDC_SPEEDLIST = 208,
};
inline constexpr unsigned AutodialDlgHelpContext = 1003;
inline constexpr unsigned AutodialSetupDlgHelpContext = 1004;

// Characters the edits accept; the form refuses others as they are typed and OK while any stays.
inline constexpr std::string_view NumberFilter = "0123456789+(),. -";
inline constexpr std::string_view PrefixFilter = "0123456789, ";
inline constexpr size_t NumberLimit = 39;
inline constexpr size_t PrefixLimit = 19;
inline constexpr size_t ModemInitLimit = 39;
// The filter's refusal, a text of the dialog framework rather than of the string table.
inline constexpr std::string_view InvalidInputText = "Invalid character in input";

struct TAutodialDlgXfer {
    std::string Number;
    std::string Prefix;
    bool UsePrefix = false;
};

// A single-selection list box: its items and the selected index (-1 for none).
struct TListBoxData {
    std::vector<std::string> Strings;
    int Selection = -1;
};

struct TAutodialSetupDlgXfer {
    TListBoxData PortList;
    TListBoxData SpeedList;
    std::string Prefix;
    std::string IntlPrefix;
    std::string ModemInit; // the form's edit turns typed letters into capitals
    bool Pulse = false;
};

// Shows the dialog forms modally on the notes view's window, editing the record in place.
// A form confirms only after the matching Invalid...Field rule found nothing to refuse.
class TAutodialForms {
public:
    virtual ~TAutodialForms() = default;
    virtual bool RunAutodialDlg(TAutodialDlgXfer& xfer) = 0;
    virtual bool RunAutodialSetupDlg(TAutodialSetupDlgXfer& xfer) = 0;
    // Where the forms are shown: dialling shows its status and the port's failures there too.
    virtual TKDesktop& User() = 0;
};

bool PassesFilter(std::string_view text, std::string_view filter);
// The id of the first edit holding a character outside its filter; 0 when OK may close.
int InvalidAutodialField(const TAutodialDlgXfer& xfer);
int InvalidAutodialSetupField(const TAutodialSetupDlgXfer& xfer);

// Offers number and prefix for this one call; on OK replaces both and reports Use Prefix.
// The settings are not touched.
bool RunAutodialDialog(
    TAutodialForms& forms, std::string& number, std::string& prefix, bool& usePrefix);
// Edits the settings; true when a confirmed dialog changed them.
bool RunAutodialSetup(TAutodialForms& forms, TAutodialSettings& settings);

// The setup record as the dialog opens for these settings.
TAutodialSetupDlgXfer MakeAutodialSetupXfer(const TAutodialSettings& settings);
