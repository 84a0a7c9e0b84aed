/*
 * Tests the rules behind the two autodial dialogs without showing a form. TScriptedAutodialForms
 * keeps the record each dialog opened with, and a callback plays the user: it edits the record and
 * returns true for OK or false for Cancel. Each test then compares the opened record, the result
 * and the caller's values, covering field lengths, permitted characters, list selections, device
 * labels and what a cancelled or refused form leaves behind.
 */
#include "autodial/AutodialDialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "ScriptedAutodialForms.h"
#include "frontend/TKScriptedDesktop.h"

namespace {

// The number field takes 39 characters and the prefix field 19, so 50 ones open as 39 and 25 nines
// as 19. The caller passes usePrefix as true in every row, yet it opens false where the prefix is
// empty.
TEST(AutodialDialog, CopiesInCutToTheFieldLimits)
{
    struct {
        std::string Number;
        std::string Prefix;
        std::string OpenNumber;
        std::string OpenPrefix;
        bool OpenUsePrefix;
    } const cases[] = {
        { "123", "", "123", "", false }, { "123", "9,", "123", "9,", true },
        { std::string(50, '1'), std::string(25, '9'), std::string(39, '1'), std::string(19, '9'),
            true },
        { "call me\r\n", "", "call me\r\n", "", false }, // shown as selected, refused on OK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Number);
        TKScriptedDesktop desktop;
        TScriptedAutodialForms forms(desktop);
        forms.OnDial = [](TAutodialDlgXfer&) { return false; };
        std::string number = c.Number;
        std::string prefix = c.Prefix;
        bool usePrefix = true;
        EXPECT_FALSE(RunAutodialDialog(forms, number, prefix, usePrefix));
        // An ASSERT, because the lines below index the first opened record.
        ASSERT_EQ(forms.OpenedDial.size(), 1u);
        EXPECT_EQ(forms.OpenedDial[0].Number, c.OpenNumber);
        EXPECT_EQ(forms.OpenedDial[0].Prefix, c.OpenPrefix);
        EXPECT_EQ(forms.OpenedDial[0].UsePrefix, c.OpenUsePrefix);
        // Cancel changes nothing.
        EXPECT_EQ(number, c.Number);
        // In the third row this is still 25 nines: the cut to 19 was made in the form's record,
        // not in the caller's string.
        EXPECT_EQ(prefix, c.Prefix);
        EXPECT_TRUE(usePrefix);
    }
}

TEST(AutodialDialog, ConfirmedValuesReplaceTheCallersOnly)
{
    TKScriptedDesktop desktop;
    TScriptedAutodialForms forms(desktop);
    forms.OnDial = [](TAutodialDlgXfer& xfer) {
        xfer.Number = "+1 (555) 0100";
        xfer.Prefix = "0,";
        xfer.UsePrefix = false;
        return true;
    };
    // All three values start different from what the form confirms, so each check below can only
    // pass if that value was copied back.
    std::string number = "555";
    std::string prefix = "9,";
    bool usePrefix = true;
    EXPECT_TRUE(RunAutodialDialog(forms, number, prefix, usePrefix));
    EXPECT_EQ(number, "+1 (555) 0100");
    EXPECT_EQ(prefix, "0,");
    EXPECT_FALSE(usePrefix);
}

TEST(AutodialDialog, FiltersRefuseCharactersOutsideTheirSets)
{
    // Refused is the id of the field at fault, or 0 when both pass. The first row shows that a
    // number may hold a plus, brackets, hyphens and a dot besides digits, spaces and commas; the
    // last two show that a prefix may hold neither a hyphen nor a plus.
    struct {
        const char* Number;
        const char* Prefix;
        int Refused;
    } const cases[] = {
        // clang-format off
        { "+44 (1234) 567-890, 1.2", "9, 0", 0 },
        { "12a",                     "",     IDC_DIALNUMBER },
        { "1\r\n2",                  "",     IDC_DIALNUMBER },
        { "123",                     "9-",   IDC_DIALPREFIX },
        { "123",                     "+9",   IDC_DIALPREFIX },
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Number);
        EXPECT_EQ(InvalidAutodialField({ c.Number, c.Prefix, true }), c.Refused);
        // A form that confirmed such a record anyway does not pass it on.
        TKScriptedDesktop desktop;
        TScriptedAutodialForms forms(desktop);
        forms.OnDial = [&](TAutodialDlgXfer& xfer) {
            xfer.Number = c.Number;
            xfer.Prefix = c.Prefix;
            return true;
        };
        // Starts as a value no row uses, so a refused record that leaked through would show. With
        // "12a" the call returns false and number stays "1".
        std::string number = "1";
        std::string prefix;
        bool usePrefix = false;
        EXPECT_EQ(RunAutodialDialog(forms, number, prefix, usePrefix), c.Refused == 0);
        EXPECT_EQ(number, c.Refused == 0 ? c.Number : "1");
    }
}

// Values outside the lists are treated differently: port 9 opens as the first entry, 0, while
// speed 17 opens as the last, 5. Negative values open as 0 in both lists.
TEST(AutodialSetup, OpensWithTheStoredPortAndSpeedEveryTime)
{
    struct {
        int Port;
        int Speed;
        int OpenPort;
        int OpenSpeed;
    } const cases[]
        = { { 0, 0, 0, 0 }, { 2, 2, 2, 2 }, { 3, 5, 3, 5 }, { 9, 17, 0, 5 }, { -4, -1, 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Port);
        TAutodialSettings settings;
        settings.Port = c.Port;
        settings.Speed = c.Speed;
        TKScriptedDesktop desktop;
        TScriptedAutodialForms forms(desktop);
        forms.OnSetup = [](TAutodialSetupDlgXfer&) { return false; };
        EXPECT_FALSE(RunAutodialSetup(forms, settings));
        // The second run must open exactly like the first, so a cancelled form leaves nothing
        // behind that changes the next one.
        EXPECT_FALSE(RunAutodialSetup(forms, settings));
        for (const TAutodialSetupDlgXfer& opened : forms.OpenedSetup) {
            EXPECT_EQ(opened.PortList.Selection, c.OpenPort);
            EXPECT_EQ(opened.SpeedList.Selection, c.OpenSpeed);
        }
        EXPECT_EQ(settings.Port, c.Port); // cancelled: nothing normalised into the settings
        EXPECT_EQ(settings.Speed, c.Speed);
    }
    // Each port names its device and whether a terminal is there: a pseudo-terminal for COM2,
    // nothing at the configured path of COM3.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The terminal side of the pair cannot be opened until grantpt and unlockpt have both
    // succeeded on the master.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    TAutodialSettings devices;
    // DialDevice is indexed from 0, so entry 1 is COM2 and entry 2 is COM3. The other two keep
    // their default paths.
    devices.DialDevice[1] = terminal;
    devices.DialDevice[2] = "/nonexistent/modem";
    // Built before the master is closed, because closing it takes the terminal away and COM2 must
    // be found here.
    const TAutodialSetupDlgXfer xfer = MakeAutodialSetupXfer(devices);
    ::close(master);
    ASSERT_EQ(xfer.PortList.Strings.size(), 4u);
    // Only the start is compared, since whether this port exists depends on the machine running
    // the test. The byte \x97 is a dash in Windows-1252.
    EXPECT_TRUE(xfer.PortList.Strings[0].starts_with("COM1 \x97 /dev/ttyS0"));
    EXPECT_EQ(xfer.PortList.Strings[1], "COM2 \x97 " + terminal);
    EXPECT_EQ(xfer.PortList.Strings[2], "COM3 \x97 /nonexistent/modem (not found)");
    EXPECT_TRUE(xfer.PortList.Strings[3].starts_with("COM4 \x97 /dev/ttyS3"));
    // A speed setting is a position in this list: 0 is 300 and 5 is 19200.
    EXPECT_EQ(xfer.SpeedList.Strings,
        (std::vector<std::string> { "300", "1200", "2400", "4800", "9600", "19200" }));
    EXPECT_EQ(xfer.IntlPrefix, "00");
}

TEST(AutodialSetup, ConfirmCopiesBackCancelKeepsTheSettings)
{
    TAutodialSettings settings;
    // Both strings are longer than their fields, so the form's shortened copies can be told apart
    // from the stored settings.
    settings.Prefix = std::string(30, '9');
    settings.ModemInit = std::string(45, 'Z');
    settings.DialDevice[1] = "/dev/ttyUSB0";
    // Shared by the cancelled and the confirmed run, so only the form's return value differs
    // between them.
    const auto edit = [](TAutodialSetupDlgXfer& xfer) {
        xfer.PortList.Selection = 2;
        xfer.SpeedList.Selection = 2;
        xfer.Prefix = "9,";
        xfer.IntlPrefix = "011";
        xfer.ModemInit = "AT&F";
        xfer.Pulse = true;
    };
    TKScriptedDesktop desktop;
    TScriptedAutodialForms forms(desktop);
    forms.OnSetup = [&](TAutodialSetupDlgXfer& xfer) {
        edit(xfer);
        return false;
    };
    EXPECT_FALSE(RunAutodialSetup(forms, settings));
    ASSERT_EQ(forms.OpenedSetup.size(), 1u);
    EXPECT_EQ(forms.OpenedSetup[0].Prefix, std::string(19, '9'));
    EXPECT_EQ(forms.OpenedSetup[0].ModemInit, std::string(39, 'Z'));
    EXPECT_EQ(settings.Port, 0);
    // Still all 30 nines, neither the 19 the form opened with nor the "9," typed before the
    // cancel.
    EXPECT_EQ(settings.Prefix, std::string(30, '9'));

    forms.OnSetup = [&](TAutodialSetupDlgXfer& xfer) {
        edit(xfer);
        return true;
    };
    EXPECT_TRUE(RunAutodialSetup(forms, settings));
    EXPECT_EQ(settings.Port, 2);
    EXPECT_EQ(settings.Speed, 2);
    EXPECT_EQ(settings.Prefix, "9,");
    EXPECT_EQ(settings.IntlPrefix, "011");
    EXPECT_EQ(settings.ModemInit, "AT&F");
    EXPECT_TRUE(settings.Pulse);
    // The edit did not touch the device path, and confirming the form must not reset it.
    EXPECT_EQ(settings.DialDevice[1], "/dev/ttyUSB0");

    // Invalid prefix text confirmed by a faulty form, or no list selection, changes nothing.
    forms.OnSetup = [](TAutodialSetupDlgXfer& xfer) {
        // A plus is refused in the international prefix, so the setup returns false although the
        // form said OK, and "011" stays.
        xfer.IntlPrefix = "00+";
        return true;
    };
    EXPECT_FALSE(RunAutodialSetup(forms, settings));
    EXPECT_EQ(settings.IntlPrefix, "011");
    forms.OnSetup = [](TAutodialSetupDlgXfer& xfer) {
        xfer.PortList.Selection = -1;
        // The speed list ends at position 5, so 6 names no entry, just as -1 names no port. The
        // prefix is valid this time, so the setup still returns true, but both settings keep their
        // earlier 2.
        xfer.SpeedList.Selection = 6;
        return true;
    };
    EXPECT_TRUE(RunAutodialSetup(forms, settings));
    EXPECT_EQ(settings.Port, 2);
    EXPECT_EQ(settings.Speed, 2);
}

} // namespace
