/*
 * Runs the find and replace dialog logic with no window. A scripted form receives the transfer
 * record, keeps a copy, then edits the record as a user would and returns the button pressed. The
 * tests compare the record as it was filled in, the settings and histories left in TSearchConfig,
 * and the messages the scripted desktop collected. A script must be assigned before the run that
 * uses it, and the next run of the same form overwrites the shown copy. One test also saves to a
 * scratch settings file and loads it back.
 */
#include "search/SearchDialogs.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"
#include "platform/StringCase.h"
#include "search/TKSimpleSearchString.h"
#include "settings/UserSettings.h"
#include "tests/settings/ScratchConfig.h"

namespace {

// Each run records the record it was shown and hands it to the script, which plays the user.
class TScriptedForms : public TKSearchForms {
public:
    // An unassigned script is an empty std::function, and calling it throws
    // std::bad_function_call, so a test sets the one it needs before it opens the dialog.
    std::function<int(KSearchDialogXfer&)> Find;
    std::function<int(KReplaceDialogXfer&)> Replace;
    KSearchDialogXfer ShownFind;
    KReplaceDialogXfer ShownReplace;

    int RunFindForm(KSearchDialogXfer& x) override
    {
        // The copy is taken before the script runs, so it holds what the dialog code filled in and
        // not the user's answer.
        ShownFind = x;
        return Find(x);
    }
    int RunReplaceForm(KReplaceDialogXfer& x) override
    {
        ShownReplace = x;
        return Replace(x);
    }
    // None of these tests scripts a text prompt, so this one answers with no text.
    std::optional<std::string> InputText(
        std::string_view, std::string_view, std::string_view, int) override
    {
        return std::nullopt;
    }
};

// Member order matters: Dialogs is built from the other three, so it is declared last. It is then
// constructed after them and destroyed before them.
struct TFixture {
    TFixture()
        : Dialogs(Forms, Config, Desktop)
    {
    }
    TKScriptedDesktop Desktop;
    TSearchConfig Config;
    TScriptedForms Forms;
    TSearchDialogs Dialogs;
};

TEST(SearchDialogs, FindFillsFromHistoryAndOptions)
{
    TFixture f;
    // Histories list the latest entry first, so adding "older" and then "newest" puts "newest" at
    // index 0 and "older" at index 1.
    f.Config.FindHistory->Add("older");
    f.Config.FindHistory->Add("newest");
    f.Config.Forward = 0;
    f.Forms.Find = [](KSearchDialogXfer&) { return IDCANCEL; };

    EXPECT_FALSE(f.Dialogs.ExecuteFind(""));
    // This is a reference into the form, not a copy. The checks through it must come before the
    // next ExecuteFind, which overwrites the record.
    const KSearchDialogXfer& shown = f.Forms.ShownFind;
    EXPECT_EQ(shown.FindData.Strings, (std::vector<std::string> { "newest", "older" }));
    EXPECT_EQ(shown.FindData.Selection, ""); // no selection and no earlier search: empty
    EXPECT_EQ(shown.FindData.SelIndex, -1);
    EXPECT_EQ(shown.CaseSensitive, 0);
    EXPECT_EQ(shown.ForwardBox, 0);
    EXPECT_EQ(shown.BackwardBox, 1);
    EXPECT_EQ(shown.AllNotesBox, 1);
    // Cancel leaves the search settings without a pattern.
    EXPECT_FALSE(f.Config.CurrentPattern);

    // The text passed in is looked up in the history: "older" is the second entry, so index 1 is
    // selected.
    EXPECT_FALSE(f.Dialogs.ExecuteFind("older"));
    EXPECT_EQ(f.Forms.ShownFind.FindData.SelIndex, 1);
    EXPECT_EQ(f.Forms.ShownFind.FindData.Selection, "older");

    // Config.Forward is still 0 from above, so the Forward box checked below can only come from
    // the regular expression rule.
    f.Config.RegularExpression = 1; // a regular expression always shows Forward
    EXPECT_FALSE(f.Dialogs.ExecuteFind(""));
    EXPECT_EQ(f.Forms.ShownFind.ForwardBox, 1);
    EXPECT_EQ(f.Forms.ShownFind.BackwardBox, 0);
}

TEST(SearchDialogs, OkStoresOptionsHistoryAndPattern)
{
    TFixture f;
    f.Forms.Find = [](KSearchDialogXfer& x) {
        x.FindData.Selection = "Word";
        // The box and the setting are opposites: CaseSensitive 1 is stored as IgnoreCase 0.
        x.CaseSensitive = 1;
        x.WholeWordsBox = 1;
        x.ForwardBox = 0;
        x.BackwardBox = 1;
        x.AllNotesBox = 0;
        return IDOK;
    };
    ASSERT_TRUE(f.Dialogs.ExecuteFind(""));
    EXPECT_EQ(f.Config.FindHistory->Entry(0), "Word");
    EXPECT_EQ(f.Config.IgnoreCase, 0);
    EXPECT_EQ(f.Config.WholeWords, 1);
    EXPECT_EQ(f.Config.Forward, 0);
    EXPECT_EQ(f.Config.AllNotes, 0);
    ASSERT_TRUE(f.Config.CurrentPattern);
    EXPECT_EQ(f.Config.CurrentPattern->GetPattern(), "Word");
    EXPECT_EQ(f.Config.CurrentPattern->Find("a Word", 0, 0), 2); // a plain pattern

    // A regular expression ignores the disabled boxes: case-sensitive, forwards, not by words.
    f.Forms.Find = [](KSearchDialogXfer& x) {
        x.FindData.Selection = "a*";
        x.RegexBox = 1;
        x.CaseSensitive = 0;
        x.WholeWordsBox = 1;
        x.ForwardBox = 0;
        return IDOK;
    };
    ASSERT_TRUE(f.Dialogs.ExecuteFind(""));
    EXPECT_EQ(f.Config.IgnoreCase, 0);
    EXPECT_EQ(f.Config.WholeWords, 0);
    EXPECT_EQ(f.Config.Forward, 1);
    // The second OK made a new pattern that has not searched yet, hence -1 and not the 2 left by
    // the Find above.
    EXPECT_EQ(f.Config.CurrentPattern->GetMatchPos(), -1);
    // The text "a*" does not occur literally in "baa", so a plain pattern would give -1. The
    // search starts at 1 because from 0 the expression would already match zero bytes before the
    // 'b'.
    EXPECT_EQ(f.Config.CurrentPattern->Find("baa", 1, 0), 1); // a regular expression
}

// Copies a history into a vector, latest entry first, so that a whole list can be compared at
// once.
std::vector<std::string> Entries(const TKHistoryList& list)
{
    std::vector<std::string> entries;
    for (unsigned i = 0; i < list.Count(); ++i)
        entries.push_back(list.Entry(i));
    return entries;
}

// A text given again replaces an entry equal to it under the case rule of the search it was
// given for, whatever an earlier search of the run (a Find, Goto or a script's) used.
TEST(SearchDialogs, HistoryEqualityIsThatOfTheDialogsOwnSearch)
{
    // One setting of the two boxes, and whether "WORD" and "word" then count as the same history
    // entry.
    struct TCase {
        int CaseSensitive;
        int Regex;
        bool Folds;
    };
    // Only a plain search without case sensitivity folds. The last case leaves the case box clear
    // too, but a regular expression is always case-sensitive, so its entries stay apart.
    const TCase cases[] = { { 0, 0, true }, { 1, 0, false }, { 0, 1, false } };
    using TTexts = std::vector<std::string>;
    // -1 stands for no earlier search at all; the other values are the flags that search is run
    // with.
    for (const int earlierFlags : { -1, int { sfIgnoreCase }, 0 }) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "earlier " << earlierFlags << " case "
                                            << c.CaseSensitive << " regex " << c.Regex);
            TFixture f;
            f.Config.FindHistory->Add("word");
            f.Config.ReplaceHistory->Add("with");
            if (earlierFlags >= 0)
                TKSimpleSearchString("x").Find("X", 0, earlierFlags);
            // The settings must agree with the boxes before the dialog opens, because the history
            // lookup that sets SelIndex happens before the script has answered.
            f.Config.IgnoreCase = c.CaseSensitive ? 0 : 1;
            f.Config.RegularExpression = c.Regex;
            f.Forms.Replace = [&c](KReplaceDialogXfer& x) {
                x.FindData.Selection = "WORD";
                x.ReplaceData.Selection = "WITH";
                x.CaseSensitive = c.CaseSensitive;
                x.RegexBox = c.Regex;
                return IDOK;
            };
            ASSERT_TRUE(f.Dialogs.ExecuteReplace("WORD"));
            // With folding, "WORD" finds the stored "word" at index 0; otherwise nothing is
            // selected.
            EXPECT_EQ(f.Forms.ShownReplace.FindData.SelIndex, c.Folds ? 0 : -1);
            // When the texts are equal the new spelling takes the old one's place and the count
            // stays 1. When they differ, the new text goes in front.
            EXPECT_EQ(Entries(*f.Config.FindHistory),
                (c.Folds ? TTexts { "WORD" } : TTexts { "WORD", "word" }));
            EXPECT_EQ(Entries(*f.Config.ReplaceHistory),
                (c.Folds ? TTexts { "WITH" } : TTexts { "WITH", "with" }));

            f.Forms.Find = [&c](KSearchDialogXfer& x) {
                x.FindData.Selection = "Word";
                x.CaseSensitive = c.CaseSensitive;
                x.RegexBox = c.Regex;
                return IDOK;
            };
            ASSERT_TRUE(f.Dialogs.ExecuteFind(""));
            // The third spelling shows that Find follows the same rule as Replace: one entry
            // remains with folding, three without.
            EXPECT_EQ(Entries(*f.Config.FindHistory),
                (c.Folds ? TTexts { "Word" } : TTexts { "Word", "WORD", "word" }));
        }
    }
}

// Each owner's search settings are its own: nothing one dialog stores shows in another's.
TEST(SearchDialogs, TwoSearchSettingsShareNothing)
{
    TFixture first;
    TFixture second;
    first.Forms.Replace = [](KReplaceDialogXfer& x) {
        x.FindData.Selection = "alpha";
        x.ReplaceData.Selection = "+";
        x.CaseSensitive = 1;
        x.ForwardBox = 0;
        x.BackwardBox = 1;
        x.PromptBox = 0;
        return IDREPLACEALL;
    };
    ASSERT_TRUE(first.Dialogs.ExecuteReplace(""));
    // Set directly, since no dialog run here stores a Goto text.
    first.Config.GotoText = "first goto";

    // Cancelling stores nothing, so the record shown and the settings checked below are the second
    // fixture's initial ones.
    second.Forms.Replace = [](KReplaceDialogXfer&) { return IDCANCEL; };
    EXPECT_FALSE(second.Dialogs.ExecuteReplace(""));
    const KReplaceDialogXfer& shown = second.Forms.ShownReplace;
    EXPECT_TRUE(shown.FindData.Strings.empty());
    EXPECT_TRUE(shown.ReplaceData.Strings.empty());
    EXPECT_EQ(shown.ReplaceData.Selection, "");
    EXPECT_EQ(shown.CaseSensitive, 0);
    EXPECT_EQ(shown.ForwardBox, 1);
    EXPECT_EQ(shown.PromptBox, 1);
    EXPECT_FALSE(second.Config.CurrentPattern);
    EXPECT_EQ(second.Config.GotoText, "");

    // The comma expression assigns the text first and then yields IDOK as the button.
    second.Forms.Find = [](KSearchDialogXfer& x) { return x.FindData.Selection = "beta", IDOK; };
    ASSERT_TRUE(second.Dialogs.ExecuteFind(""));
    // The check now runs the other way: "beta" went into the second fixture's history and must not
    // appear in the first's.
    EXPECT_EQ(Entries(*first.Config.FindHistory), std::vector<std::string> { "alpha" });
    EXPECT_EQ(first.Config.CurrentPattern->GetPattern(), "alpha");
    EXPECT_EQ(first.Config.ReplaceAll, 1);
    EXPECT_EQ(first.Config.IgnoreCase, 0);
}

TEST(SearchDialogs, EmptyTextIsRefusedAndInvalidPatternStillBecomesCurrent)
{
    TFixture f;
    f.Forms.Find = [](KSearchDialogXfer& x) {
        x.FindData.Selection = "";
        return IDOK;
    };
    // OK with an empty text counts as a refusal: the call returns false, shows a message and adds
    // nothing to the history.
    EXPECT_FALSE(f.Dialogs.ExecuteFind(""));
    EXPECT_EQ(f.Config.FindHistory->Count(), 0u);
    f.Forms.Find = [](KSearchDialogXfer& x) {
        x.FindData.Selection = "a**";
        x.RegexBox = 1;
        return IDOK;
    };
    // A closure on a closure does not compile, yet the call returns true and the pattern is kept.
    // Callers must therefore ask IsValid and not rely on the result alone.
    EXPECT_TRUE(f.Dialogs.ExecuteFind(""));
    ASSERT_TRUE(f.Config.CurrentPattern);
    EXPECT_FALSE(f.Config.CurrentPattern->IsValid());
    // One message for each of the two runs, in the order they were made.
    ASSERT_EQ(f.Desktop.Messages.size(), 2u);
    EXPECT_EQ(f.Desktop.Messages[0].Text, "No search string");
    EXPECT_EQ(f.Desktop.Messages[1].Text, "Error with regular expression");
}

TEST(SearchDialogs, ReplaceShowsLastReplacementAndAcceptsAnEmptyOne)
{
    TFixture f;
    f.Config.ReplaceHistory->Add("last");
    f.Config.PromptOnReplace = 0;
    f.Config.ReplaceAll = 1;
    f.Forms.Replace = [](KReplaceDialogXfer& x) {
        // This runs while the dialog is open, so it checks the replacement offered before the
        // script overwrites it.
        EXPECT_EQ(x.ReplaceData.Selection, "last");
        x.FindData.Selection = "cat";
        x.ReplaceData.Selection = "";
        x.PromptBox = 1;
        return IDOK;
    };
    ASSERT_TRUE(f.Dialogs.ExecuteReplace(""));
    EXPECT_EQ(f.Forms.ShownReplace.PromptBox, 0);
    // ReplaceAll was 1 before the run; plain OK sets it to 0, and only IDREPLACEALL sets it to 1.
    EXPECT_EQ(f.Config.ReplaceAll, 0);
    EXPECT_EQ(f.Config.ReplaceText, "");
    // The empty replacement is a history entry like any other, placed in front of "last".
    EXPECT_EQ(f.Config.ReplaceHistory->Count(), 2u);
    EXPECT_EQ(f.Config.ReplaceHistory->Entry(0), "");
    EXPECT_EQ(f.Config.PromptOnReplace, 1);

    f.Forms.Replace = [](KReplaceDialogXfer& x) {
        x.FindData.Selection = "cat";
        x.ReplaceData.Selection = "dog";
        return IDREPLACEALL;
    };
    ASSERT_TRUE(f.Dialogs.ExecuteReplace(""));
    EXPECT_EQ(f.Config.ReplaceAll, 1);
    EXPECT_EQ(f.Config.ReplaceText, "dog");

    f.Forms.Replace = [](KReplaceDialogXfer&) { return IDCANCEL; };
    // Cancel also clears ReplaceAll, which the previous run had left at 1.
    EXPECT_FALSE(f.Dialogs.ExecuteReplace(""));
    EXPECT_EQ(f.Config.ReplaceAll, 0);
}

// Each back end: what was given about an encrypted document's notes stays in memory; the file
// keeps what it held before.
TEST(SearchDialogs, EntriesGivenAboutSecretNotesNeverReachTheSettingsFile)
{
    for (const char* backEnd : { "registry", "profile" }) {
        TScratchConfig scratch;
        ::setenv("VEL_SETTINGS", backEnd, 1);
        // The reset follows the change of the variable so that this round works with the chosen
        // back end. The end of the test unsets the variable and resets again, so later tests do
        // not inherit the choice.
        ResetSettings();
        TKScriptedDesktop desktop;
        TSearchConfig search;
        TScriptedForms forms;
        TSearchDialogs dialogs(forms, search, desktop);
        const auto find = [&](const char* text) {
            forms.Find = [text](KSearchDialogXfer& x) { return x.FindData.Selection = text, IDOK; };
            return dialogs.ExecuteFind("");
        };
        ASSERT_TRUE(find("plain-find"));
        search.GotoText = "plain-goto";
        // Puts one ordinary find entry and one Goto text in the file, as the state that must
        // survive the second save.
        ASSERT_TRUE(SaveSettingsChecked(search));

        search.EntriesPrivate = true;
        ASSERT_TRUE(find("secret-find"));
        forms.Replace = [](KReplaceDialogXfer& x) {
            x.FindData.Selection = "secret-what";
            x.ReplaceData.Selection = "secret-with";
            return IDOK;
        };
        ASSERT_TRUE(dialogs.ExecuteReplace(""));
        // The flag is off again before the save, so the entries must have been marked private when
        // they were added. GotoPrivate, in contrast, is still set during the save.
        search.EntriesPrivate = false;
        search.GotoText = "secret-goto";
        search.GotoPrivate = true;
        EXPECT_EQ(search.FindHistory->Count(), 3u) << "offered again while Vel runs";
        ASSERT_TRUE(SaveSettingsChecked(search));

        const std::string file
            = std::string(backEnd) == "registry" ? scratch.RegistryFile() : scratch.ProfileFile();
        const std::string saved = TScratchConfig::Read(file);
        // All four private texts begin with "secret-", so one search of the raw file covers them.
        EXPECT_EQ(saved.find("secret-"), std::string::npos) << saved;
        // Clears the values in memory first, so that what is checked next was read from the file.
        ResetSettings(search);
        LoadSettings(search);
        ASSERT_EQ(search.FindHistory->Count(), 1u) << backEnd;
        EXPECT_EQ(search.FindHistory->Entry(0), "plain-find");
        EXPECT_EQ(search.ReplaceHistory->Count(), 0u);
        // The saved Goto text is the earlier one: a private text neither replaces nor blanks it.
        EXPECT_EQ(search.GotoText, "plain-goto");
    }
    ::unsetenv("VEL_SETTINGS");
    ResetSettings();
}

TEST(SearchDialogs, RegexRule)
{
    int forward = 0, backward = 1;
    // The call answers in two ways: the result says which boxes are enabled, and the two direction
    // values are changed in place, here from 0 and 1 to 1 and 0.
    const TSearchBoxEnables on = ApplyRegexRule(1, forward, backward);
    EXPECT_FALSE(on.CaseSensitive || on.WholeWords || on.Backward);
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(backward, 0);
    // Works on the values the first call left. Turning the expression off enables the boxes again
    // but does not bring back the earlier Backward choice.
    const TSearchBoxEnables off = ApplyRegexRule(0, forward, backward);
    EXPECT_TRUE(off.CaseSensitive && off.WholeWords && off.Backward);
    EXPECT_EQ(forward, 1); // Forward stays chosen
}

} // namespace
