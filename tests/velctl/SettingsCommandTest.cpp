/*
 * Runs the settings command in process and checks the exit status it returns and the text it
 * prints. The tests take the same path: a TScratchConfig comes first, then ResetSettings, then a
 * REGEDIT4 file written to the scratch registry path, and RunSettings hands the arguments to the
 * command and captures its standard output. Settings are state shared within the process, so both
 * tests call ResetSettings again before they end.
 */
#include "tools/velctl/SettingsCommand.h"

#include <gtest/gtest.h>

#include "settings/UserSettings.h"
#include "tests/settings/ScratchConfig.h"

namespace {

int RunSettings(std::vector<std::string> args, std::string& out)
{
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not grow or shrink after this loop. It
    // holds no program name: for an empty list the command gets a count of 0.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    testing::internal::CaptureStdout();
    int status = RunSettingsCommand(static_cast<int>(argv.size()), argv.data());
    out = testing::internal::GetCapturedStdout();
    return status;
}

TEST(SettingsCommand, PrintsEveryKeyInTableOrderAndResets)
{
    TScratchConfig scratch;
    ResetSettings();
    TScratchConfig::Write(scratch.RegistryFile(),
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0]\n"
        "\"Edit-Text-Font\"=\"Arial,200,R\"\n\"Header\"=\"caf\xC3\xA9\"\n"
        "\"Find-Count\"=dword:00000001\n\"Find-1\"=\"x\"\n");
    std::string out;
    ASSERT_EQ(RunSettings({}, out), 0);
    EXPECT_EQ(out,
        "Size=50 50 500 450\nList-Size=40\nEdit-Tab-Size=720\nEdit-Title-Font=\n"
        "Edit-Text-Font=Arial,200,R\nMake-Backups=0\nAutosave=1\nSave-Period=15\n"
        "Print-Title-Font=Arial,240,B\nPrint-Text-Font=Times New Roman,200,R\n"
        "Print-Border-Font=Arial,200,R\nHeader=caf\xC3\xA9\nFooter=&c&p\nMargins=1440 1440 1440 "
        "1440\n"
        "Print-Tab-Size=720\nColumns=1\nGutter=720\nDial-Port=0\nDial-Speed=0\nDial-Prefix=\n"
        "Dial-Intl-Prefix=00\nDial-Modem-Init=\nDial-Pulse=0\n"
        "Dial-Device-1=\nDial-Device-2=\nDial-Device-3=\nDial-Device-4=\nFind-Count=1\nFind-1=x\n"
        "Replace-Count=0\nGoto-String=\nMRU-List-Count=0\n");
    const std::string before = TScratchConfig::Read(scratch.RegistryFile());

    EXPECT_EQ(RunSettings({ "--bogus" }, out), 2);
    EXPECT_EQ(TScratchConfig::Read(scratch.RegistryFile()), before) << "printing changes nothing";

    ASSERT_EQ(RunSettings({ "--reset" }, out), 0);
    ResetSettings();
    ASSERT_EQ(RunSettings({}, out), 0);
    // Two neighbouring rows in one search string prove the value between them empty: nothing may
    // stand between "Edit-Text-Font=" and the line break. The Find-Count pair also shows that the
    // Find-1 row is gone.
    EXPECT_NE(out.find("Edit-Text-Font=\nMake-Backups"), std::string::npos);
    EXPECT_NE(out.find("Header=&c&f\n"), std::string::npos);
    EXPECT_NE(out.find("Find-Count=0\nReplace-Count"), std::string::npos);
    ResetSettings();
}

TEST(SettingsCommand, ControlCharactersInValuesAreEscapedNotPrinted)
{
    TScratchConfig scratch;
    ResetSettings();
    TScratchConfig::Write(scratch.RegistryFile(),
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0]\n"
        "\"Header\"=\"a\\nMake-Backups=1\"\n\"Footer\"=\"\x1b]0;title\x07 \\\\ kept\"\n");
    std::string out;
    ASSERT_EQ(RunSettings({}, out), 0);
    // The file's \n escape is a line break within the Header value. Printed raw, it would add a
    // false Make-Backups=1 row; it comes out as a backslash and an n. The doubled backslash in
    // Footer stands for one and is printed as one.
    EXPECT_NE(out.find("\nHeader=a\\nMake-Backups=1\nFooter=\\x1b]0;title\\a \\ kept\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("\nMake-Backups=0\n"), std::string::npos);
    ResetSettings();
}

} // namespace
