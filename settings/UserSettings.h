// The user settings that outlive a run: the main window's place and the four settings groups
// (TEditorConfig.h, TPrinterConfig.h, TAutodialConfig.h, TSearchConfig.h). LoadSettings fills
// them once at start-up, SaveSettings writes them once at shutdown; neither reports anything.
// Three groups are the run's one copy of the user's settings, process-wide as the stored
// settings are. The search settings belong to whoever runs the searches (the shell's wiring,
// velctl, each test) and are handed in. The recently used files list belongs to the document
// manager, which registers it here.
#pragma once

#include <memory>

#include "platform/TRect.h"
#include "settings/TKConfigKey.h"
#include "settings/TKHistoryList.h"
#include "settings/TKRegistryKey.h"
#include "settings/TSearchConfig.h"

// Key names are string resources; these are their numbers.
enum TSettingKey : unsigned {
    skSize = 12001,
    skListSize = 12002,
    skEditTabSize = 12003,
    skEditTitleFont = 12004,
    skEditTextFont = 12005,
    skMakeBackups = 12006,
    skAutosave = 12007,
    skSavePeriod = 12008,
    skPrintTitleFont = 12009,
    skPrintTextFont = 12010,
    skPrintBorderFont = 12011,
    skHeader = 12012,
    skFooter = 12013,
    skMargins = 12014,
    skPrintTabSize = 12015,
    skColumns = 12016,
    skGutter = 12017,
    skDialPort = 12018,
    skDialSpeed = 12019,
    skDialPrefix = 12020,
    skDialIntlPrefix = 12021,
    skDialModemInit = 12022,
    skDialPulse = 12023,
    skFind = 12027,
    skReplace = 12028,
    skGotoString = 12029,
};
// The recent-file list's key has no string resource.
inline constexpr const char* RecentFilesKey = "MRU-List";
// Dial-Device-1 .. Dial-Device-4: the serial device of each port, a setting of this platform.
inline constexpr const char* DialDeviceKeys[4]
    = { "Dial-Device-1", "Dial-Device-2", "Dial-Device-3", "Dial-Device-4" };

// Screen pixels; default 50, 50, 500, 450.
extern TRect MainWindowRect;
// MainWindowRect before any is stored: the frame widens it to show its whole tool bar.
inline constexpr TRect DefaultMainWindowRect { 50, 50, 500, 450 };

// The document manager's recent-file list (not owned; null to detach). LoadSettings fills it and
// SaveSettings stores it while one is registered.
void SetRecentFileList(TKHistoryList* list);
TKHistoryList* RecentFileList();

// The profile back end when VEL_SETTINGS=profile, else the registry stand-in.
std::unique_ptr<TKConfigKey> OpenSettingsKey(TKeyAccess access);

void LoadSettings(TSearchConfig& search);
// Every group but the search settings, for a run that does not search.
void LoadSettings();
void SaveSettings(const TSearchConfig& search);
// SaveSettings that tells whether the values reached storage (for the command-line tool).
// error, when given, says why they did not.
[[nodiscard]] bool SaveSettingsChecked(const TSearchConfig& search, TSaveError* error = nullptr);

// Puts every setting in memory back at its start-up default (the recent-file list emptied).
void ResetSettings(TSearchConfig& search);
// The same for every group but the search settings.
void ResetSettings();
// Writes every default and removes the stored editor fonts, whose default is "none".
[[nodiscard]] bool StoreDefaultSettings(TSearchConfig& search, TSaveError* error = nullptr);
