#include "tools/velctl/DialCommand.h"

#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include "autodial/AutodialDialogs.h"
#include "autodial/Dialling.h"
#include "platform/TKDesktop.h"
#include "settings/Messages.h"
#include "settings/TAutodialConfig.h"
#include "settings/UserSettings.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/TConsoleDesktop.h"

namespace {

void IgnoreSignal(int) { }

// While the handset is being picked up, Ctrl+C or a termination request ends the wait like
// Enter does, so the modem still receives the hang-up command.
class TInterruptsEndWait {
public:
    TInterruptsEndWait()
    {
        struct sigaction action { };
        action.sa_handler = IgnoreSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the blocked read returns
        sigaction(SIGINT, &action, &PreviousInt);
        sigaction(SIGTERM, &action, &PreviousTerm);
    }
    ~TInterruptsEndWait()
    {
        sigaction(SIGINT, &PreviousInt, nullptr);
        sigaction(SIGTERM, &PreviousTerm, nullptr);
    }
    TInterruptsEndWait(const TInterruptsEndWait&) = delete;
    TInterruptsEndWait& operator=(const TInterruptsEndWait&) = delete;

private:
    struct sigaction PreviousInt { };
    struct sigaction PreviousTerm { };
};

// Prints messages like the console desktop; the information message ("Dialing ...") stays
// until a line or the end of input arrives, as the message box stays until confirmed.
class TDialConsoleDesktop final : public TKDesktop {
public:
    explicit TDialConsoleDesktop(std::FILE* input)
        : Input(input)
    {
    }
    TDialConsoleDesktop(const TDialConsoleDesktop&) = delete;
    TDialConsoleDesktop& operator=(const TDialConsoleDesktop&) = delete;

    int MessageBox(std::string_view text, std::string_view caption, int flags) override
    {
        const int answer = Console.MessageBox(text, caption, flags);
        if ((flags & MB_ICONMASK) == MB_ICONINFORMATION) {
            TInterruptsEndWait interrupts;
            int c;
            while ((c = std::fgetc(Input)) != EOF && c != '\n') { }
        }
        return answer;
    }
    void Beep(int) override { }
    void SetWaitCursor(bool) override { }
    void SetStatusText(std::string_view) override { }

private:
    TConsoleDesktop Console;
    std::FILE* Input;
};

// The Autodial dialog confirmed as it opens: its copy-in and copy-out rules still apply.
class TConfirmingForms final : public TAutodialForms {
public:
    explicit TConfirmingForms(TKDesktop& user)
        : Shown(user)
    {
    }
    bool RunAutodialDlg(TAutodialDlgXfer&) override { return true; }
    bool RunAutodialSetupDlg(TAutodialSetupDlgXfer&) override { return false; }
    TKDesktop& User() override { return Shown; }

private:
    TKDesktop& Shown;
};

} // namespace

const TCommand DialUsage { "dial", "NUMBER",
    "Dial NUMBER through the modem with the stored autodial settings (port, speed, prefix,\n"
    "modem setup), as the Autodial dialog confirmed with the stored prefix does; Enter, the\n"
    "end of standard input or Ctrl+C hangs up.",
    {},
    "NUMBER has at most 39 of the characters 0123456789+(),. -\n"
    "Exit status: 0 dialled, 1 dialling failed, 2 usage error.\n" };

int RunDialCommand(int argc, char** argv, const TAutodialSettings& settings, std::FILE* input)
{
    TArguments args;
    if (const std::optional<int> done = ParseArguments(DialUsage, argc, argv, args))
        return *done;
    if (args.Operands.size() != 1)
        return UsageError(DialUsage, "dial takes one telephone number");
    // The dialog would not accept anything else, so neither does the command line.
    const std::string_view number = args.Operands[0];
    if (number.size() > NumberLimit || !PassesFilter(number, NumberFilter))
        return UsageError(DialUsage, "a number has at most 39 of the characters 0123456789+(),. -");
    TDialConsoleDesktop desktop(input);
    std::string confirmed(number);
    std::string prefix = settings.Prefix;
    bool usePrefix = false;
    TConfirmingForms forms(desktop);
    if (!RunAutodialDialog(forms, confirmed, prefix, usePrefix)) {
        ShowMessage(desktop, InvalidInputText, MB_OK | MB_ICONEXCLAMATION); // in the stored prefix
        return 1;
    }
    return DialNumber(confirmed, prefix, usePrefix, settings, forms.User()) ? 0 : 1;
}

int RunDialCommand(int argc, char** argv)
{
    // The settings are loaded only for a run that gets as far as dialling.
    TArguments args;
    if (const std::optional<int> done = ParseArguments(DialUsage, argc, argv, args))
        return *done;
    if (args.Operands.size() != 1)
        return UsageError(DialUsage, "dial takes one telephone number");
    LoadSettings();
    return RunDialCommand(argc, argv, DialSettingsFrom(AutodialConfig), stdin);
}
