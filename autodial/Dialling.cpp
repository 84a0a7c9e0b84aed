/*
 * Turns a selected telephone number into modem commands and runs one call over the serial port.
 * Small functions without side effects clean and format the text and settings. DialSelectedNumber
 * passes the values confirmed in the dialog to DialNumber, which opens the port, sends the
 * initialisation and dial commands, waits on a message and hangs up. A failure up to the dial
 * command ends the sequence with false.
 */
#include "autodial/Dialling.h"

#include <algorithm>

#include "autodial/AutodialDialogs.h"
#include "autodial/TAutodial.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

int NormalisedPortIndex(int port)
{
    return port >= 0 && port <= 3 ? port : 0;
}

unsigned DialSpeedForIndex(int speed)
{
    const int last = static_cast<int>(DialSpeeds.size()) - 1;
    return DialSpeeds[static_cast<size_t>(std::clamp(speed, 0, last))];
}

unsigned NearestDialSpeed(unsigned bitsPerSecond)
{
    unsigned best = DialSpeeds.front();
    for (unsigned speed : DialSpeeds) {
        const auto distance = [bitsPerSecond](unsigned s) {
            // Subtracts the smaller from the larger, since an unsigned difference would wrap below
            // zero.
            return s > bitsPerSecond ? s - bitsPerSecond : bitsPerSecond - s;
        };
        // Strictly less keeps the earlier entry on a tie: 1800 is 600 from both 1200 and 2400 and
        // yields 1200.
        if (distance(speed) < distance(best))
            best = speed;
    }
    return best;
}

std::string NumberFromSelection(std::string_view selection)
{
    return std::string(selection.substr(0, SelectionLimit));
}

std::string BuildDialString(
    std::string_view number, std::string_view prefix, bool usePrefix, std::string_view intlPrefix)
{
    std::string dial;
    if (usePrefix)
        dial += prefix;
    // Only the first character is tested, and the plus itself becomes a space below: "+49 30" with
    // "00" gives "00 49 30".
    if (!number.empty() && number.front() == '+')
        dial += intlPrefix;
    dial += number;
    // Nothing but digits, pauses and spaces reaches the modem, so no text can add a command.
    for (char& c : dial)
        if (DialChars.find(c) == std::string_view::npos)
            c = ' ';
    return dial;
}

std::string DialCommand(std::string_view dialString, bool pulse)
{
    std::string command = pulse ? "ATDP" : "ATDT";
    command += dialString;
    command += "\r\n";
    return command;
}

std::string ModemInitCommand(std::string_view modemInit)
{
    std::string command;
    for (char c : modemInit.substr(0, ModemInitLimit)) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            break;
        command += c;
    }
    // A string of spaces counts as none, so DialNumber skips the send instead of issuing a blank
    // line.
    if (command.find_first_not_of(' ') == std::string::npos)
        return {};
    command += '\r';
    return command;
}

bool DialNumber(std::string_view number, std::string_view prefix, bool usePrefix,
    const TAutodialSettings& settings, TKDesktop& user, std::chrono::milliseconds writeTimeout)
{
    const std::string dial = BuildDialString(number, prefix, usePrefix, settings.IntlPrefix);
    // Its destructor closes the port on every return below.
    TAutodial modem(user, settings.DialDevice, writeTimeout);
    if (!modem.Open(settings.Port, DialSpeedForIndex(settings.Speed)))
        return false;
    // The initialisation string goes first, so the modem dials in the state it configures.
    const std::string init = ModemInitCommand(settings.ModemInit);
    if (!init.empty() && !modem.Send(init))
        return false;
    if (!modem.Send(DialCommand(dial, settings.Pulse)))
        return false;
    user.Beep(MB_ICONINFORMATION);
    ShowMessage(user, FormatTextId(IdsDialing, dial), MB_OK | MB_ICONINFORMATION);
    (void)modem.Send(HangUpCommand);
    return true;
}

bool DialSelectedNumber(
    std::string_view selection, const TAutodialSettings& settings, TAutodialForms& forms)
{
    std::string number = NumberFromSelection(selection);
    std::string prefix = settings.Prefix;
    bool usePrefix = false;
    if (!RunAutodialDialog(forms, number, prefix, usePrefix))
        return false;
    return DialNumber(number, prefix, usePrefix, settings, forms.User());
}
