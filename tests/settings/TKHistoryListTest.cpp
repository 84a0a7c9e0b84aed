/*
 * Checks a most-recent-first list of texts: how adding moves, replaces and drops entries, how the
 * list is stored, and how it fills a combo box. Storage goes through a configuration key, backed
 * by either a registry file or a profile file, under numbered names with a count beside them.
 * Number 1 is the newest entry, so loading must bring back the order that saving wrote. Each
 * storage test works in a scratch configuration of its own.
 */
#include "settings/TKHistoryList.h"

#include <gtest/gtest.h>

#include "platform/StringCase.h"
#include "settings/TKProfileKey.h"
#include "settings/TKRegistryKey.h"
#include "tests/settings/ScratchConfig.h"

namespace {

// Copies the list from index 0, the newest entry, so that a test can compare the whole order at
// once.
std::vector<std::string> Entries(const TKHistoryList& list)
{
    std::vector<std::string> entries;
    for (unsigned i = 0; i < list.Count(); ++i)
        entries.push_back(list.Entry(i));
    return entries;
}

using TList = std::vector<std::string>;

TEST(TKHistoryList, NewestFirstWithoutDuplicatesWithinCapacity)
{
    // Holds three entries and, by the second argument, refuses empty texts.
    TKHistoryList list(3, false);
    for (const char* text : { "a", "b", "c" })
        EXPECT_TRUE(list.Add(text));
    EXPECT_EQ(Entries(list), (TList { "c", "b", "a" }));
    // A text already in the list moves to the front and the others keep their order.
    list.Add("a");
    EXPECT_EQ(Entries(list), (TList { "a", "c", "b" }));
    // The list is full, so the oldest entry, b, drops out.
    list.Add("d");
    EXPECT_EQ(Entries(list), (TList { "d", "a", "c" }));
    EXPECT_FALSE(list.Add(""));

    // This list takes empty texts: replacing with nothing is a choice worth remembering.
    TKHistoryList replace(10, true);
    EXPECT_TRUE(replace.Add(""));
    EXPECT_EQ(replace.Count(), 1u);
    // With no room for a single entry, Add reports failure.
    EXPECT_FALSE(TKHistoryList(0, true).Add("x"));
}

TEST(TKHistoryList, EqualityIsTheListsModeOrTheOneGiven)
{
    TKHistoryList list(10, false);
    EXPECT_EQ(list.GetCaseMode(), TCaseMode::Sensitive);
    list.Add("Word");
    list.Add("word");
    EXPECT_EQ(Entries(list), (TList { "word", "Word" }));
    // Both word and Word equal WORD when case is ignored, but one entry at most is removed.
    list.Add("WORD", TCaseMode::Insensitive);
    EXPECT_EQ(Entries(list), (TList { "WORD", "Word" })) << "the newest equal entry goes";
    list.Add("Été", TCaseMode::Insensitive);
    list.Add("éTé", TCaseMode::Insensitive); // Windows-1252's accented letters do not fold
    // Greek does fold, accents included, so the next Add replaces this entry, while both spellings
    // of the French word stay.
    list.Add("ΚΑΛΗΜΈΡΑ", TCaseMode::Insensitive);
    list.Add("Καλημέρα", TCaseMode::Insensitive);
    EXPECT_EQ(Entries(list), (TList { "Καλημέρα", "éTé", "Été", "WORD", "Word" }));
    // Compared by case again, word matches neither WORD nor Word and becomes a sixth entry.
    list.Add("word"); // the list's own mode again
    EXPECT_EQ(Entries(list).size(), 6u);

    // A list that folds does so on every Add and Load without being told.
    TScratchConfig scratch;
    TKRegistryKey key(TRegistryRoot::CurrentUser, "Software\\Test", TKeyAccess::Writable);
    key.WriteInt("Fold-Count", 2);
    key.WriteString("Fold-1", "abc");
    key.WriteString("Fold-2", "ABC");
    TKHistoryList folding(10, false, TKHistoryList::TText::Bytes, TCaseMode::Insensitive);
    folding.Load(key, "Fold");
    // Of two entries that fold together, the one with the lower number, the newer, is kept.
    EXPECT_EQ(Entries(folding), TList { "abc" });
    folding.Add("aBc");
    EXPECT_EQ(Entries(folding), TList { "aBc" });
}

TEST(TKHistoryList, SaveAndLoadKeepTheOrder)
{
    for (bool profile : { false, true }) {
        TScratchConfig scratch;
        // Each call makes a fresh key. The one used for saving is a temporary, gone before the
        // loading key is made, so the loaded list depends on what was stored.
        auto open = [&](TKeyAccess access) -> std::unique_ptr<TKConfigKey> {
            if (profile)
                return std::make_unique<TKProfileKey>("Vel-1.0", "kestrel.ini");
            return std::make_unique<TKRegistryKey>(
                TRegistryRoot::CurrentUser, "Software\\Kestrel\\Vel\\1.0", access);
        };
        TKHistoryList saved(10, true);
        for (const char* text : { "", "one", "two", "three" })
            saved.Add(text);
        // The numeric id stands for the name prefix; the file checks below show that 12028 gives
        // Replace.
        saved.Save(*open(TKeyAccess::Writable), 12028);

        TKHistoryList loaded(10, true);
        loaded.Load(*open(TKeyAccess::ReadOnly), 12028);
        // The profile file cannot give back an empty text.
        const TList expected
            = profile ? TList { "three", "two", "one" } : TList { "three", "two", "one", "" };
        EXPECT_EQ(Entries(loaded), expected);
        const std::string file
            = TScratchConfig::Read(profile ? scratch.ProfileFile() : scratch.RegistryFile());
        // The count is 4 in both files, because the empty text is saved too. The profile loses it
        // on reading, not on writing.
        EXPECT_NE(file.find(profile ? "Replace-Count=4" : "\"Replace-Count\"=dword:00000004"),
            std::string::npos);
        EXPECT_NE(
            file.find(profile ? "Replace-1=three" : "\"Replace-1\"=\"three\""), std::string::npos);
    }
}

// Find and replace texts are UTF-8 in memory and Windows-1252 in the settings, as before; one
// Windows-1252 cannot hold stays for the session only.
TEST(TKHistoryList, TextListsHoldUtf8AndStoreWindows1252)
{
    TScratchConfig scratch;
    // The profile file itself holds UTF-8. The Windows-1252 limit applies to the values that pass
    // through the key.
    TScratchConfig::Write(scratch.ProfileFile(), "[Vel-1.0]\nFind-Count=1\nFind-1=caf\xC3\xA9\n");
    TKProfileKey key("Vel-1.0", "kestrel.ini");
    TKHistoryList list(10, false, TKHistoryList::TText::Utf8);
    list.Load(key, "Find");
    EXPECT_EQ(Entries(list), (TList { "caf\xC3\xA9" }));
    // Greek letters have no place in Windows-1252. As the newest entry this one would have been
    // Find-1, but it is left out on saving and the next entry takes that number, so no gap arises.
    list.Add("\xCE\xB1\xCE\xB2");
    list.Save(key, "Find");
    TKHistoryList again(10, false, TKHistoryList::TText::Utf8);
    again.Load(key, "Find");
    EXPECT_EQ(Entries(again), (TList { "caf\xC3\xA9" }));
    const std::string file = TScratchConfig::Read(scratch.ProfileFile());
    EXPECT_NE(file.find("Find-1=caf\xC3\xA9\n"), std::string::npos) << file;
}

TEST(TKHistoryList, LoadCopesWithGapsLongAndDamagedCounts)
{
    // Number 2 is missing, and twelve entries are offered to a list of ten. Loading steps over the
    // gap and reads on until the list is full: t11 still fits as the tenth entry and t12 does not.
    TScratchConfig scratch;
    std::string ini = "[Vel-1.0]\nFind-Count=12\n";
    for (int n = 1; n <= 12; ++n)
        if (n != 2)
            ini += "Find-" + std::to_string(n) + "=t" + std::to_string(n) + "\n";
    TScratchConfig::Write(scratch.ProfileFile(), ini);
    TKProfileKey key("Vel-1.0", "kestrel.ini");
    TKHistoryList list(10, false);
    list.Load(key, "Find");
    EXPECT_EQ(
        Entries(list), (TList { "t1", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11" }));

    TScratchConfig::Write(scratch.ProfileFile(), "[Vel-1.0]\nFind-Count=2147483647\nFind-1=x\n");
    // A new key is made after the file was rewritten, so the test does not depend on whether the
    // first one rereads it.
    TKProfileKey huge("Vel-1.0", "kestrel.ini");
    TKHistoryList capped(10, false);
    capped.Load(huge, "Find"); // must not try two billion reads
    EXPECT_EQ(Entries(capped), (TList { "x" }));
}

TEST(TKHistoryList, FillComboDataSelectsTheNewest)
{
    TKHistoryList list(10, false);
    list.Add("old");
    list.Add("new");
    TComboBoxData data;
    // A selected leftover, to show that filling replaces both the strings and the selection.
    data.AddString("stale", true);
    FillComboData(data, list);
    EXPECT_EQ(data.Strings, (TList { "new", "old" }));
    EXPECT_EQ(data.ItemDatas.size(), 2u);
    EXPECT_EQ(data.SelIndex, 0);
    EXPECT_EQ(data.Selection, "new");
    // An empty list clears the box again: index -1 and no selected text.
    FillComboData(data, TKHistoryList(10, false));
    EXPECT_EQ(data.SelIndex, -1);
    EXPECT_EQ(data.Selection, "");
}

} // namespace
