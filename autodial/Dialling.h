// The Autodial command: the rules that turn a selected telephone number into Hayes modem
// commands, and the sequence that opens the port, dials, waits for the user to pick up the
// handset and hangs up. Nothing is read back from the modem.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "autodial/TAutodial.h"
#include "autodial/TAutodialSettings.h"

class TAutodialForms;
class TKDesktop;

// Bits per second, indexed by the setting Speed.
inline constexpr std::array<unsigned, 6> DialSpeeds { 300, 1200, 2400, 4800, 9600, 19200 };
// Characters a dial string keeps; every other one becomes a space. The comma is a modem pause.
inline constexpr std::string_view DialChars = "0123456789, ";
// How much of the editor's selection reaches the Autodial dialog.
inline constexpr size_t SelectionLimit = 38;
// Escape sequence and hang-up command, sent in one write.
inline constexpr std::string_view HangUpCommand = "+++ATH\r\n";

// A stored Port outside 0..3 means COM1.
int NormalisedPortIndex(int port);
// A stored Speed outside the table means its nearest end.
unsigned DialSpeedForIndex(int speed);
// The table entry closest to bitsPerSecond (the lower one on a tie).
unsigned NearestDialSpeed(unsigned bitsPerSecond);

// The number text offered to the dialog: the selection cut to SelectionLimit bytes.
std::string NumberFromSelection(std::string_view selection);
// Prefix (when used), then intlPrefix for a number starting with "+", then the number, with
// every character outside DialChars replaced by a space.
std::string BuildDialString(
    std::string_view number, std::string_view prefix, bool usePrefix, std::string_view intlPrefix);
// "ATDT<dial string>\r\n", or "ATDP..." for pulse dialling.
std::string DialCommand(std::string_view dialString, bool pulse);
// The initialisation string up to its first control character, ending in CR; empty when there
// is none. A stored value can so never make more than one command line.
std::string ModemInitCommand(std::string_view modemInit);

// Dials a confirmed number: opens the port, sends the modem initialisation (when set) and the
// dial command, shows "Dialing ..." until the user confirms, hangs up and closes the port.
// False when the port could not be opened or a command not sent (the message has been shown).
// Messages, beeps and the status are shown on user.
bool DialNumber(std::string_view number, std::string_view prefix, bool usePrefix,
    const TAutodialSettings& settings, TKDesktop& user,
    std::chrono::milliseconds writeTimeout = DefaultWriteTimeout);

// The notes view's Autodial command over the editor's selected text: confirms the number in the
// Autodial dialog, then dials it on the forms' desktop. False when cancelled or when dialling
// failed.
bool DialSelectedNumber(
    std::string_view selection, const TAutodialSettings& settings, TAutodialForms& forms);
