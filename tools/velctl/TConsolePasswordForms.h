// Passwords for velctl: one line from standard input (--password-stdin), or a prompt without
// echo on the controlling terminal. Passwords never appear in arguments, output or logs. A run
// that has neither fails with "Password not given". The file's password and a new one may
// come from different places; when both come from standard input, the first line is the file's
// password and the second the new one. A command hands the document prompts over these forms
// (PromptsOver).
#pragma once

#include <optional>
#include <string>

#include "document/PasswordDialogs.h"
#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"

class TConsolePasswordForms final : public TPasswordForms {
public:
    enum class TSource { Stdin, Terminal };

    // One source for both questions; from standard input one line answers both.
    explicit TConsolePasswordForms(TSource source);
    // The file's password from current, a new one from fresh.
    TConsolePasswordForms(TSource current, TSource fresh);
    ~TConsolePasswordForms() override;

    bool RunFileOptsDlg(TFileOptsDlgXfer&) override { return false; }
    bool RunSetPasswordDlg(TSetPasswordDlgXfer& xfer) override;
    bool RunGetPasswordDlg(TGetPasswordDlgXfer& xfer) override;
    // Refusals go to the console desktop of the run.
    TKDesktop& User() override { return Desktop(); }

private:
    // The password as typed (UTF-8), or none after a refusal was reported.
    struct TAnswer {
        TSource Source;
        std::optional<std::string> Line; // from standard input: read once, then reused
        bool Read = false;
    };
    std::optional<std::string> Obtain(TAnswer& answer, const char* prompt);
    std::optional<std::string> FromStdin(TAnswer& answer);

    TAnswer Current;
    TAnswer Fresh;
    bool OneLine; // one line of standard input answers both questions
};
