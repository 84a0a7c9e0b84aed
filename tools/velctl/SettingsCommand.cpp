/*
 * Prints the user settings as key and value lines, or stores the defaults. LoadSettings fills the
 * shared configuration objects, a local TSearchConfig and a local list of recent files.
 * PrintSettings then walks them in a fixed order, and small helpers turn each kind of value into
 * text for PrintLine. The recent files list has to be registered before loading and unregistered
 * before the function returns.
 */
#include "tools/velctl/SettingsCommand.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TAutodialConfig.h"
#include "settings/TEditorConfig.h"
#include "settings/TPrinterConfig.h"
#include "settings/TSearchConfig.h"
#include "settings/UserSettings.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/LineEscape.h"

namespace {

constexpr TOption SettingsOptions[] = {
    { 0, "reset", "", "store the default of every setting instead of printing them" },
};

// Builds the line directly in the output's pending buffer, then lets the stream drain it. Key and
// value both pass through the escaping, so the bare '=' and the closing newline are the only
// characters added as they are.
void PrintLine(std::string_view key, std::string_view cp1252Value)
{
    std::string& out = StandardOutput().Pending();
    AppendCp1252Escaped(out, key);
    out += '=';
    AppendCp1252Escaped(out, cp1252Value);
    out += '\n';
    StandardOutput().Drain();
}

// The id names the text that holds the key, not the value.
void PrintInt(unsigned id, int32_t value)
{
    PrintLine(LoadText(id), std::to_string(value));
}

// One line with four numbers parted by spaces: left 10, top 20, right 300, bottom 400 gives "10 20
// 300 400".
void PrintRect(unsigned id, const TRect& r)
{
    PrintLine(LoadText(id),
        std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " "
            + std::to_string(r.Bottom));
}

// A font that is not set still gets its line, with nothing after the '=', so the key is not
// missing from the output.
void PrintFont(unsigned id, const std::unique_ptr<KFont>& font)
{
    PrintLine(LoadText(id), font ? font->ToText() : std::string());
}

// A list called X with two entries gives X-Count, X-1 and X-2: the keys count from 1, the entries
// from 0. An empty list gives only the count line, with 0.
void PrintHistory(std::string_view name, const TKHistoryList& list)
{
    PrintLine(std::string(name) + "-Count", std::to_string(list.Count()));
    for (unsigned i = 0; i < list.Count(); ++i)
        PrintLine(std::string(name) + "-" + std::to_string(i + 1), list.Entry(i));
}

// The order of these calls is the order of the output, which the command's help promises to be
// that of the settings table; a new setting belongs at its place there. Most values come from the
// shared configuration objects, so they must be loaded first. Both search histories are
// dereferenced and must exist.
void PrintSettings(const TSearchConfig& search, const TKHistoryList& recentFiles)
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
    // The four device entries take their keys from DialDeviceKeys by the same index, so the two
    // arrays must stay in step.
    for (int i = 0; i < 4; ++i)
        PrintLine(DialDeviceKeys[i], AutodialConfig.DialDevice[i]);
    PrintHistory(LoadText(skFind), *search.FindHistory);
    PrintHistory(LoadText(skReplace), *search.ReplaceHistory);
    PrintLine(LoadText(skGotoString), search.GotoText);
    PrintHistory(RecentFilesKey, recentFiles);
}

} // namespace

const TCommand SettingsUsage { "settings", "",
    "Print the settings as Vel loads them at start-up, one Key=value a line in the order of the\n"
    "settings table (UTF-8), or store every default with --reset.",
    SettingsOptions };

int RunSettingsCommand(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = ParseArguments(SettingsUsage, argc, argv, args))
        return *done;
    if (!args.Operands.empty())
        return UsageError(SettingsUsage, "settings takes no operands");
    const bool reset = args.Has("reset");
    // The document manager's list, as the program has it at start-up.
    TKHistoryList recentFiles(4, false);
    // Registered before LoadSettings, so that loading has a list to put the recent files in.
    SetRecentFileList(&recentFiles);
    TSearchConfig search;
    int status = 0;
    if (reset) {
        TSaveError error;
        // Both outcomes are told through ReportError, so --reset writes no settings lines to
        // standard output. Only a failed store changes the status to 1.
        if (StoreDefaultSettings(search, &error)) {
            ReportError(Utf8Text(IdsSettingsReset));
        } else {
            ReportError(OneLine(SaveErrorText(Utf8Text(IdsCtlSettingsNotWritten), error)));
            status = 1;
        }
    } else {
        LoadSettings(search);
        PrintSettings(search, recentFiles);
    }
    // The registered list is a local of this function; left in place, the pointer would dangle
    // after the return.
    SetRecentFileList(nullptr);
    StandardOutput().Flush();
    return status;
}
