/*
 * Checks the dialogs that set, change and ask for a document's password. File Options works on a
 * TVelDocument and may change its encryption, password and dirty flag, while AskNewPassword and
 * AskPassword fill a string of the caller. Scripts type into the fields as the call blocks, and
 * the test then looks at the result and the recorded messages. Refused entries close these dialogs
 * with a message and a false result, so the scripts that provoke them end with OK or Enter.
 * Refused and cancelled runs must leave the document or string untouched.
 */
#include "shell/dialogs/PasswordForms.h"

#include <QCheckBox>
#include <algorithm>

#include "DialogHarness.h"
#include "document/TVelDocument.h"

namespace {

class PasswordForms : public DialogTest {
protected:
    TQtPasswordForms Forms { nullptr, Help.Ask() };
    TVelDocument Doc;

    // Gives Doc a password as if it had been loaded that way. The dirty flag is cleared last,
    // after the setters, so a later IsDirty() tells only what the dialog did.
    void MakeEncrypted(const std::string& password)
    {
        Doc.SetEncrypted(true);
        Doc.SetPassword(password);
        Doc.SetDirty(false);
    }
};

TEST_F(PasswordForms, FileOptionsShowsTheDocumentAndOkAtOnceChangesNothing)
{
    MakeEncrypted("01234567890123456789");
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "File Options");
        QLineEdit* password = Field(d, "&Password:");
        QLineEdit* confirm = Field(d, "&Confirm:");
        EXPECT_EQ(password->text(), "01234567890123456789");
        EXPECT_EQ(confirm->text(), "01234567890123456789");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->maxLength(), int(PasswordLimit));
        EXPECT_TRUE(password->isEnabled());
        EXPECT_TRUE(Button(d, "&Encrypted")->isEnabled());
        EXPECT_FALSE(Button(d, "&Read-Only")->isEnabled());
        Click(d, "Help");
        // Help was clicked just before, so the focus is put back in the edit to show that Enter
        // there reaches OK.
        password->setFocus();
        QTest::keyClick(password, Qt::Key_Return); // OK is the default button
    });
    EXPECT_TRUE(RunFileOptions(Forms, Doc));
    EXPECT_EQ(Help.Contexts, std::vector<unsigned> { 1016 });
    EXPECT_TRUE(Doc.IsEncrypted());
    EXPECT_EQ(Doc.GetPassword(), "01234567890123456789");
    // Confirming the same password is no change, so the document must not ask to be saved.
    EXPECT_FALSE(Doc.IsDirty());
}

TEST_F(PasswordForms, UncheckingEncryptedEmptiesAndDisablesTheEdits)
{
    MakeEncrypted("secret");
    WhenModal([](QDialog& d) {
        // The box starts ticked for an encrypted document, so this click turns encryption off.
        // Both edits are emptied with it, and OK then passes without a complaint about an empty
        // password.
        Click(d, "&Encrypted");
        QLineEdit* password = Field(d, "&Password:");
        EXPECT_FALSE(password->isEnabled());
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_TRUE(Field(d, "&Confirm:")->text().isEmpty());
        Click(d, "OK");
    });
    EXPECT_TRUE(RunFileOptions(Forms, Doc));
    EXPECT_FALSE(Doc.IsEncrypted());
    EXPECT_TRUE(Doc.GetPassword().empty());
    // Removing the encryption is a real change, unlike an OK on untouched fields, so the document
    // becomes dirty.
    EXPECT_TRUE(Doc.IsDirty());
}

TEST_F(PasswordForms, RefusedEntriesLeaveTheDocumentUnencrypted)
{
    struct TCase {
        QString Password, Confirm;
        std::string Message;
    };
    const TCase cases[] = {
        { "one", "two", "Password entries don't match - not accepted" },
        { "", "", "Null password - not accepted" },
    };
    for (const TCase& c : cases) {
        // Desk serves both rounds, so its messages are cleared to let each round compare with
        // exactly one.
        Desk.Messages.clear();
        WhenModal([&c](QDialog& d) {
            QLineEdit* password = Field(d, "&Password:");
            // The edits are disabled until Encrypted is ticked. This also holds in the second
            // round, because the refused first one left the document unencrypted.
            EXPECT_FALSE(password->isEnabled());
            Click(d, "&Encrypted");
            EXPECT_TRUE(password->isEnabled());
            QTest::keyClicks(password, c.Password);
            QTest::keyClicks(Field(d, "&Confirm:"), c.Confirm);
            Click(d, "OK");
        });
        EXPECT_FALSE(RunFileOptions(Forms, Doc));
        EXPECT_EQ(MessageTexts(), std::vector<std::string> { c.Message });
        EXPECT_FALSE(Doc.IsEncrypted());
        EXPECT_FALSE(Doc.IsDirty());
    }
}

TEST_F(PasswordForms, CancelChangesNothing)
{
    MakeEncrypted("secret");
    WhenModal([](QDialog& d) {
        // The click empties the edits on the screen, yet Escape must keep the password "secret" in
        // the document.
        Click(d, "&Encrypted");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunFileOptions(Forms, Doc));
    EXPECT_TRUE(Doc.IsEncrypted());
    EXPECT_EQ(Doc.GetPassword(), "secret");
    EXPECT_FALSE(Doc.IsDirty());
}

TEST_F(PasswordForms, SetPasswordTakesLongPassphrasesAndLegacyKeepsItsTwentyCharacters)
{
    std::string password;
    WhenModal([](QDialog& d) {
        QLineEdit* edit = Field(d, "&Password");
        EXPECT_TRUE(edit->text().isEmpty());
        // All 26 letters must survive both here and in File Options below. The limit of twenty
        // applies only when legacy protection is asked for.
        QTest::keyClicks(edit, "abcdefghijklmnopqrstuvwxyz");
        QTest::keyClicks(Field(d, "&Confirm"), "abcdefghijklmnopqrstuvwxyz");
        Click(d, "OK");
    });
    ASSERT_TRUE(AskNewPassword(Forms, password));
    EXPECT_EQ(password, "abcdefghijklmnopqrstuvwxyz");

    MakeEncrypted(password);
    WhenModal([](QDialog& d) {
        EXPECT_EQ(Field(d, "&Password:")->text(), "abcdefghijklmnopqrstuvwxyz");
        Click(d, "OK");
    });
    EXPECT_TRUE(RunFileOptions(Forms, Doc));
    EXPECT_EQ(Doc.GetPassword(), "abcdefghijklmnopqrstuvwxyz");

    // For the legacy cipher: twenty characters of Windows-1252, as before.
    struct TCase {
        const char* Typed;
        bool Taken;
        const char* Refusal;
    };
    // The first row has 26 characters and fails on length. The second has only five, but its last
    // one is not in Windows-1252, while the é before it is. The third is 19 letters and an é:
    // exactly twenty characters, though 21 bytes in UTF-8, so the limit counts characters and not
    // bytes.
    const TCase cases[] = {
        { "abcdefghijklmnopqrstuvwxyz", false,
            "A password for legacy protection has at most 20 characters" },
        { "caf\u00e9\u4e2d", false,
            "A password for legacy protection holds only characters of the Western "
            "(Windows-1252) set" },
        { "abcdefghijklmnopqrs\u00e9", true, "" },
    };
    for (const TCase& c : cases) {
        Desk.Messages.clear();
        // A known value before the call shows that a refusal does not write to the caller's
        // string.
        password = "unchanged";
        WhenModal([&c](QDialog& d) {
            // Type is used here because QTest::keyClicks goes through Latin-1 and would lose the
            // Chinese character.
            Type(Field(d, "&Password"), QString::fromUtf8(c.Typed));
            Type(Field(d, "&Confirm"), QString::fromUtf8(c.Typed));
            Click(d, "OK");
        });
        EXPECT_EQ(AskNewPassword(Forms, password, TProtection::Legacy), c.Taken) << c.Typed;
        // An accepted password comes back in UTF-8, just as it was typed, even when it is meant
        // for legacy protection.
        EXPECT_EQ(password, c.Taken ? c.Typed : "unchanged");
        EXPECT_EQ(MessageTexts(),
            c.Taken ? std::vector<std::string> {} : std::vector<std::string> { c.Refusal });
    }
}

TEST_F(PasswordForms, SetPasswordRefusesMismatchAndEmpty)
{
    std::string password = "unchanged";
    WhenModal([](QDialog& d) {
        QTest::keyClicks(Field(d, "&Password"), "one");
        QTest::keyClicks(Field(d, "&Confirm"), "two");
        Click(d, "OK");
    });
    EXPECT_FALSE(AskNewPassword(Forms, password));
    // Both edits are left empty. They match, so the complaint is about the empty password and not
    // about a mismatch.
    WhenModal([](QDialog& d) { Click(d, "OK"); });
    EXPECT_FALSE(AskNewPassword(Forms, password));
    EXPECT_EQ(MessageTexts(),
        (std::vector<std::string> { "Passwords do not match", "Null passwords are not allowed" }));
    EXPECT_EQ(password, "unchanged");
}

TEST_F(PasswordForms, GetPasswordByKeyboardAndItsRefusals)
{
    std::string password;
    WhenModal([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
    EXPECT_FALSE(AskPassword(Forms, password));
    EXPECT_EQ(MessageTexts(), std::vector<std::string> { "Null password entered" });

    WhenModal([this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Password");
        QLineEdit* edit = Field(d, "&Password");
        EXPECT_TRUE(edit->hasFocus());
        // The last character lies outside the basic plane and takes two UTF-16 units. Type sends
        // it as one key, and the field must keep both halves.
        Type(edit, QString::fromUtf8("caf\u00e9\u4e2d\U0001F600"));
        EXPECT_EQ(edit->text(), QString::fromUtf8("caf\u00e9\u4e2d\U0001F600"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ASSERT_TRUE(AskPassword(Forms, password));
    EXPECT_EQ(password, "caf\u00e9\u4e2d\U0001F600"); // UTF-8, any character
    // The one message is still that of the empty entry above; the accepted password adds none.
    EXPECT_EQ(Desk.Messages.size(), 1u);

    WhenModal([](QDialog& d) {
        QTest::keyClicks(Field(d, "&Password"), "typed");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(AskPassword(Forms, password));
}

} // namespace

// This test and the next stand outside the unnamed namespace, but its fixture is still visible to
// them because they share the translation unit.
TEST_F(PasswordForms, FileOptionsOffersTheProtectionWhileEncrypted)
{
    WhenModal([](QDialog& d) {
        QAbstractButton* strong = Button(d, "Strong (Vel for Linux 1.1 and later)");
        QAbstractButton* legacy = Button(d, "Legacy (readable by older versions; weak)");
        ASSERT_TRUE(strong && legacy);
        EXPECT_FALSE(legacy->isEnabled()); // not encrypted yet
        // Encrypted has to be ticked first: it enables the two protection buttons and preselects
        // Strong. A click on a button that is still disabled would do nothing.
        Click(d, "&Encrypted");
        EXPECT_TRUE(strong->isChecked());
        EXPECT_TRUE(legacy->isEnabled());
        legacy->click();
        Retype(Field(d, "&Password:"), "pw");
        Retype(Field(d, "&Confirm:"), "pw");
        Click(d, "OK");
    });
    EXPECT_TRUE(RunFileOptions(Forms, Doc));
    EXPECT_TRUE(Doc.IsEncrypted());
    EXPECT_EQ(Doc.GetProtection(), TProtection::Legacy);
}

TEST_F(PasswordForms, GetPasswordWarnsAboutALegacyFile)
{
    // Both protections are tried, so the warning must appear for a legacy file and must be absent
    // for a strong one.
    for (const bool weak : { true, false }) {
        WhenModal([weak](QDialog& d) {
            // The warning is looked for in the texts of the labels, so the test does not depend on
            // where the dialog places it.
            const auto labels = d.findChildren<QLabel*>();
            const bool warned = std::any_of(labels.begin(), labels.end(),
                [](QLabel* l) { return l->text().contains("legacy protection, which is weak"); });
            EXPECT_EQ(warned, weak);
            Click(d, "Cancel");
        });
        std::string pw;
        EXPECT_FALSE(AskPassword(Forms, pw, weak ? TProtection::Legacy : TProtection::Strong));
    }
}
