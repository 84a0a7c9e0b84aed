// Passwords for velctl: one line from standard input (--password-stdin), or a prompt without
// echo on the controlling terminal. Passwords never appear in arguments, output or logs. A run
// that has neither fails with "Password not given".
#pragma once

#include <optional>
#include <string>

#include "notes/PasswordDialogs.h"

class TConsolePasswordForms final : public TPasswordForms {
public:
    enum class TSource { Stdin, Terminal };

    explicit TConsolePasswordForms(TSource source);
    ~TConsolePasswordForms() override;

    bool RunFileOptsDlg(TFileOptsDlgXfer&) override { return false; }
    bool RunSetPasswordDlg(TSetPasswordDlgXfer& xfer) override;
    bool RunGetPasswordDlg(TGetPasswordDlgXfer& xfer) override;

private:
    // The password as Windows-1252 bytes, or none after a refusal was reported.
    std::optional<std::string> Obtain(const char* prompt);
    std::optional<std::string> FromStdin();

    TSource Source;
    std::optional<std::string> StdinLine; // read once, then reused for every question
    bool StdinRead = false;
};
