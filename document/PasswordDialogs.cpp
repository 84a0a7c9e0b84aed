/*
 * Checks what is typed into the password dialogs and passes on only entries that the file's cipher
 * can take. Each question fills a transfer record, sets a guard that wipes its strings on every
 * return, runs the form, then tests the entry for emptiness, for a match where it was typed twice,
 * and for the cipher's own rule. A refusal is shown on the forms' desktop and ends the question
 * with false. The caller's password and the document's encryption change only after the last test.
 */
#include "document/PasswordDialogs.h"

#include "document/PasswordPrompts.h"
#include "document/TVelDocument.h"
#include "formats/TSecret.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

// A dialog's record holds what was typed in ordinary memory: wiped when the question is over.
class TWipedEntries {
public:
    // Keeps references, so the strings must outlive the guard: declared after the record, it is
    // destroyed first and wipes them while they still exist.
    TWipedEntries(std::string& password, std::string* confirm = nullptr)
        : Password(password)
        , Confirm(confirm)
    {
    }
    ~TWipedEntries()
    {
        WipeBytes(Password.data(), Password.size());
        if (Confirm)
            WipeBytes(Confirm->data(), Confirm->size());
    }
    TWipedEntries(const TWipedEntries&) = delete;
    TWipedEntries& operator=(const TWipedEntries&) = delete;

private:
    std::string& Password;
    std::string* Confirm;
};

void Refuse(TKDesktop& user, std::string_view text)
{
    user.Beep(MB_ICONEXCLAMATION);
    ShowMessage(user, text, MB_ICONEXCLAMATION);
}

// False, with the rule shown, when the cipher of protection cannot take password.
bool Fits(TKDesktop& user, std::string_view password, TProtection protection)
{
    unsigned refusal = 0;
    switch (CheckPassword(password, protection)) {
    case TPasswordFit::Fits:
        return true;
    case TPasswordFit::TooLong:
        refusal = protection == TProtection::Legacy ? IdsLegacyPasswordTooLong : IdsPasswordTooLong;
        break;
    case TPasswordFit::Unstorable:
        refusal = protection == TProtection::Legacy ? IdsLegacyPasswordChars : IdsPasswordNotUtf8;
        break;
    }
    Refuse(user, LoadText(refusal));
    return false;
}

} // namespace

void EncryptedClicked(TFileOptsDlgXfer& xfer)
{
    xfer.Password.clear();
    xfer.Confirm.clear();
    // Clearing the box leaves Protection alone; only checking it resets the choice, so a legacy
    // document keeps its cipher when the dialog is confirmed without touching the box.
    if (xfer.Encrypted)
        xfer.Protection = TProtection::Strong;
}

bool RunFileOptions(TPasswordForms& forms, TVelDocument& doc)
{
    TFileOptsDlgXfer xfer;
    const TWipedEntries wiped(xfer.Password, &xfer.Confirm);
    xfer.Encrypted = doc.IsEncrypted();
    xfer.Password = doc.GetPassword();
    xfer.Confirm = doc.GetPassword();
    xfer.ReadOnly = doc.IsReadOnly();
    xfer.Protection = doc.IsEncrypted() ? doc.GetProtection() : TProtection::Strong;
    if (!forms.RunFileOptsDlg(xfer))
        return false;

    doc.SetReadOnly(xfer.ReadOnly);
    if (xfer.Encrypted) {
        // Comparing before testing for emptiness means two blank entries get the null-password
        // message, while one blank and one filled entry count as a mismatch.
        if (xfer.Password != xfer.Confirm) {
            ShowMessageId(forms.User(), IdsPasswordMismatch, MB_ICONEXCLAMATION);
            return false;
        }
        if (xfer.Password.empty()) {
            ShowMessageId(forms.User(), IdsNullPassword, MB_ICONEXCLAMATION);
            return false;
        }
        if (!Fits(forms.User(), xfer.Password, xfer.Protection))
            return false;
    }
    doc.SetEncrypted(xfer.Encrypted);
    if (xfer.Encrypted) {
        doc.SetProtection(xfer.Protection);
        doc.SetPassword(xfer.Password);
    }
    return true;
}

bool AskNewPassword(TPasswordForms& forms, std::string& password, TProtection protection)
{
    TSetPasswordDlgXfer xfer;
    const TWipedEntries wiped(xfer.Password, &xfer.Confirm);
    xfer.Weak = protection == TProtection::Legacy;
    if (!forms.RunSetPasswordDlg(xfer))
        return false;
    // Emptiness comes first here, so a blank first entry is reported as null even when the second
    // was filled.
    if (xfer.Password.empty()) {
        Refuse(forms.User(), NullPasswordsText);
        return false;
    }
    if (xfer.Password != xfer.Confirm) {
        Refuse(forms.User(), PasswordsDifferText);
        return false;
    }
    if (!Fits(forms.User(), xfer.Password, protection))
        return false;
    // Written last, so a cancelled or refused question leaves the caller's string as it was.
    password = xfer.Password;
    return true;
}

bool AskPassword(
    TPasswordForms& forms, std::string& password, TProtection protection, std::string_view path)
{
    TGetPasswordDlgXfer xfer;
    const TWipedEntries wiped(xfer.Password);
    xfer.Weak = protection == TProtection::Legacy;
    xfer.Path = path;
    if (!forms.RunGetPasswordDlg(xfer))
        return false;
    if (xfer.Password.empty()) {
        Refuse(forms.User(), NullPasswordText);
        return false;
    }
    if (!Fits(forms.User(), xfer.Password, protection))
        return false;
    password = xfer.Password;
    return true;
}

TPasswordPrompts PromptsOver(TPasswordForms& forms)
{
    // The order follows the members of TPasswordPrompts, FilePassword then NewPassword; both have
    // one type, so a swap would compile and ask the wrong question.
    return {
        [&forms](std::string& pw, const TPasswordQuestion& question) {
            return AskPassword(forms, pw, question.Protection, question.Path);
        },
        [&forms](std::string& pw, const TPasswordQuestion& question) {
            return AskNewPassword(forms, pw, question.Protection);
        },
    };
}
