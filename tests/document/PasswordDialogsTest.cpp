/*
 * Runs the password and file-options dialog logic with scripted forms and a scripted desktop in
 * place of windows, then checks the autosave timing with plain numbers. A test queues steps that
 * play the user: each gets the record the dialog logic filled in, edits it and returns true for OK
 * or false for Cancel. The logic under test then takes the record over into the document or
 * string, or refuses it with a message the desktop records. Steps must be queued before the call
 * that runs the dialog, because an empty queue counts as Cancel.
 */
#include "document/PasswordDialogs.h"

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "document/AutosaveSchedule.h"
#include "document/PasswordPrompts.h"
#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"

namespace {

// Each Run* pops the next scripted user action: it edits the record and says OK or Cancel.
class TScriptedPasswordForms : public TPasswordForms {
public:
    explicit TScriptedPasswordForms(TKDesktop& user)
        : Shown(user)
    {
    }
    std::deque<std::function<bool(TFileOptsDlgXfer&)>> FileOpts;
    std::deque<std::function<bool(TSetPasswordDlgXfer&)>> SetPassword;
    std::deque<std::function<bool(TGetPasswordDlgXfer&)>> GetPassword;
    TFileOptsDlgXfer ShownFileOpts;

    bool RunFileOptsDlg(TFileOptsDlgXfer& x) override
    {
        // Copied before the scripted step edits the record, so a test can check what the dialog
        // was first filled with apart from what the user left in it.
        ShownFileOpts = x;
        return Pop(FileOpts, x);
    }
    bool RunSetPasswordDlg(TSetPasswordDlgXfer& x) override { return Pop(SetPassword, x); }
    bool RunGetPasswordDlg(TGetPasswordDlgXfer& x) override { return Pop(GetPassword, x); }
    TKDesktop& User() override { return Shown; }

private:
    TKDesktop& Shown;
    template <class Q, class X> static bool Pop(Q& q, X& x)
    {
        // A dialog the test did not script is cancelled, so the call under test fails an
        // expectation instead of reading front() of an empty deque, which is undefined.
        if (q.empty())
            return false;
        // The step is copied out and removed before it runs, so a step may queue another one
        // without touching itself.
        auto step = q.front();
        q.pop_front();
        return step(x);
    }
};

class PasswordDialogs : public ::testing::Test {
protected:
    TKScriptedDesktop Desk;
    // Keeps a reference to Desk, so Desk has to stay declared above it: members are built top down
    // and destroyed in reverse.
    TScriptedPasswordForms Forms { Desk };
    TVelDocument Doc;

    void MakeEncrypted(const std::string& password)
    {
        // Encryption goes first because switching it on empties the password; the other order
        // would leave an encrypted document without one.
        Doc.SetEncrypted(true);
        Doc.SetPassword(password);
        // Both setters above mark the document changed. Clearing the flag last means a test sees
        // only what the dialog itself changed.
        Doc.SetDirty(false);
    }
};

TEST_F(PasswordDialogs, FileOptionsOkAtOnceChangesNothing)
{
    MakeEncrypted("01234567890123456789");
    Forms.FileOpts.push_back([](TFileOptsDlgXfer&) { return true; });
    EXPECT_TRUE(RunFileOptions(Forms, Doc));
    // Both edits start with the document's own password, so an untouched OK passes the match check
    // and leaves nothing to change.
    EXPECT_EQ(Forms.ShownFileOpts.Password, "01234567890123456789");
    EXPECT_EQ(Forms.ShownFileOpts.Confirm, "01234567890123456789");
    EXPECT_TRUE(Forms.ShownFileOpts.Encrypted);
    EXPECT_FALSE(Doc.IsDirty());
    EXPECT_TRUE(Desk.Messages.empty());
}

TEST_F(PasswordDialogs, FileOptionsUncheckingRemovesThePassword)
{
    MakeEncrypted("secret");
    Forms.FileOpts.push_back([](TFileOptsDlgXfer& x) {
        x.Encrypted = false;
        // No real check box is there to call the click handler, so the step does it after changing
        // the field the handler reads.
        EncryptedClicked(x);
        return true;
    });
    EXPECT_TRUE(RunFileOptions(Forms, Doc));
    EXPECT_FALSE(Doc.IsEncrypted());
    EXPECT_TRUE(Doc.GetPassword().empty());
    EXPECT_TRUE(Doc.IsDirty());
}

TEST_F(PasswordDialogs, FileOptionsRefusals)
{
    const struct {
        const char* Password;
        const char* Confirm;
        const char* Message;
    } cases[] = {
        { "one", "two", "Password entries don't match - not accepted" },
        { "", "", "Null password - not accepted" },
    };
    // Doc is shared by all passes and starts plain and unchanged. A refusal that left a trace in
    // it would therefore fail this pass or the next.
    for (const auto& c : cases) {
        Desk.Messages.clear();
        Forms.FileOpts.push_back([&](TFileOptsDlgXfer& x) {
            x.Encrypted = true;
            x.Password = c.Password;
            x.Confirm = c.Confirm;
            return true;
        });
        EXPECT_FALSE(RunFileOptions(Forms, Doc));
        EXPECT_FALSE(Doc.IsEncrypted());
        EXPECT_FALSE(Doc.IsDirty());
        ASSERT_EQ(Desk.Messages.size(), 1u);
        EXPECT_EQ(Desk.Messages[0].Text, c.Message);
        EXPECT_EQ(Desk.Messages[0].Flags, MB_ICONEXCLAMATION);
    }
    Forms.FileOpts.push_back([](TFileOptsDlgXfer&) { return false; }); // Cancel
    // Cancel gives the same false as a refusal, so the return value alone does not tell a caller
    // which of them happened.
    EXPECT_FALSE(RunFileOptions(Forms, Doc));
}

TEST_F(PasswordDialogs, NewAndFilePasswordRules)
{
    std::string pw = "unchanged";
    Forms.SetPassword.push_back([](TSetPasswordDlgXfer&) { return true; });
    EXPECT_FALSE(AskNewPassword(Forms, pw));
    Forms.SetPassword.push_back([](TSetPasswordDlgXfer& x) {
        x.Password = "a";
        x.Confirm = "b";
        return true;
    });
    EXPECT_FALSE(AskNewPassword(Forms, pw));
    Forms.GetPassword.push_back([](TGetPasswordDlgXfer&) { return true; });
    EXPECT_FALSE(AskPassword(Forms, pw));
    // Three refusals so far, in call order: both new entries empty, entries "a" and "b" that
    // differ, and an empty file password. There is one beep for each, and pw keeps its value
    // because it is written only on acceptance.
    ASSERT_EQ(Desk.Messages.size(), 3u);
    EXPECT_EQ(Desk.Messages[0].Text, NullPasswordsText);
    EXPECT_EQ(Desk.Messages[1].Text, PasswordsDifferText);
    EXPECT_EQ(Desk.Messages[2].Text, NullPasswordText);
    EXPECT_EQ(Desk.Beeps.size(), 3u);
    EXPECT_EQ(pw, "unchanged");

    Forms.SetPassword.push_back([](TSetPasswordDlgXfer& x) {
        x.Password = x.Confirm = "new";
        return true;
    });
    EXPECT_TRUE(AskNewPassword(Forms, pw));
    EXPECT_EQ(pw, "new");
    // pw holds "new" by now, so the empty edit shows that the caller's old value is not offered to
    // the user.
    Forms.GetPassword.push_back([](TGetPasswordDlgXfer& x) {
        EXPECT_TRUE(x.Password.empty()); // the edit starts empty
        x.Password = "given";
        return true;
    });
    EXPECT_TRUE(AskPassword(Forms, pw));
    EXPECT_EQ(pw, "given");
}

TEST_F(PasswordDialogs, PromptsOverFormsAnswerTheDocumentsQuestions)
{
    const TPasswordPrompts prompts = PromptsOver(Forms);
    std::string path;
    Forms.GetPassword.push_back([&path](TGetPasswordDlgXfer& x) {
        path = x.Path;
        x.Password = "p";
        return true;
    });
    std::string pw;
    EXPECT_TRUE(AskThrough(prompts.FilePassword, pw, { TProtection::Strong, "/n/a.vel" }));
    EXPECT_EQ(pw, "p");
    EXPECT_EQ(path, "/n/a.vel");
    // A prompt nobody has set answers like Cancel, so callers need no check of their own before
    // asking.
    EXPECT_FALSE(AskThrough(TPasswordPrompts {}.FilePassword, pw));
}

TEST_F(PasswordDialogs, FileOptionsShowsAndChangesTheProtection)
{
    MakeEncrypted("secret");
    Doc.SetProtection(TProtection::Legacy);
    // Cleared again so that the change found at the end can only come from the dialog.
    Doc.SetDirty(false);
    // The comma operator makes the assignment first and then yields true, which is the OK.
    Forms.FileOpts.push_back(
        [](TFileOptsDlgXfer& x) { return x.Protection = TProtection::Strong, true; });
    EXPECT_TRUE(RunFileOptions(Forms, Doc));
    EXPECT_EQ(Forms.ShownFileOpts.Protection, TProtection::Legacy);
    EXPECT_EQ(Doc.GetProtection(), TProtection::Strong);
    EXPECT_EQ(Doc.GetPassword(), "secret");
    EXPECT_TRUE(Doc.IsDirty());

    // Switching encryption on anew offers the strong cipher, whatever was chosen before.
    TFileOptsDlgXfer x { false, "a", "a", false, TProtection::Legacy };
    x.Encrypted = true;
    EncryptedClicked(x);
    EXPECT_EQ(x.Protection, TProtection::Strong);
    // Only switching on resets the choice to Strong. Switching off leaves Legacy as it was.
    x.Protection = TProtection::Legacy;
    x.Encrypted = false;
    EncryptedClicked(x);
    EXPECT_EQ(x.Protection, TProtection::Legacy);
}

TEST_F(PasswordDialogs, PasswordDialogsSayWhenTheFileIsWeak)
{
    std::vector<bool> weak;
    for (const TProtection protection : { TProtection::Legacy, TProtection::Strong }) {
        // Each step notes the Weak flag and then cancels, so no password is needed and both
        // prompts return false.
        Forms.GetPassword.push_back(
            [&](TGetPasswordDlgXfer& x) { return weak.push_back(x.Weak), false; });
        Forms.SetPassword.push_back(
            [&](TSetPasswordDlgXfer& x) { return weak.push_back(x.Weak), false; });
        std::string pw;
        const TPasswordPrompts prompts = PromptsOver(Forms);
        EXPECT_FALSE(AskThrough(prompts.FilePassword, pw, { protection, {} }));
        EXPECT_FALSE(AskThrough(prompts.NewPassword, pw, { protection, {} }));
    }
    // Each pass asks for the file password and then a new one, so Legacy gives the first two
    // values and Strong the last two.
    EXPECT_EQ(weak, (std::vector { true, true, false, false }));
}

TEST(AutosaveSchedule, FiresOncePerPeriodAndOnlyWhenOn)
{
    TAutosaveSchedule s;
    // Times are in seconds and the period in minutes: the first save is due at 1000 + 5 * 60 =
    // 1300.
    s.Start(1000, 5);
    EXPECT_FALSE(s.Tick(1299, true, 5));
    EXPECT_FALSE(s.Tick(1300, false, 5));
    // The tick at 1300 with autosave off did not use up the due time, so the same moment still
    // fires once it is on. The next due time is then 1600.
    EXPECT_TRUE(s.Tick(1300, true, 5));
    EXPECT_FALSE(s.Tick(1315, true, 5));
    EXPECT_EQ(s.NextAutosave(), 1600);
    // Left behind: each tick advances by one period until the schedule is ahead again.
    EXPECT_TRUE(s.Tick(2200, true, 5));
    // The tick at 2200 moved the due time from 1600 to 1900, and this one moves it to 2200. The
    // tick at 2230 makes it 2500, so 2245 is too early.
    EXPECT_TRUE(s.Tick(2215, true, 5));
    EXPECT_EQ(s.NextAutosave(), 2200);
    EXPECT_TRUE(s.Tick(2230, true, 5));
    EXPECT_FALSE(s.Tick(2245, true, 5));
    // Save-Period 0 checks at every tick.
    TAutosaveSchedule zero;
    zero.Start(1000, 0);
    EXPECT_TRUE(zero.Tick(1000, true, 0));
    // A period of 0 adds nothing to the due time, which stays at 1000, so a later tick is due
    // again.
    EXPECT_TRUE(zero.Tick(1015, true, 0));
}

TEST(AutosaveSchedule, DocumentMustBeOpenForAPeriod)
{
    // The document has been open 299 seconds here and 300 in the next line, where the five minutes
    // are just reached.
    EXPECT_FALSE(DocumentAutosaveDue(1299, 1000, 5));
    EXPECT_TRUE(DocumentAutosaveDue(1300, 1000, 5));
    EXPECT_TRUE(DocumentAutosaveDue(100000, 1000, 5));
    // A SaveTime in the future wraps to a huge unsigned difference, as designed.
    EXPECT_TRUE(DocumentAutosaveDue(1000, 1001, 5));
}

} // namespace
