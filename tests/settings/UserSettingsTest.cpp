/*
 * Checks that the program's settings survive being saved, reset and loaded again, in both the
 * registry and the profile back end. Most settings live in global objects, so the fixture resets
 * them before and after each test and points the program at its own list of recent files. Tests
 * reset between saving and loading, so a value that comes back was read from storage and is not a
 * leftover in memory. Missing or damaged entries must leave the current value alone. The unit
 * conversions and the choice of units by locale are tested at the end.
 */
#include "settings/UserSettings.h"

#include <cmath>

#include <gtest/gtest.h>

#include "settings/TAutodialConfig.h"
#include "settings/TEditorConfig.h"
#include "settings/TPrinterConfig.h"
#include "settings/TSearchConfig.h"
#include "settings/Units.h"
#include "tests/settings/ScratchConfig.h"

namespace {

class UserSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings(Search);
        // The settings code keeps a pointer to this member, so TearDown has to clear it before the
        // fixture is destroyed.
        SetRecentFileList(&RecentFiles);
    }
    void TearDown() override
    {
        SetRecentFileList(nullptr);
        ResetSettings(Search);
    }

    // Gives each test settings files of its own, so nothing stored earlier is found.
    TScratchConfig Scratch;
    TKHistoryList RecentFiles { 4, false };
    TSearchConfig Search;
};

TEST_F(UserSettings, FirstStartKeepsEveryDefaultAndCreatesNothing)
{
    // Differs from the default of 40, so the check below can tell an untouched value from one that
    // was set back to its default.
    EditorConfig.ListSize = 77;
    LoadSettings(Search);
    EXPECT_EQ(MainWindowRect, (TRect { 50, 50, 500, 450 }));
    EXPECT_EQ(EditorConfig.ListSize, 77); // a failed read leaves the value as it was
    EXPECT_EQ(EditorConfig.TabSize, 720);
    EXPECT_EQ(EditorConfig.Autosave, 1) << "on until the user turns it off";
    EXPECT_EQ(EditorConfig.TitleFont, nullptr);
    EXPECT_EQ(EditorConfig.TextFont, nullptr);
    EXPECT_EQ(PrinterConfig.TitleFont->ToText(), "Arial,240,B");
    EXPECT_EQ(PrinterConfig.TextFont->ToText(), "Times New Roman,200,R");
    EXPECT_EQ(PrinterConfig.BorderFont->ToText(), "Arial,200,R");
    EXPECT_EQ(PrinterConfig.Header, "&c&f");
    EXPECT_EQ(PrinterConfig.Margins, (TRect { 1440, 1440, 1440, 1440 }));
    EXPECT_EQ(AutodialConfig.IntlPrefix, "00");
    EXPECT_EQ(Search.FindHistory->Count(), 0u);
    // Loading must not create the settings directory; that waits for a save.
    EXPECT_FALSE(std::filesystem::exists(Scratch.Path("Kestrel")));
}

TEST_F(UserSettings, AStoredAutosaveOffStaysOff)
{
    // Off is the value at risk here: if the stored 0 were taken for a missing entry, the default
    // of 1 would win.
    EditorConfig.Autosave = 0;
    ASSERT_TRUE(SaveSettingsChecked(Search));
    ResetSettings(Search);
    EXPECT_EQ(EditorConfig.Autosave, 1);
    LoadSettings(Search);
    EXPECT_EQ(EditorConfig.Autosave, 0);
}

TEST_F(UserSettings, EverySettingSurvivesARestartOnBothBackEnds)
{
    for (const char* backEnd : { "registry", "profile" }) {
        // A second scratch configuration inside the loop keeps the two back ends from finding each
        // other's values.
        TScratchConfig scratch;
        ::setenv("VEL_SETTINGS", backEnd, 1);
        ResetSettings(Search);
        // Nearly all values here differ from their defaults, so an entry that was not stored would
        // show up after the reset.
        MainWindowRect = { 1, 2, 3, 4 };
        EditorConfig.TitleFont = std::make_unique<KFont>("Courier New", 180, fsItalic);
        EditorConfig.Autosave = 1;
        EditorConfig.SavePeriod = 30;
        EditorConfig.MakeBackups = 1;
        // The E9 bytes are Windows-1252 letters and must come back as the same bytes from either
        // back end.
        PrinterConfig.Header = "&l\xE9t\xE9";
        PrinterConfig.Margins = { 360, 720, 1080, 5760 };
        PrinterConfig.Columns = 6;
        PrinterConfig.BorderFont = std::make_unique<KFont>("Arial", 160, fsUnderline);
        AutodialConfig.Port = 3;
        AutodialConfig.Prefix = "9,";
        Search.FindHistory->Add("needle");
        Search.GotoText = "go";
        Search.Forward = 0;
        Search.IgnoreCase = 0;
        RecentFiles.Add("/home/u/b.vel");
        // Added last, so it is the newest file and must be entry 0 after loading.
        RecentFiles.Add("/home/u/a.vel");
        ASSERT_TRUE(SaveSettingsChecked(Search)) << backEnd;

        ResetSettings(Search);
        LoadSettings(Search);
        EXPECT_EQ(MainWindowRect, (TRect { 1, 2, 3, 4 })) << backEnd;
        ASSERT_TRUE(EditorConfig.TitleFont) << backEnd;
        EXPECT_EQ(EditorConfig.TitleFont->ToText(), "Courier New,180,I");
        EXPECT_EQ(EditorConfig.TextFont, nullptr);
        EXPECT_EQ(EditorConfig.Autosave, 1);
        EXPECT_EQ(EditorConfig.SavePeriod, 30);
        EXPECT_EQ(EditorConfig.MakeBackups, 1);
        EXPECT_EQ(PrinterConfig.Header, "&l\xE9t\xE9");
        EXPECT_EQ(PrinterConfig.Margins, (TRect { 360, 720, 1080, 5760 }));
        EXPECT_EQ(PrinterConfig.Columns, 6);
        EXPECT_EQ(PrinterConfig.BorderFont->ToText(), "Arial,160,U");
        EXPECT_EQ(AutodialConfig.Port, 3);
        EXPECT_EQ(AutodialConfig.Prefix, "9,");
        EXPECT_EQ(Search.FindHistory->Entry(0), "needle");
        EXPECT_EQ(Search.GotoText, "go");
        EXPECT_EQ(Search.Forward, 1); // search options are never stored
        EXPECT_EQ(Search.IgnoreCase, 1);
        ASSERT_EQ(RecentFiles.Count(), 2u);
        EXPECT_EQ(RecentFiles.Entry(0), "/home/u/a.vel");
        const std::string file = TScratchConfig::Read(
            std::string(backEnd) == "profile" ? scratch.ProfileFile() : scratch.RegistryFile());
        // TextFont was not set in this test, and its absence has to be stored as a missing entry.
        EXPECT_EQ(file.find("Edit-Text-Font"), std::string::npos)
            << "a font that is none is not written";
        EXPECT_NE(file.find("MRU-List-1"), std::string::npos);
    }
    ::unsetenv("VEL_SETTINGS");
}

TEST_F(UserSettings, EmptyHeaderStaysEmptyOnlyInTheRegistry)
{
    for (const char* backEnd : { "registry", "profile" }) {
        TScratchConfig scratch;
        ::setenv("VEL_SETTINGS", backEnd, 1);
        ResetSettings(Search);
        PrinterConfig.Header.clear();
        ASSERT_TRUE(SaveSettingsChecked(Search));
        ResetSettings(Search);
        LoadSettings(Search);
        // An empty text in the profile reads like a missing one, so the default header stays. The
        // registry keeps the two apart.
        EXPECT_EQ(PrinterConfig.Header, std::string(backEnd) == "profile" ? "&c&f" : "") << backEnd;
    }
    ::unsetenv("VEL_SETTINGS");
}

TEST_F(UserSettings, DamagedValuesKeepTheirDefaults)
{
    // Each entry is damaged in its own way: three numbers where a rectangle needs four, a text
    // where a number belongs, fonts lacking a size, a malformed dword and a character outside
    // Windows-1252. One bad entry must not stop the others from loading.
    TScratchConfig::Write(Scratch.RegistryFile(),
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0]\n"
        "\"Size\"=\"10 20 30\"\n\"List-Size\"=\"60\"\n\"Edit-Title-Font\"=\"Arial\"\n"
        "\"Print-Title-Font\"=\"Arial,,B\"\n\"Columns\"=dword:zz\n\"Header\"=\"\xE6\x97\xA5\"\n"
        "\"Find-Count\"=dword:00000002\n\"Find-1\"=\"\"\n\"Find-2\"=\"ok\"\n");
    LoadSettings(Search);
    EXPECT_EQ(MainWindowRect, (TRect { 50, 50, 500, 450 }));
    EXPECT_EQ(EditorConfig.ListSize, 40);
    EXPECT_EQ(EditorConfig.TitleFont, nullptr);
    EXPECT_EQ(PrinterConfig.TitleFont->ToText(), "Arial,240,B");
    EXPECT_EQ(PrinterConfig.Columns, 1);
    EXPECT_EQ(PrinterConfig.Header, "&c&f"); // a character Windows-1252 cannot hold
    // The empty Find-1 is dropped, as this list takes no empty texts, and Find-2 moves up to the
    // front.
    ASSERT_EQ(Search.FindHistory->Count(), 1u);
    EXPECT_EQ(Search.FindHistory->Entry(0), "ok");
}

TEST_F(UserSettings, ResetStoresDefaultsAndForgetsEditorFonts)
{
    EditorConfig.TextFont = std::make_unique<KFont>("Arial", 200, 0);
    EditorConfig.ListSize = 90;
    ASSERT_TRUE(SaveSettingsChecked(Search));
    // The default for an editor font is none, so storing defaults has to remove the font entry
    // saved above; left in place, it would be loaded again.
    ASSERT_TRUE(StoreDefaultSettings(Search));
    ResetSettings(Search);
    // Neither the saved 90 nor the default 40, so the 40 expected below must come from storage.
    EditorConfig.ListSize = 5;
    LoadSettings(Search);
    EXPECT_EQ(EditorConfig.ListSize, 40);
    EXPECT_EQ(EditorConfig.TextFont, nullptr);
}

TEST(Units, ConversionsBetweenTwipsAndDialogs)
{
    // These tests have no fixture, so the global is saved and restored by hand.
    const int32_t saved = MetricUnits;
    MetricUnits = 1;
    EXPECT_NEAR(TwipsToUnits(720), 1.27, 0.005);
    // 1.27 * 567 twips to the centimetre = 720.09. The fraction is cut toward zero, so the
    // negative length gives -720 and not -721.
    EXPECT_EQ(UnitsToTwips(1.27), 720); // 720.09 truncated
    EXPECT_EQ(UnitsToTwips(-1.27), -720);
    MetricUnits = 0;
    EXPECT_DOUBLE_EQ(TwipsToUnits(720), 0.5);
    EXPECT_EQ(UnitsToTwips(0.35), 504); // not 503 from 0.35's binary form
    // A result too large for 32 bits stops at the maximum, and a value that is no number gives 0;
    // a plain cast would be undefined for both.
    EXPECT_EQ(UnitsToTwips(1e12), INT32_MAX);
    EXPECT_EQ(UnitsToTwips(std::nan("")), 0);
    MetricUnits = saved;
    EXPECT_EQ(TwipsToDialogUnits(720, 96, 8), 24); // 48 pixels, 4 units per 8 pixels
    // 720 twips are half an inch, 60 pixels at 120 per inch, and 60 * 4 / 7 = 34.29 gives 34.
    EXPECT_EQ(TwipsToDialogUnits(720, 120, 7), 34); // 60 px -> 34.29
    // A character width of 0 gives 0 where the formula would divide by it.
    EXPECT_EQ(TwipsToDialogUnits(720, 96, 0), 0);
}

TEST(Units, MetricFollowsTheLocalesMeasurement)
{
    // A null pointer means that the variable is not set. Metric is the expected result, 1 for
    // centimetres.
    struct TCase {
        const char* All;
        const char* Measurement;
        const char* Lang;
        int32_t Metric;
    };
    // clang-format off
    const TCase cases[] = {
        { nullptr, nullptr, "en_US.UTF-8", 0 },
        { nullptr, nullptr, "de_DE.UTF-8", 1 },
        { nullptr, "en_US.UTF-8", "de_DE.UTF-8", 0 },
        { "en_GB.UTF-8", "en_US.UTF-8", nullptr, 1 },
        { nullptr, nullptr, "C", 1 },
        { nullptr, nullptr, nullptr, 1 },
        { nullptr, nullptr, "xx_USA", 1 },
    };
    // clang-format on
    for (const TCase& c : cases) {
        // All three variables are set or removed for each case, so none carries over from the one
        // before. LC_ALL outranks LC_MEASUREMENT, which outranks LANG: with en_GB in the first and
        // en_US in the second, the answer is metric.
        for (auto [name, value] : { std::pair { "LC_ALL", c.All },
                 { "LC_MEASUREMENT", c.Measurement }, { "LANG", c.Lang } })
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        // Metric is the fallback for C, for no locale at all and for xx_USA, where US is just the
        // start of a longer code.
        EXPECT_EQ(MetricFromLocale(), c.Metric) << (c.Lang ? c.Lang : "-");
    }
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MEASUREMENT");
    ::unsetenv("LANG");
}

} // namespace
