/*
 * Collects output in a buffer and passes it to write(2) in large pieces, keeping the first error
 * number in the stream. After an error Write and Flush discard what they hold, so a command may go
 * on printing and leave the check to FinishOutput, which must run after the last output. Error
 * messages bypass the buffer, and a failure there is kept in ErrorFailed until FinishOutput asks
 * for it.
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
        // Without this, a write that accepts nothing would be repeated for ever.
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
    // The buffer is empty by now, so writing a large piece directly keeps the order of the output.
    if (bytes.size() >= Limit)
        Error = WriteAll(Fd, bytes);
    else
        Buffer.append(bytes);
}

bool TConsoleStream::Flush()
{
    if (!Error && !Buffer.empty())
        Error = WriteAll(Fd, Buffer);
    // Cleared after a failure too: the bytes are dropped, not tried again.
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

void ReportError(std::string_view utf8)
{
    std::string line = "velctl: ";
    line += utf8;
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
    if (out.PipeClosed())
        return -1;
    if (out.Failed()) {
        ReportError(Utf8Text(IdsStdoutWriteError, std::strerror(out.ErrorNumber())));
        return writeFailure;
    }
    // A nonzero status of the command is kept; a lost error message changes nothing but a 0.
    return StandardErrorFailed() && status == 0 ? writeFailure : status;
}
