// The rule half of the File Options, Set Password and Get Password dialogs: their transfer
// records and what happens when each opens and is confirmed. The forms live in the shell behind
// TPasswordForms (tests script it); refusals are shown on the forms' desktop.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "document/PasswordPrompts.h"
#include "formats/PasswordRules.h"
#include "formats/TProtection.h"
#include "resources/TextIds.h"

class TKDesktop;
class TVelDocument;

// Characters a password edit accepts: room for the longest passphrase; the rules below refuse
// what the file's cipher cannot take (formats/PasswordRules.h).
inline constexpr size_t PasswordLimit = StrongPasswordLimit;
inline constexpr unsigned FileOptsDlgHelpContext = 1016;

// Texts of the password dialogs themselves.
inline constexpr std::string_view NullPasswordsText = "Null passwords are not allowed";
inline constexpr std::string_view PasswordsDifferText = "Passwords do not match";
inline constexpr std::string_view NullPasswordText = "Null password entered";

// Passwords in the records are UTF-8, as typed.
struct TFileOptsDlgXfer {
    bool Encrypted = false;
    std::string Password;
    std::string Confirm;
    bool ReadOnly = false; // shown, never changeable
    TProtection Protection = TProtection::Strong; // chosen only while Encrypted is checked
};

struct TSetPasswordDlgXfer {
    std::string Password;
    std::string Confirm;
    bool Weak = false; // the file gets legacy protection: the form says so
};

struct TGetPasswordDlgXfer {
    std::string Password;
    bool Weak = false; // the file has legacy protection: the form says so
    std::string Path; // the file asked about, as the file system names it; may be empty
};

// Shows a form modally, editing the record in place; true on OK, false on Cancel. The File
// Options form enables its password edits only while Encrypted is checked and calls
// EncryptedClicked on every click of that box.
class TPasswordForms {
public:
    virtual ~TPasswordForms() = default;
    virtual bool RunFileOptsDlg(TFileOptsDlgXfer& xfer) = 0;
    virtual bool RunSetPasswordDlg(TSetPasswordDlgXfer& xfer) = 0;
    virtual bool RunGetPasswordDlg(TGetPasswordDlgXfer& xfer) = 0;
    // Where the rules show why they refused an entry.
    virtual TKDesktop& User() = 0;
};

// A click on the Encrypted box starts both password entries afresh; encryption switched on
// anew gets the strong cipher.
void EncryptedClicked(TFileOptsDlgXfer& xfer);

// True when the options were applied; false on Cancel or a refused entry (its message shown).
bool RunFileOptions(TPasswordForms& forms, TVelDocument& doc);
// A new password, entered twice, for a file of the given protection. False on Cancel or a
// refused entry.
bool AskNewPassword(
    TPasswordForms& forms, std::string& password, TProtection protection = TProtection::Strong);
// The password of a file being opened (path: as the file system names it, may be empty). False
// on Cancel or an empty entry.
bool AskPassword(TPasswordForms& forms, std::string& password,
    TProtection protection = TProtection::Strong, std::string_view path = {});

// The document's two password questions asked through these rules over forms, which must
// outlive the prompts.
TPasswordPrompts PromptsOver(TPasswordForms& forms);
