/*
 * Each Run function fills a transfer record from the caller's values, hands it to the form, and
 * copies it back only when the form returned true and the matching field rule finds nothing to
 * refuse. A cancelled or refused run therefore leaves the caller's values untouched. Text is cut
 * to its field limit on the way in and again on the way out, so the limits hold whatever the form
 * returns.
 */
#include "autodial/AutodialDialogs.h"

#include <algorithm>

#include <sys/stat.h>

#include "autodial/Dialling.h"
#include "autodial/TAutodialImp.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

// "COM1 - /dev/ttyS0", marked when no terminal device is there to open.
std::string PortEntry(const TDialDevices& devices, int port)
{
    const std::string name = "COM" + std::to_string(port + 1);
    const std::string path = DialDevicePath(devices, port);
    struct stat st { };
    // stat follows symbolic links, so a link to a terminal device counts as present; a regular
    // file, a directory or a path that cannot be examined is marked missing.
    const bool present = ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    return FormatTextId(present ? IdsPortDevice : IdsPortDeviceMissing, name, path);
}

std::string Cut(std::string_view text, size_t limit)
{
    return std::string(text.substr(0, limit));
}

int SpeedIndex(int storedSpeed)
{
    // Clamping first means the search below hits an entry, so the result is a valid list index: a
    // stored 9 gives 19200 and index 5, a stored -1 gives 300 and index 0.
    const unsigned speed = DialSpeedForIndex(storedSpeed);
    return static_cast<int>(
        std::find(DialSpeeds.begin(), DialSpeeds.end(), speed) - DialSpeeds.begin());
}

bool Selected(const TListBoxData& list)
{
    return list.Selection >= 0 && static_cast<size_t>(list.Selection) < list.Strings.size();
}

} // namespace

bool PassesFilter(std::string_view text, std::string_view filter)
{
    // Empty text passes any filter, so a blank number or prefix is accepted.
    return text.find_first_not_of(filter) == std::string_view::npos;
}

int InvalidAutodialField(const TAutodialDlgXfer& xfer)
{
    if (!PassesFilter(xfer.Number, NumberFilter))
        return IDC_DIALNUMBER;
    if (!PassesFilter(xfer.Prefix, PrefixFilter))
        return IDC_DIALPREFIX;
    return 0;
}

int InvalidAutodialSetupField(const TAutodialSetupDlgXfer& xfer)
{
    if (!PassesFilter(xfer.Prefix, PrefixFilter))
        return IDC_DIALPREFIX;
    if (!PassesFilter(xfer.IntlPrefix, PrefixFilter))
        return IDC_INTLPREFIX;
    return 0;
}

bool RunAutodialDialog(
    TAutodialForms& forms, std::string& number, std::string& prefix, bool& usePrefix)
{
    // Use Prefix starts ticked exactly when there is a prefix; the value the caller holds in
    // usePrefix is not read, only overwritten on success.
    TAutodialDlgXfer xfer { Cut(number, NumberLimit), Cut(prefix, PrefixLimit), !prefix.empty() };
    // A form that let invalid text through is treated as cancelled: values reach the caller only
    // from a record the filters accept.
    if (!forms.RunAutodialDlg(xfer) || InvalidAutodialField(xfer) != 0)
        return false;
    number = Cut(xfer.Number, NumberLimit);
    prefix = Cut(xfer.Prefix, PrefixLimit);
    usePrefix = xfer.UsePrefix;
    return true;
}

TAutodialSetupDlgXfer MakeAutodialSetupXfer(const TAutodialSettings& settings)
{
    TAutodialSetupDlgXfer xfer;
    // Items are added in index order, because the list position itself is stored as Port or Speed.
    for (int port = 0; port < 4; ++port)
        xfer.PortList.Strings.push_back(PortEntry(settings.DialDevice, port));
    for (unsigned speed : DialSpeeds)
        xfer.SpeedList.Strings.push_back(std::to_string(speed));
    // Out-of-range stored values open on the entry dialling would use.
    xfer.PortList.Selection = NormalisedPortIndex(settings.Port);
    xfer.SpeedList.Selection = SpeedIndex(settings.Speed);
    xfer.Prefix = Cut(settings.Prefix, PrefixLimit);
    xfer.IntlPrefix = Cut(settings.IntlPrefix, PrefixLimit);
    xfer.ModemInit = Cut(settings.ModemInit, ModemInitLimit);
    xfer.Pulse = settings.Pulse;
    return xfer;
}

bool RunAutodialSetup(TAutodialForms& forms, TAutodialSettings& settings)
{
    TAutodialSetupDlgXfer xfer = MakeAutodialSetupXfer(settings);
    if (!forms.RunAutodialSetupDlg(xfer) || InvalidAutodialSetupField(xfer) != 0)
        return false;
    // A list without a valid selection keeps its stored value while the other fields are still
    // copied. A stored Port of 7 opens on entry 0, so confirming the list as shown stores 0.
    if (Selected(xfer.PortList))
        settings.Port = xfer.PortList.Selection;
    if (Selected(xfer.SpeedList))
        settings.Speed = xfer.SpeedList.Selection;
    settings.Prefix = Cut(xfer.Prefix, PrefixLimit);
    settings.IntlPrefix = Cut(xfer.IntlPrefix, PrefixLimit);
    settings.ModemInit = Cut(xfer.ModemInit, ModemInitLimit);
    settings.Pulse = xfer.Pulse;
    return true;
}
