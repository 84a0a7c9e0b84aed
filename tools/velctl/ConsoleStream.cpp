/*
 * Collects a command's standard output in a buffer that goes out through write(2), and builds
 * escaped messages that go to standard error at once. A stream keeps the errno of its first failed
 * write and drops what follows, so callers may go on writing and leave the check to FinishOutput.
 * The error context, the message count and the mark of a failed standard error are shared by the
 * whole process without locking. FinishOutput belongs after the last output, since it turns both
 * kinds of write failure into the exit status.
 */
#include "tools/velctl/ConsoleStream.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

bool ErrorFailed = false;
unsigned ReportCount = 0;
std::string ErrorContext;

// The length of the well-formed UTF-8 sequence at the start of bytes, else 0.
size_t Utf8Length(std::string_view bytes)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = b(0);
    // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so they give
    // 0, as a stray continuation byte does: 0xE2 gives 3, 0x80 gives 0. The lead byte is read
    // unchecked, so bytes must not be empty.
    size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || bytes.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F)
        || (lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) > 0x8F))
        return 0;
    return length;
}

// As the program shows a file name's byte that is not UTF-8.
void AppendHex(std::string& out, unsigned char c)
{
    constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[c >> 4];
    out += Digits[c & 15];
}

// Writes all of bytes to fd; 0 or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes nothing sets no errno; without this the loop could spin for ever.
        if (n == 0)
            return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

} // namespace

TConsoleStream::TConsoleStream(int fd, size_t bufferSize)
    : Fd(fd)
    , Limit(bufferSize)
{
    // The extra 64 KiB lets a writer that appends through Pending overshoot the limit before it
    // calls Drain without the string reallocating.
    Buffer.reserve(bufferSize + 64 * 1024);
}

TConsoleStream::~TConsoleStream()
{
    (void)Flush();
}

void TConsoleStream::Write(std::string_view bytes)
{
    if (Error)
        return;
    if (Buffer.size() + bytes.size() <= Limit) {
        Buffer.append(bytes);
        return;
    }
    if (!Flush())
        return;
    // The buffer is empty here, so the order of output is kept. Bytes that would fill it go
    // straight out without being copied.
    if (bytes.size() >= Limit)
        Error = WriteAll(Fd, bytes);
    else
        Buffer.append(bytes);
}

bool TConsoleStream::Flush()
{
    if (!Error && !Buffer.empty())
        Error = WriteAll(Fd, Buffer);
    // Emptied after a failure too, so that dropped output does not pile up.
    Buffer.clear();
    return !Error;
}

bool TConsoleStream::PipeClosed() const
{
    return Error == EPIPE;
}

std::string Utf8Text(
    unsigned id, std::string_view first, std::string_view second, std::string_view third)
{
    return FormatText(Cp1252ToUtf8(LoadText(id)), first, second, third);
}

TConsoleStream& StandardOutput()
{
    static TConsoleStream out(STDOUT_FILENO);
    return out;
}

std::string EscapedForTerminal(std::string_view text, bool keepLineBreaks)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            text.remove_prefix(1);
            continue;
        }
        if (c >= 0x80) {
            const size_t length = Utf8Length(text);
            // C1 controls (U+0080 to U+009F) steer terminals as C0 controls do.
            const bool control
                = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
            // U+009B arrives as C2 9B: the first byte is written as \xc2, and 9B, on the next
            // round a stray continuation byte, as \x9b.
            if (length && !control) {
                out.append(text.substr(0, length));
                text.remove_prefix(length);
            } else {
                AppendHex(out, c);
                text.remove_prefix(1);
            }
            continue;
        }
        switch (c) {
        case '\n':
            out += keepLineBreaks ? "\n" : "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\v':
            out += "\\v";
            break;
        default:
            AppendHex(out, c);
        }
        text.remove_prefix(1);
    }
    return out;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

void SetErrorContext(std::string_view context)
{
    ErrorContext = context;
}

unsigned ReportedErrors()
{
    return ReportCount;
}

void ReportError(std::string_view utf8, std::string_view lines)
{
    ++ReportCount;
    std::string line = "velctl: ";
    line += EscapedForTerminal(ErrorContext, false);
    line += EscapedForTerminal(utf8, false);
    if (!lines.empty()) {
        line += '\n';
        line += EscapedForTerminal(lines, true);
    }
    line += '\n';
    if (WriteAll(STDERR_FILENO, line) != 0)
        ErrorFailed = true;
}

bool StandardErrorFailed()
{
    return ErrorFailed;
}

int FinishOutput(int status, int writeFailure)
{
    TConsoleStream& out = StandardOutput();
    out.Flush();
    // Tested before Failed, which is true for a closed pipe as well and would print a message.
    if (out.PipeClosed())
        return -1;
    if (out.Failed()) {
        ReportError(Utf8Text(IdsStdoutWriteError, std::strerror(out.ErrorNumber())));
        return writeFailure;
    }
    // A status other than 0 from the command itself is kept, even if standard error failed too.
    return StandardErrorFailed() && status == 0 ? writeFailure : status;
}
