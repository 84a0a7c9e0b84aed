/*
 * Runs the dial command in-process against a pseudo modem, with the typed keys served from memory
 * as its input stream. The tests check the exit status and the bytes that reached the modem.
 */
#include "tools/velctl/DialCommand.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "autodial/TAutodialSettings.h"
#include "tests/autodial/PseudoModem.h"

namespace {

int Dial(const char* number, const TAutodialSettings& settings, const char* typed)
{
    std::FILE* input
        = fmemopen(const_cast<char*>(typed), std::char_traits<char>::length(typed), "r");
    char* argv[] = { const_cast<char*>(number) };
    const int status = RunDialCommand(1, argv, settings, input);
    std::fclose(input);
    return status;
}

TEST(DialCommand, DialsThenHangsUpWhenEnterIsPressed)
{
    TPseudoModem modem;
    TAutodialSettings settings;
    settings.Prefix = "9,";
    settings.DialDevice[0] = modem.SlavePath;
    EXPECT_EQ(Dial("555 1234", settings, "\n"), 0);
    // The prefix goes straight before the number, and Enter brings the hang-up. The expected text
    // is 24 bytes, fewer than the 28 asked for.
    EXPECT_EQ(modem.Read(28), "ATDT9,555 1234\r\n+++ATH\r\n");
    EXPECT_EQ(modem.OpenSlaveDescriptors(), 1);
}

TEST(DialCommand, RefusesWhatTheDialogWouldNotAccept)
{
    TPseudoModem modem;
    TAutodialSettings settings;
    settings.DialDevice[0] = modem.SlavePath;
    EXPECT_EQ(Dial("555-CALL", settings, ""), 2);
    // Forty digits are too many. Both refusals give 2 and send nothing, while a device that cannot
    // be opened gives 1.
    EXPECT_EQ(Dial("1234567890123456789012345678901234567890", settings, ""), 2);
    EXPECT_EQ(modem.Read(1), "");

    settings.DialDevice[0] = "/nonexistent/tty";
    EXPECT_EQ(Dial("123", settings, "\n"), 1);
}

} // namespace
