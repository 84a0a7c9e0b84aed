// velctl's standard output and standard error: every write is checked. Standard output is
// buffered in one large block and written with write(2); the first failure is kept, later
// writes are dropped, and the run ends with the message and status 1, or quietly when the
// reader closed the pipe (EPIPE), as other command-line tools do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TConsoleStream {
public:
    explicit TConsoleStream(int fd, size_t bufferSize = size_t(1) << 20);
    ~TConsoleStream();
    TConsoleStream(const TConsoleStream&) = delete;
    TConsoleStream& operator=(const TConsoleStream&) = delete;

    void Write(std::string_view bytes);
    void Put(char c)
    {
        if (Buffer.size() < Limit)
            Buffer.push_back(c);
        else
            Write(std::string_view(&c, 1));
    }
    // The buffer itself, for writers that build output in place; call Drain after appending.
    std::string& Pending() { return Buffer; }
    // Writes the buffer out once it has grown past its size.
    void Drain()
    {
        if (Buffer.size() >= Limit)
            Flush();
    }
    // Writes everything buffered; false once any write has failed.
    bool Flush();

    bool Failed() const { return Error != 0; }
    bool PipeClosed() const;
    int ErrorNumber() const { return Error; }

private:
    int Fd;
    size_t Limit;
    std::string Buffer;
    int Error = 0;
};

// The run's standard output.
TConsoleStream& StandardOutput();

// String table text id in UTF-8 with %1..%3 filled in by UTF-8 arguments (file names, titles
// already converted).
std::string Utf8Text(unsigned id, std::string_view first = {}, std::string_view second = {},
    std::string_view third = {});

// Writes "velctl: text\n" to standard error at once, the error context first; then lines,
// when given, on lines of their own. Control characters and bytes that are not UTF-8 (a file
// name's) are written C-style escaped ("\x1b", "\n", "\xff", as the program shows such a byte of
// a file name), so they never reach the terminal raw. A failed write is remembered, so that the run
// ends with status 1.
void ReportError(std::string_view utf8, std::string_view lines = {});
// text with every control character and byte that is not UTF-8 escaped as C does; line feeds
// kept when keepLineBreaks.
std::string EscapedForTerminal(std::string_view text, bool keepLineBreaks);
// A message of several lines as one: line breaks become spaces.
std::string OneLine(std::string text);
// Put before every message until changed ("notes.jsonl: line 3: "); empty for none.
void SetErrorContext(std::string_view context);
// How many messages have been reported, so that a caller reports a failure once.
unsigned ReportedErrors();
bool StandardErrorFailed();

// The exit status after the command's own: flushes standard output and reports a failed write,
// which gives writeFailure. Returns -1 when the reader closed the pipe: the caller then ends
// by SIGPIPE.
int FinishOutput(int status, int writeFailure = 1);
