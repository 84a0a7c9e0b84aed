/*
 * Checks dialling from the text of a number down to the bytes a modem receives. The
 * string-building functions are called directly, while the later tests run a dial through a
 * pseudo-terminal with scripted forms and desktops in place of the user. TDialDesktop reads the
 * modem at the moment the information message comes up, which separates what was sent before the
 * message from what was sent after it. The modem has to exist before the desktop and the desktop
 * before the forms, because each holds a reference to the one before.
 */
#include "autodial/Dialling.h"

#include <climits>

#include <gtest/gtest.h>

#include "PseudoModem.h"
#include "ScriptedAutodialForms.h"
#include "frontend/TKScriptedDesktop.h"

namespace {

using namespace std::chrono_literals;

// A character that cannot be dialled becomes one space and is not removed, so ") " gives two
// spaces. A leading "+" puts the international prefix in front and still leaves its own space:
// "+44" becomes "00 44". The outside-line prefix goes before all of that, and its comma survives.
TEST(Dialling, BuildsTheDialString)
{
    struct {
        const char* Number;
        const char* Prefix;
        bool UsePrefix;
        const char* Expected;
    } const cases[] = {
        // clang-format off
        { "+44 (1234) 567-890", "9,", true,  "9,00 44  1234  567 890" },
        { "+44 (1234) 567-890", "9,", false, "00 44  1234  567 890" },
        { " +44 1",             "",   false, "  44 1" }, // "+" not first: no international prefix
        { "555.1234\r\n99",     "",   false, "555 1234  99" },
        { "CALL 0800",          "0",  true,  "0     0800" },
        { "",                   "",   false, "" },
        { "",                   "9",  true,  "9" },
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Number);
        EXPECT_EQ(BuildDialString(c.Number, c.Prefix, c.UsePrefix, "00"), c.Expected);
    }
    // The international prefix is filtered like the number: ";ATH" gives four spaces and the "+" a
    // fifth. Without that, the letters could end the dial command and start another one.
    EXPECT_EQ(BuildDialString("+1", "", false, "0;ATH"), "0     1"); // stored text stays inert
}

TEST(Dialling, CommandsAndLimits)
{
    // The flag selects pulse dialling, which changes ATDT to ATDP. An empty number still yields a
    // complete command.
    EXPECT_EQ(DialCommand("123", false), "ATDT123\r\n");
    EXPECT_EQ(DialCommand("", true), "ATDP\r\n");
    EXPECT_EQ(ModemInitCommand(""), "");
    EXPECT_EQ(ModemInitCommand("   "), "");
    EXPECT_EQ(ModemInitCommand("AT&F E0"), "AT&F E0\r");
    // The init text ends at its first line break, so a second command stored behind it is not
    // sent. Blank text gives no command at all, not a lone carriage return.
    EXPECT_EQ(ModemInitCommand("ATZ\r\nATD911"), "ATZ\r");
    // The text is cut to 39 characters before the carriage return is added, so the result holds
    // 40.
    EXPECT_EQ(ModemInitCommand(std::string(50, 'X')), std::string(39, 'X') + "\r");

    const std::string fifty(50, '1');
    EXPECT_EQ(NumberFromSelection(fifty), std::string(38, '1'));
    // The cut at 38 characters takes no notice of line ends: 37 digits and the "\r" fit, "\n2"
    // does not.
    EXPECT_EQ(NumberFromSelection(std::string(37, '1') + "\r\n2"), std::string(37, '1') + "\r");
}

TEST(Dialling, OutOfRangeSettingsUseValidEntries)
{
    // The two settings treat a bad index differently. A speed index is clamped to the nearer end
    // of its table, so 6 gives 19200, while a port index outside 0 to 3 falls back to 0. Index 4
    // is therefore a valid speed but not a valid port.
    struct {
        int Stored;
        unsigned Speed;
        int Port;
    } const cases[] = { { INT_MIN, 300, 0 }, { -1, 300, 0 }, { 0, 300, 0 }, { 2, 2400, 2 },
        { 3, 4800, 3 }, { 4, 9600, 0 }, { 5, 19200, 0 }, { 6, 19200, 0 }, { INT_MAX, 19200, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(DialSpeedForIndex(c.Stored), c.Speed);
        EXPECT_EQ(NormalisedPortIndex(c.Stored), c.Port);
    }
    // 1800 lies 600 away from both 1200 and 2400. At 1801 the distances are 601 and 599, so the
    // higher entry wins.
    EXPECT_EQ(NearestDialSpeed(1800), 1200u); // a tie takes the lower entry
    EXPECT_EQ(NearestDialSpeed(1801), 2400u);
}

// Captures what the modem had received when the "Dialing" message came up.
class TDialDesktop : public TKScriptedDesktop {
public:
    // The expected size tells Read when it may stop waiting. The modem is held by reference and
    // must outlive the desktop.
    explicit TDialDesktop(TPseudoModem& modem, size_t expected)
        : Modem(modem)
        , Expected(expected)
    {
    }
    int MessageBox(std::string_view text, std::string_view caption, int flags) override
    {
        if (flags & MB_ICONINFORMATION) {
            // Reading here also drains the master side, so a later read sees just the bytes sent
            // after the message.
            AtMessage = Modem.Read(Expected);
            DescriptorsAtMessage = Modem.OpenSlaveDescriptors();
        }
        return TKScriptedDesktop::MessageBox(text, caption, flags);
    }
    TPseudoModem& Modem;
    size_t Expected;
    std::string AtMessage;
    int DescriptorsAtMessage = 0;
};

struct TDialCase {
    const char* Name;
    const char* Selection;
    const char* Prefix;
    const char* ModemInit;
    bool Pulse;
    bool ClearUsePrefix;
    std::string BeforeMessage;
    std::string Shown;
};

TEST(Dialling, DialsThroughThePortAndHangsUp)
{
    const TDialCase cases[] = {
        { "worked example", "+44 (1234) 567-890", "9,", "", false, false,
            "ATDT9,00 44  1234  567 890\r\n", "9,00 44  1234  567 890" },
        { "empty number", "", "", "", false, false, "ATDT\r\n", "" },
        { "pulse", "555 1234", "", "", true, false, "ATDP555 1234\r\n", "555 1234" },
        { "use prefix cleared", "123", "9,", "", false, true, "ATDT123\r\n", "123" },
        { "modem init first", "123", "", "AT&F", false, false, "AT&F\rATDT123\r\n", "123" },
    };
    for (const TDialCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPseudoModem modem;
        TDialDesktop desktop(modem, c.BeforeMessage.size());
        TScriptedAutodialForms forms(desktop);
        const TKScriptedDesktop installed; // made last, so the process-wide one
        // Runs in place of the dialog, so a change to the record counts as the user's edit. With
        // the prefix switched off, "123" is dialled without the stored "9,".
        forms.OnDial = [&](TAutodialDlgXfer& xfer) {
            if (c.ClearUsePrefix)
                xfer.UsePrefix = false;
            return true;
        };
        TAutodialSettings settings;
        settings.Port = 3;
        settings.Speed = 4;
        settings.Prefix = c.Prefix;
        settings.ModemInit = c.ModemInit;
        settings.Pulse = c.Pulse;
        // Only the entry for port 3 is set, so the bytes reach the pseudo-terminal only if the
        // stored port picks the device.
        settings.DialDevice[3] = modem.SlavePath;

        EXPECT_TRUE(DialSelectedNumber(c.Selection, settings, forms));
        EXPECT_EQ(desktop.AtMessage, c.BeforeMessage);
        // One descriptor is the modem's own slave, the other is the dialler's open port.
        EXPECT_EQ(desktop.DescriptorsAtMessage, 2); // port open while the user picks up
        ASSERT_EQ(desktop.Messages.size(), 1u);
        EXPECT_EQ(
            desktop.Messages[0].Text, "Dialing " + c.Shown + "...\nPlease pick up the handset");
        EXPECT_EQ(desktop.Messages[0].Flags, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(desktop.Beeps, std::vector<int> { MB_ICONINFORMATION });
        // The hang-up is exactly eight bytes long. Read also returns stray extras, so the equality
        // rules out anything sent after it.
        EXPECT_EQ(modem.Read(8), "+++ATH\r\n");
        EXPECT_EQ(modem.OpenSlaveDescriptors(), 1);
        // A message sent to the process-wide desktop, and not to the one the forms were made with,
        // would show up here.
        EXPECT_TRUE(installed.Messages.empty());
        EXPECT_TRUE(installed.Beeps.empty());
    }
}

TEST(Dialling, CancelledDialogDialsNothing)
{
    TPseudoModem modem;
    TKScriptedDesktop desktop;
    TScriptedAutodialForms forms(desktop);
    forms.OnDial = [](TAutodialDlgXfer&) { return false; };
    TAutodialSettings settings;
    settings.DialDevice[0] = modem.SlavePath;
    EXPECT_FALSE(DialSelectedNumber("123", settings, forms));
    EXPECT_TRUE(desktop.Messages.empty());
    // A count of zero skips the waiting loop and just polls briefly for bytes that should not be
    // there.
    EXPECT_EQ(modem.Read(0), "");
}

TEST(Dialling, FailedDialCommandShowsNoDialingMessageAndSendsNoHangUp)
{
    TPseudoModem modem; // not read, so a dial command larger than its buffer cannot finish
    TKScriptedDesktop desktop;
    TAutodialSettings settings;
    // The "+" of the number brings this prefix into the dial string, making a command of more than
    // four million characters that cannot be written in 200 ms.
    settings.IntlPrefix = std::string(4 << 20, '0');
    settings.DialDevice[0] = modem.SlavePath;
    EXPECT_FALSE(DialNumber("+1", "", false, settings, desktop, 200ms));
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Unable to configure port COM1");
    EXPECT_EQ(modem.OpenSlaveDescriptors(), 1);
    const std::string received = modem.Read(1 << 20);
    // The number's own "+" was replaced by a space, so a "+" among the received bytes could only
    // come from the hang-up sequence.
    EXPECT_EQ(received.find('+'), std::string::npos);
}

TEST(Dialling, UnopenablePortStopsBeforeAnyMessageButItsOwn)
{
    TKScriptedDesktop desktop;
    const TKScriptedDesktop installed;
    TAutodialSettings settings;
    // Port indexes count from 0 and the names in messages from 1, so index 2 is reported as COM3.
    settings.Port = 2;
    settings.DialDevice[2] = "/nonexistent/modem";
    EXPECT_FALSE(DialNumber("123", "", false, settings, desktop));
    EXPECT_TRUE(installed.Messages.empty());
    EXPECT_TRUE(installed.Beeps.empty());
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text,
        "Unable to open port COM3\n/nonexistent/modem: No such file or directory");
}

} // namespace
