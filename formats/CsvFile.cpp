// Comma-separated files: one record per note, the title first and one field per text line.
// Records end in CR LF. Outside quotes every carriage return is passed over, as a text-mode
// read did; a quoted field runs to its closing quote, across line ends, and keeps its bytes, so
// a title with a line break or a text line holding a lone CR or LF reads back as written. A
// quote left open to the end of the file ends with its line instead, as it always did. Reading
// is lenient and fails once the file is open only for a field or note too large: whatever the
// bytes, they make some notes or none. A file with a UTF-8 byte-order mark, or whose bytes are
// all valid UTF-8, is read as UTF-8, any other as Windows-1252; the notes are written in
// Windows-1252 when it holds them all (as files always were), else in UTF-8 after a byte-order
// mark.
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "formats/FileStreams.h"
#include "formats/TKProgress.h"
#include "formats/TVelFile.h"
#include "platform/CodePage.h"

namespace {

constexpr int EndOfFile = -1;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Bytes of the file, pulled through a window so fields are copied in runs. Carriage returns
// are passed over while DropCr is set.
class TCsvInput {
public:
    explicit TCsvInput(TKFileBuf& buf)
        : Buf(buf)
        , Window(std::make_unique_for_overwrite<char[]>(WindowSize))
    {
    }

    bool DropCr = true;

    int Peek()
    {
        for (;;) {
            if (Start == End && !Fill())
                return EndOfFile;
            if (!DropCr || Window[Start] != '\r')
                return static_cast<unsigned char>(Window[Start]);
            ++Start;
        }
    }

    void Next() { ++Start; }

    // Passes over a byte-order mark at the start of the file; true when there was one.
    bool SkipByteOrderMark()
    {
        if (Peek() == EndOfFile
            || std::string_view(Window.get() + Start, End - Start).substr(0, 3) != ByteOrderMark)
            return false;
        Start += ByteOrderMark.size();
        return true;
    }

    bool TooLarge = false; // set once, after which the input reads as ended

    // Appends characters to field up to the first one for which stop is true, or the end. A
    // field that would pass MaxCsvText bytes is not taken further: TooLarge says so.
    template <typename TStop> void TakeUntil(std::string& field, TStop stop)
    {
        while (Peek() != EndOfFile) {
            const char* from = Window.get() + Start;
            const char* p = from;
            const char* end = Window.get() + End;
            while (p != end && !stop(*p) && !(DropCr && *p == '\r'))
                ++p;
            if (static_cast<size_t>(p - from) > MaxCsvText - field.size()) {
                TooLarge = true;
                Start = End;
                Ended = true;
                return;
            }
            field.append(from, p);
            Start += static_cast<size_t>(p - from);
            if (p != end && !(DropCr && *p == '\r'))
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

    // Where the next byte lies in the file, and the way back there.
    uint64_t Offset() const { return WindowOffset + Start; }
    bool SeekTo(uint64_t offset)
    {
        if (offset >= WindowOffset && offset <= WindowOffset + End) {
            Start = static_cast<size_t>(offset - WindowOffset);
            return true;
        }
        if (Buf.pubseekpos(static_cast<std::streamoff>(offset)) < 0)
            return false;
        WindowOffset = offset;
        Start = End = 0;
        Ended = false;
        return true;
    }

private:
    static constexpr size_t WindowSize = 64 * 1024;

    bool Fill()
    {
        if (Ended)
            return false;
        WindowOffset += End;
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
    uint64_t WindowOffset = 0; // of Window[0] in the file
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
    bool SkipByteOrderMark() { return In.SkipByteOrderMark(); }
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
    In.DropCr = false;
    size_t lineEnd = std::string::npos; // in field: where its first line ended
    uint64_t lineEndOffset = 0;
    for (;;) {
        In.TakeUntil(field, [](char ch) { return ch == '"' || ch == '\n'; });
        const int c = In.Peek();
        if (c == '\n') {
            if (lineEnd == std::string::npos) {
                lineEnd = field.size();
                lineEndOffset = In.Offset();
            }
            field.push_back('\n');
            In.Next();
            continue;
        }
        if (c == EndOfFile) {
            // Never closed: the field ends with its line, which is left for the next read.
            In.DropCr = true;
            if (lineEnd != std::string::npos && !In.TooLarge && In.SeekTo(lineEndOffset))
                field.resize(lineEnd);
            std::erase(field, '\r');
            return;
        }
        In.Next();
        if (In.Peek() != '"')
            break;
        field.push_back('"');
        In.Next();
    }
    In.DropCr = true;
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
    out += "\r\n";
}

// Whether the notes must be written as UTF-8: Windows-1252 cannot hold them, or their
// Windows-1252 bytes would read back as other characters because they happen to be valid UTF-8
// (the reader takes such a file as UTF-8).
bool NeedsUtf8(std::span<const TVelNote* const> notes)
{
    if (FindWindows1252Refusal(notes, SIZE_MAX))
        return true;
    bool beyondAscii = false;
    std::string stored;
    for (const TVelNote* note : notes) {
        for (const std::string* field : { &note->Title(), &note->Text() }) {
            stored.resize(field->size());
            stored.resize(
                static_cast<size_t>(CopyUtf8AsCp1252(*field, stored.data()) - stored.data()));
            if (!IsUtf8(stored))
                return false;
            beyondAscii = beyondAscii || stored.size() != field->size();
        }
    }
    return beyondAscii;
}

} // namespace

int TVelFile::ReadCsv(const std::string& path)
{
    auto in = OpenInStream(*this, path, TStreamMode::Binary);
    if (!in)
        return frCannotOpen;
    TKProgress progress(Status, "CSV Read", 0);
    TCsvReader reader(in->FileBuf());
    const bool marked = reader.SkipByteOrderMark();
    bool utf8 = true;
    std::vector<std::unique_ptr<TVelNote>> records;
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
        utf8 = utf8 && (marked || (IsUtf8(title) && IsUtf8(text)));
        records.push_back(std::make_unique<TVelNote>(std::move(title), std::move(text)));
        progress.Update(++count);
    }
    (void)in->FileBuf().Close(); // nothing was written, so closing cannot lose anything
    // The encoding is known once every byte was seen; the notes are ordered by their UTF-8.
    for (std::unique_ptr<TVelNote>& note : records) {
        if (!utf8) {
            std::string converted, text;
            AppendCp1252AsUtf8(converted, note->Title());
            AppendCp1252AsUtf8(text, note->Text());
            note->SetTitle(std::move(converted));
            note->SetText(std::move(text));
        }
        Notes.Add(std::move(note));
    }
    return frOk;
}

int TVelFile::WriteCsv(const std::string& path)
{
    return WriteSafely(path, true, [this](TKOutStream& out) { return WriteCsvRecords(out); });
}

bool TVelFile::WriteCsvRecords(TKOutStream& out)
{
    constexpr size_t FlushSize = 64 * 1024;
    TKProgress progress(Status, "Writing", ToWrite.size());
    TKFileBuf& buf = out.FileBuf();
    auto flush = [&buf](std::string& pending) {
        const auto n = static_cast<std::streamsize>(pending.size());
        const bool written = buf.sputn(pending.data(), n) == n;
        pending.clear();
        return written;
    };
    const bool utf8 = NeedsUtf8(ToWrite);
    std::string pending(utf8 ? ByteOrderMark : std::string_view());
    bool written = true;
    uint32_t count = 0;
    std::string record;
    for (const TVelNote* note : ToWrite) {
        if (utf8) {
            AppendRecord(pending, *note);
        } else {
            record.clear();
            AppendRecord(record, *note);
            const size_t at = pending.size();
            pending.resize(at + record.size());
            pending.resize(static_cast<size_t>(
                CopyUtf8AsCp1252(record, pending.data() + at) - pending.data()));
        }
        if (pending.size() >= FlushSize && !(written = flush(pending)))
            break;
        progress.Update(++count);
    }
    return written && flush(pending);
}
