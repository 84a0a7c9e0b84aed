#include "tools/velctl/SettingsCommand.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "settings/Messages.h"
#include "settings/TAutodialConfig.h"
#include "settings/TEditorConfig.h"
#include "settings/TPrinterConfig.h"
#include "settings/TSearchConfig.h"
#include "settings/UserSettings.h"

namespace {

constexpr const char* Usage = "usage: velctl settings [--reset]\n";

void PrintLine(std::string_view key, std::string_view cp1252Value)
{
    std::printf("%s=%s\n", Cp1252ToUtf8(key).c_str(), Cp1252ToUtf8(cp1252Value).c_str());
}

void PrintInt(unsigned id, int32_t value)
{
    PrintLine(LoadText(id), std::to_string(value));
}

void PrintRect(unsigned id, const TRect& r)
{
    PrintLine(LoadText(id),
        std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " "
            + std::to_string(r.Bottom));
}

void PrintFont(unsigned id, const std::unique_ptr<KFont>& font)
{
    PrintLine(LoadText(id), font ? font->ToText() : std::string());
}

void PrintHistory(std::string_view name, const TKHistoryList& list)
{
    PrintLine(std::string(name) + "-Count", std::to_string(list.Count()));
    for (unsigned i = 0; i < list.Count(); ++i)
        PrintLine(std::string(name) + "-" + std::to_string(i + 1), list.Entry(i));
}

void PrintSettings(const TKHistoryList& recentFiles)
{
    PrintRect(skSize, MainWindowRect);
    PrintInt(skListSize, EditorConfig.ListSize);
    PrintInt(skEditTabSize, EditorConfig.TabSize);
    PrintFont(skEditTitleFont, EditorConfig.TitleFont);
    PrintFont(skEditTextFont, EditorConfig.TextFont);
    PrintInt(skMakeBackups, EditorConfig.MakeBackups);
    PrintInt(skAutosave, EditorConfig.Autosave);
    PrintInt(skSavePeriod, EditorConfig.SavePeriod);
    PrintFont(skPrintTitleFont, PrinterConfig.TitleFont);
    PrintFont(skPrintTextFont, PrinterConfig.TextFont);
    PrintFont(skPrintBorderFont, PrinterConfig.BorderFont);
    PrintLine(LoadText(skHeader), PrinterConfig.Header);
    PrintLine(LoadText(skFooter), PrinterConfig.Footer);
    PrintRect(skMargins, PrinterConfig.Margins);
    PrintInt(skPrintTabSize, PrinterConfig.TabSize);
    PrintInt(skColumns, PrinterConfig.Columns);
    PrintInt(skGutter, PrinterConfig.Gutter);
    PrintInt(skDialPort, AutodialConfig.Port);
    PrintInt(skDialSpeed, AutodialConfig.Speed);
    PrintLine(LoadText(skDialPrefix), AutodialConfig.Prefix);
    PrintLine(LoadText(skDialIntlPrefix), AutodialConfig.IntlPrefix);
    PrintLine(LoadText(skDialModemInit), AutodialConfig.ModemInit);
    PrintInt(skDialPulse, AutodialConfig.Pulse);
    for (int i = 0; i < 4; ++i)
        PrintLine(DialDeviceKeys[i], AutodialConfig.DialDevice[i]);
    PrintHistory(LoadText(skFind), *SearchConfig.FindHistory);
    PrintHistory(LoadText(skReplace), *SearchConfig.ReplaceHistory);
    PrintLine(LoadText(skGotoString), SearchConfig.GotoText);
    PrintHistory(RecentFilesKey, recentFiles);
}

// "unable to write the settings", then the cause and the file.
std::string SettingsErrorText(const TSaveError& error)
{
    return SaveErrorText("unable to write the settings", error);
}

} // namespace

int RunSettingsCommand(int argc, char** argv)
{
    bool reset = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--reset") {
            reset = true;
        } else if (arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    // The document manager's list, as the program has it at start-up.
    TKHistoryList recentFiles(4, false);
    SetRecentFileList(&recentFiles);
    int status = 0;
    if (reset) {
        TSaveError error;
        if (StoreDefaultSettings(&error)) {
            std::fputs("velctl: settings reset to their defaults\n", stderr);
        } else {
            std::fprintf(stderr, "velctl: %s\n", SettingsErrorText(error).c_str());
            status = 1;
        }
    } else {
        LoadSettings();
        PrintSettings(recentFiles);
    }
    SetRecentFileList(nullptr);
    return status;
}
