/*
 * Moves the window, editor, printer and dialling globals, a caller's search state and the
 * registered recent-file list between memory and the settings store. Loading reads through a
 * read-only key. Saving collects writes on a writable key, and FlushChecked then stores them, so
 * it is the flush that reports a storage failure, not the single writes. SetRecentFileList must
 * come before LoadSettings, or the stored recent files are not read. A new stored setting needs a
 * line in WriteAll and a matching one in LoadGroups or LoadFrom.
 */
#include "settings/UserSettings.h"

#include <cstdlib>
#include <cstring>

#include "settings/Messages.h"
#include "settings/TAutodialConfig.h"
#include "settings/TEditorConfig.h"
#include "settings/TKProfileKey.h"
#include "settings/TPrinterConfig.h"
#include "settings/TSearchConfig.h"
#include "settings/Units.h"

TRect MainWindowRect = DefaultMainWindowRect;

namespace {

// Borrowed, not owned: the list must outlive its registration. While this is null, loading, saving
// and resetting pass over the recent files.
TKHistoryList* RecentFiles = nullptr;

// Reads into a scratch font so that font is replaced only on success; with nothing stored, a null
// pointer stays null and keeps its meaning of the standard font.
void ReadNewFont(TKConfigKey& key, unsigned id, std::unique_ptr<KFont>& font)
{
    KFont scratch;
    if (key.ReadFont(id, scratch))
        font = std::make_unique<KFont>(scratch);
}

// Changes the font in place, so a null font stays null even when a text is stored for it.
void ReadExistingFont(TKConfigKey& key, unsigned id, const std::unique_ptr<KFont>& font)
{
    if (font)
        key.ReadFont(id, *font);
}

// A null font writes nothing and leaves any font stored earlier in place, which is why
// StoreDefaultSettings deletes the editor fonts itself.
void WriteFontIfAny(TKConfigKey& key, unsigned id, const std::unique_ptr<KFont>& font)
{
    if (font)
        key.WriteFont(id, *font);
}

void WriteAll(TKConfigKey& key, const TSearchConfig& search)
{
    key.WriteRect(skSize, MainWindowRect);
    WriteFontIfAny(key, skEditTitleFont, EditorConfig.TitleFont);
    WriteFontIfAny(key, skEditTextFont, EditorConfig.TextFont);
    key.WriteInt(skListSize, EditorConfig.ListSize);
    key.WriteInt(skEditTabSize, EditorConfig.TabSize);
    key.WriteInt(skMakeBackups, EditorConfig.MakeBackups);
    key.WriteInt(skAutosave, EditorConfig.Autosave);
    key.WriteInt(skSavePeriod, EditorConfig.SavePeriod);
    WriteFontIfAny(key, skPrintTitleFont, PrinterConfig.TitleFont);
    WriteFontIfAny(key, skPrintTextFont, PrinterConfig.TextFont);
    WriteFontIfAny(key, skPrintBorderFont, PrinterConfig.BorderFont);
    key.WriteString(skHeader, PrinterConfig.Header);
    key.WriteString(skFooter, PrinterConfig.Footer);
    key.WriteRect(skMargins, PrinterConfig.Margins);
    key.WriteInt(skPrintTabSize, PrinterConfig.TabSize);
    key.WriteInt(skGutter, PrinterConfig.Gutter);
    key.WriteInt(skColumns, PrinterConfig.Columns);
    key.WriteInt(skDialPort, AutodialConfig.Port);
    key.WriteInt(skDialSpeed, AutodialConfig.Speed);
    key.WriteString(skDialPrefix, AutodialConfig.Prefix);
    key.WriteString(skDialIntlPrefix, AutodialConfig.IntlPrefix);
    key.WriteString(skDialModemInit, AutodialConfig.ModemInit);
    key.WriteInt(skDialPulse, AutodialConfig.Pulse);
    for (int i = 0; i < 4; ++i)
        key.WriteString(DialDeviceKeys[i], AutodialConfig.DialDevice[i]);
    search.FindHistory->Save(key, skFind);
    search.ReplaceHistory->Save(key, skReplace);
    if (!search.GotoPrivate) // the file keeps the text stored before
        key.WriteString(skGotoString, search.GotoText);
    // With no list registered, the recent files already stored stay untouched.
    if (RecentFiles)
        RecentFiles->Save(key, RecentFilesKey);
}

} // namespace

void SetRecentFileList(TKHistoryList* list)
{
    RecentFiles = list;
}

TKHistoryList* RecentFileList()
{
    return RecentFiles;
}

std::unique_ptr<TKConfigKey> OpenSettingsKey(TKeyAccess access)
{
    // Only the exact text "profile" selects the profile file; an unset or different value means
    // the registry store. Loading and saving both choose here, so they meet in the same store only
    // while the variable stays the same.
    const char* choice = std::getenv("VEL_SETTINGS");
    if (choice && std::strcmp(choice, "profile") == 0)
        return std::make_unique<TKProfileKey>("Vel-1.0", "kestrel.ini");
    return std::make_unique<TKRegistryKey>(
        TRegistryRoot::CurrentUser, "Software\\Kestrel\\Vel\\1.0", access);
}

namespace {

// Every group but the search settings.
void LoadGroups(TKConfigKey& key)
{
    MetricUnits = MetricFromLocale();
    // A failed read leaves its variable alone, so the default is set first here. The fields below
    // have no such step: one without a stored value keeps what it held before the load.
    MainWindowRect = DefaultMainWindowRect;
    key.ReadRect(skSize, MainWindowRect);
    key.ReadInt(skListSize, EditorConfig.ListSize);
    key.ReadInt(skEditTabSize, EditorConfig.TabSize);
    ReadNewFont(key, skEditTitleFont, EditorConfig.TitleFont);
    ReadNewFont(key, skEditTextFont, EditorConfig.TextFont);
    key.ReadInt(skMakeBackups, EditorConfig.MakeBackups);
    key.ReadInt(skAutosave, EditorConfig.Autosave);
    key.ReadInt(skSavePeriod, EditorConfig.SavePeriod);
    ReadExistingFont(key, skPrintTitleFont, PrinterConfig.TitleFont);
    ReadExistingFont(key, skPrintTextFont, PrinterConfig.TextFont);
    ReadExistingFont(key, skPrintBorderFont, PrinterConfig.BorderFont);
    key.ReadString(skHeader, PrinterConfig.Header);
    key.ReadString(skFooter, PrinterConfig.Footer);
    key.ReadRect(skMargins, PrinterConfig.Margins);
    key.ReadInt(skPrintTabSize, PrinterConfig.TabSize);
    key.ReadInt(skGutter, PrinterConfig.Gutter);
    key.ReadInt(skColumns, PrinterConfig.Columns);
    key.ReadInt(skDialPort, AutodialConfig.Port);
    key.ReadInt(skDialSpeed, AutodialConfig.Speed);
    key.ReadString(skDialPrefix, AutodialConfig.Prefix);
    key.ReadString(skDialIntlPrefix, AutodialConfig.IntlPrefix);
    key.ReadString(skDialModemInit, AutodialConfig.ModemInit);
    key.ReadInt(skDialPulse, AutodialConfig.Pulse);
    for (int i = 0; i < 4; ++i)
        key.ReadString(DialDeviceKeys[i], AutodialConfig.DialDevice[i]);
    if (RecentFiles)
        RecentFiles->Load(key, RecentFilesKey);
}

void LoadFrom(TKConfigKey& key, TSearchConfig& search)
{
    // Load adds to what the histories already hold, putting the stored entries in front.
    search.FindHistory->Load(key, skFind);
    search.ReplaceHistory->Load(key, skReplace);
    // WriteAll does not store these options, so each load sets them to fixed starting values.
    search.Forward = 1;
    search.AllNotes = 1;
    search.RegularExpression = 0;
    search.WholeWords = 0;
    search.PromptOnReplace = 1;
    search.IgnoreCase = 1;
    key.ReadString(skGotoString, search.GotoText);
}

} // namespace

void LoadSettings(TSearchConfig& search)
{
    std::unique_ptr<TKConfigKey> key = OpenSettingsKey(TKeyAccess::ReadOnly);
    LoadGroups(*key);
    LoadFrom(*key, search);
}

void LoadSettings()
{
    // The temporary key lives until the end of the full expression, so the reference stays good
    // throughout the call.
    LoadGroups(*OpenSettingsKey(TKeyAccess::ReadOnly));
}

// For callers that have no use for the outcome: a failed save goes unreported.
void SaveSettings(const TSearchConfig& search)
{
    (void)SaveSettingsChecked(search);
}

namespace {

// One retry rides out a passing failure; after that the result is final, and the key forgets its
// writes so that nothing is stored behind a reported failure.
bool FlushChecked(TKConfigKey& key, TSaveError* error)
{
    // The second Flush runs only if the first fails; an invalid key skips both and goes straight
    // to the failure path.
    if (key.IsValid() && (key.Flush() || key.Flush()))
        return true;
    if (error)
        *error = key.FlushError();
    key.DiscardChanges();
    return false;
}

} // namespace

bool SaveSettingsChecked(const TSearchConfig& search, TSaveError* error)
{
    std::unique_ptr<TKConfigKey> key = OpenSettingsKey(TKeyAccess::Writable);
    WriteAll(*key, search);
    return FlushChecked(*key, error);
}

void ResetSettings()
{
    MainWindowRect = DefaultMainWindowRect;
    // Assigning a fresh object brings back the initial values and frees the old fonts, so a
    // pointer to one of them must not be kept across a reset. The editor fonts become null.
    EditorConfig = TEditorConfig();
    PrinterConfig = TPrinterConfig();
    AutodialConfig = TAutodialConfig();
    // Assigns through the pointer, which empties the owner's list in place and keeps the
    // registered address good.
    if (RecentFiles)
        *RecentFiles = TKHistoryList(RecentFiles->GetCapacity(), RecentFiles->GetAllowEmpty());
}

void ResetSettings(TSearchConfig& search)
{
    ResetSettings();
    // Replaces both history objects and drops the current pattern; references to the old histories
    // dangle afterwards.
    search = TSearchConfig();
}

bool StoreDefaultSettings(TSearchConfig& search, TSaveError* error)
{
    // Memory is reset first and stays reset even if storing fails. The reset also clears
    // GotoPrivate, so WriteAll overwrites the stored goto text with an empty one, and the emptied
    // histories are stored with a count of 0.
    ResetSettings(search);
    std::unique_ptr<TKConfigKey> key = OpenSettingsKey(TKeyAccess::Writable);
    WriteAll(*key, search);
    // The editor fonts are null after the reset and WriteAll skipped them; without these deletions
    // the next load would bring the old fonts back.
    key->DeleteValue(LoadText(skEditTitleFont));
    key->DeleteValue(LoadText(skEditTextFont));
    return FlushChecked(*key, error);
}
