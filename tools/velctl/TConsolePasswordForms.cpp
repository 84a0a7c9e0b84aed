#include "tools/velctl/TConsolePasswordForms.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "formats/TSecret.h"
#include "platform/CodePage.h"
#include "tools/velctl/CommandProcess.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/TConsoleDesktop.h"

namespace {

// The refusal says why; the document's message about the failed read or save that follows
// would say it a second time.
void Complain(const char* text)
{
    ReportError(text);
    TConsoleDesktop::SkipNextMessage();
}

constexpr size_t MaxLine = 4096 + 1; // longer than any passphrase the rules take

// Reads into room reserved up front, so no copy of a password is left behind by a growing
// string.
bool ReadLine(int fd, std::string& line)
{
    line.clear();
    line.reserve(MaxLine + 1);
    char c;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
        if (line.size() >= MaxLine) // nobody types this; stop reading a stream that is not a line
            return true;
    }
}

// Reads a line from the terminal with echo off, restoring the terminal afterwards.
std::optional<std::string> ReadHidden(const char* prompt)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios saved {};
    const bool haveTermios = ::tcgetattr(tty, &saved) == 0;
    if (haveTermios) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        RestoreOnSignal(tty, saved);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    (void)!::write(tty, prompt, std::char_traits<char>::length(prompt));
    std::string line;
    const bool ok = ReadLine(tty, line);
    if (haveTermios) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
        TerminalRestored();
    }
    ::close(tty);
    if (!ok)
        return std::nullopt;
    return line;
}

} // namespace

TConsolePasswordForms::TConsolePasswordForms(TSource source)
    : Current { source }
    , Fresh { source }
    , OneLine(true)
{
}

TConsolePasswordForms::TConsolePasswordForms(TSource current, TSource fresh)
    : Current { current }
    , Fresh { fresh }
    , OneLine(false)
{
}

TConsolePasswordForms::~TConsolePasswordForms()
{
    for (TAnswer* answer : { &Current, &Fresh })
        if (answer->Line)
            WipeBytes(answer->Line->data(), answer->Line->size());
}

std::optional<std::string> TConsolePasswordForms::FromStdin(TAnswer& answer)
{
    TAnswer& from = OneLine ? Current : answer;
    if (!from.Read) {
        from.Read = true;
        from.Line.emplace();
        if (!ReadLine(STDIN_FILENO, *from.Line)) {
            WipeBytes(from.Line->data(), from.Line->size());
            from.Line.reset();
        }
    }
    return from.Line;
}

std::optional<std::string> TConsolePasswordForms::Obtain(TAnswer& answer, const char* prompt)
{
    std::optional<std::string> utf8;
    if (answer.Source == TSource::Stdin) {
        utf8 = FromStdin(answer);
    } else if (::isatty(STDIN_FILENO)) {
        utf8 = ReadHidden(prompt);
    }
    if (!utf8) {
        Complain("Password not given");
        return std::nullopt;
    }
    if (!utf8->empty() && utf8->back() == '\r')
        utf8->pop_back();
    return utf8; // the rules of the file's cipher are checked by the question asking
}

bool TConsolePasswordForms::RunGetPasswordDlg(TGetPasswordDlgXfer& xfer)
{
    if (xfer.Weak)
        ReportError("warning: " + Utf8Text(IdsLegacyIsWeak));
    auto pw = Obtain(Current, "Password: ");
    if (!pw)
        return false;
    xfer.Password = *pw;
    WipeBytes(pw->data(), pw->size());
    return true;
}

bool TConsolePasswordForms::RunSetPasswordDlg(TSetPasswordDlgXfer& xfer)
{
    auto pw = Obtain(Fresh, "New password: ");
    if (!pw)
        return false;
    xfer.Password = *pw;
    WipeBytes(pw->data(), pw->size());
    if (Fresh.Source == TSource::Stdin) {
        xfer.Confirm = xfer.Password;
        return true;
    }
    TAnswer confirm { TSource::Terminal };
    auto again = Obtain(confirm, "Confirm password: ");
    if (!again)
        return false;
    xfer.Confirm = *again;
    WipeBytes(again->data(), again->size());
    return true;
}
