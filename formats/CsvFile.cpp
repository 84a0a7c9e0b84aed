// Comma-separated files: one record per note, the title first and one field per text line.
// Both directions use text-mode streams, so the reader never sees a carriage return and every
// line feed written reaches the file as CR LF. Reading is lenient and fails once the file is
// open only for a field or note too large: whatever the bytes, they make some notes or none.
#include <memory>
#include <new>
#include <string_view>

#include "formats/FileStreams.h"
#include "formats/TKProgress.h"
#include "formats/TVelFile.h"

namespace {

constexpr int EndOfFile = -1;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Characters of the text-mode stream, pulled through a window so fields are copied in runs.
class TCsvInput {
public:
    explicit TCsvInput(TKFileBuf& buf)
        : Buf(buf)
        , Window(std::make_unique_for_overwrite<char[]>(WindowSize))
    {
    }

    int Peek()
    {
        if (Start == End && !Fill())
            return EndOfFile;
        return static_cast<unsigned char>(Window[Start]);
    }

    void Next() { ++Start; }

    bool TooLarge = false; // set once, after which the input reads as ended

    // Appends characters to field up to the first one for which stop is true, or the end. A
    // field that would pass MaxCsvText bytes is not taken further: TooLarge says so.
    template <typename TStop> void TakeUntil(std::string& field, TStop stop)
    {
        while (Peek() != EndOfFile) {
            const char* from = Window.get() + Start;
            const char* p = from;
            const char* end = Window.get() + End;
            while (p != end && !stop(*p))
                ++p;
            if (static_cast<size_t>(p - from) > MaxCsvText - field.size()) {
                TooLarge = true;
                Start = End;
                Ended = true;
                return;
            }
            field.append(from, p);
            Start += static_cast<size_t>(p - from);
            if (p != end)
                return;
        }
    }

    template <typename TStop> void SkipUntil(TStop stop)
    {
        while (Peek() != EndOfFile) {
            while (Start != End && !stop(Window[Start]))
                ++Start;
            if (Start != End)
                return;
        }
    }

private:
    static constexpr size_t WindowSize = 64 * 1024;

    bool Fill()
    {
        if (Ended)
            return false;
        const std::streamsize got = Buf.sgetn(Window.get(), WindowSize);
        Start = 0;
        End = got > 0 ? static_cast<size_t>(got) : 0;
        Ended = End == 0;
        return !Ended;
    }

    TKFileBuf& Buf;
    std::unique_ptr<char[]> Window;
    size_t Start = 0;
    size_t End = 0;
    bool Ended = false;
};

class TCsvReader {
public:
    explicit TCsvReader(TKFileBuf& buf)
        : In(buf)
    {
    }

    // False when the record is at its end: a line feed (consumed) or the end of the file.
    bool ReadField(std::string& field);
    bool TooLarge() const { return In.TooLarge; }

private:
    void ReadQuoted(std::string& field);
    // Passes over everything up to and including the next comma, or up to the line feed.
    void SkipToNextField();

    TCsvInput In;
};

bool TCsvReader::ReadField(std::string& field)
{
    field.clear();
    int c = In.Peek();
    while (c != EndOfFile && IsBlank(static_cast<char>(c))) {
        In.Next();
        c = In.Peek();
    }
    if (c == EndOfFile)
        return false;
    In.Next();
    if (c == '\n')
        return false;
    if (c == ',')
        return true;
    if (c == '"') {
        ReadQuoted(field);
        return true;
    }
    field.push_back(static_cast<char>(c));
    In.TakeUntil(field, [](char ch) { return ch == ',' || ch == '\n' || IsBlank(ch); });
    c = In.Peek();
    if (c == ',')
        In.Next();
    else if (c != '\n' && c != EndOfFile)
        SkipToNextField(); // white space ends an unquoted field
    return true;
}

void TCsvReader::ReadQuoted(std::string& field)
{
    for (;;) {
        In.TakeUntil(field, [](char ch) { return ch == '"' || ch == '\n'; });
        if (In.Peek() != '"')
            return; // an unclosed field ends with its line, which is left for the next read
        In.Next();
        if (In.Peek() != '"')
            break;
        field.push_back('"');
        In.Next();
    }
    SkipToNextField();
}

void TCsvReader::SkipToNextField()
{
    In.SkipUntil([](char ch) { return ch == ',' || ch == '\n'; });
    if (In.Peek() == ',')
        In.Next();
}

void AppendQuoted(std::string& out, std::string_view field)
{
    out.push_back('"');
    for (size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        out.append(field.substr(0, quote + 1));
        out.push_back('"');
        field.remove_prefix(quote + 1);
    }
    out.append(field);
    out.push_back('"');
}

void AppendRecord(std::string& out, const TVelNote& note)
{
    AppendQuoted(out, note.Title());
    std::string_view text = note.Text();
    // Most texts hold no quote: one look at the whole text spares one at every line.
    const bool quotes = text.find('"') != std::string_view::npos;
    while (!text.empty()) {
        const size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        out.push_back(',');
        if (quotes) {
            AppendQuoted(out, line);
        } else {
            out.push_back('"');
            out.append(line);
            out.push_back('"');
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 2);
    }
    out.push_back('\n'); // the text-mode stream writes CR LF
}

} // namespace

int TVelFile::ReadCsv(const std::string& path)
{
    auto in = OpenInStream(*this, path, TStreamMode::Text);
    if (!in)
        return frCannotOpen;
    TKProgress progress("CSV Read", 0);
    TCsvReader reader(in->FileBuf());
    std::string title;
    std::string field;
    uint32_t count = 0;
    while (reader.ReadField(title)) {
        std::string text;
        while (reader.ReadField(field) && !reader.TooLarge()) {
            if (field.size() + 2 > MaxCsvText - text.size()) {
                text.clear();
                field.clear();
                (void)in->FileBuf().Close();
                return frTooLarge;
            }
            text += field;
            text += "\r\n";
        }
        if (reader.TooLarge()) {
            (void)in->FileBuf().Close();
            return frTooLarge;
        }
        auto note = std::make_unique<TVelNote>(std::move(title), std::move(text));
        Notes.Add(std::move(note));
        progress.Update(++count);
    }
    (void)in->FileBuf().Close(); // nothing was written, so closing cannot lose anything
    return frOk;
}

int TVelFile::WriteCsv(const std::string& path)
{
    return WriteSafely(path, false, [this](TKOutStream& out) { return WriteCsvRecords(out); });
}

bool TVelFile::WriteCsvRecords(TKOutStream& out)
{
    constexpr size_t FlushSize = 64 * 1024;
    TKProgress progress("Writing", ToWrite.size());
    TKFileBuf& buf = out.FileBuf();
    auto flush = [&buf](std::string& pending) {
        const auto n = static_cast<std::streamsize>(pending.size());
        const bool written = buf.sputn(pending.data(), n) == n;
        pending.clear();
        return written;
    };
    std::string pending;
    bool written = true;
    uint32_t count = 0;
    for (const TVelNote* note : ToWrite) {
        AppendRecord(pending, *note);
        if (pending.size() >= FlushSize && !(written = flush(pending)))
            break;
        progress.Update(++count);
    }
    return written && flush(pending);
}
