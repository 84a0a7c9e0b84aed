// Card files of the card-index accessory: the "MGC" layout (read and written) and the "RRG"
// layout with embedded OLE 1.0 objects (read only). All numbers are little-endian.
//
// The whole file is read into memory and every offset, length and count in it is checked
// against what is left, so no value from the file can reach outside it. Card data must lie
// after the index and no two cards may share bytes; that also bounds the notes made from a
// file by the file's size.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/FileStreams.h"
#include "formats/LittleEndian.h"
#include "formats/TKBlockWriter.h"
#include "formats/TKProgress.h"
#include "formats/TVelFile.h"
#include "platform/CodePage.h"

namespace {

constexpr std::string_view MgcSignature = "MGC";
constexpr std::string_view RrgSignature = "RRG";
constexpr size_t MgcHeaderSize = 3;
constexpr size_t RrgHeaderSize = 3 + 4; // the last object identifier is not read
constexpr size_t EntrySize = 52;
constexpr size_t EntryOffsetField = 6;
constexpr size_t EntryTitleField = 11;
constexpr size_t TitleSize = 40;
constexpr size_t PictureHeaderSize = 8; // width, height, x, y
constexpr size_t ObjectTrailerSize = 14; // character size, rectangle, object type
constexpr uint32_t MaxField = 0xFFFF;

// A read position inside the file's bytes; every step that would leave the file fails.
class TCardBytes {
public:
    explicit TCardBytes(std::string_view bytes)
        : Bytes(bytes)
    {
    }

    size_t Position() const { return Pos; }
    size_t Left() const { return Bytes.size() - Pos; }

    [[nodiscard]] bool Seek(uint64_t offset)
    {
        if (offset > Bytes.size())
            return false;
        Pos = static_cast<size_t>(offset);
        return true;
    }

    [[nodiscard]] bool Skip(uint64_t n)
    {
        if (n > Left())
            return false;
        Pos += static_cast<size_t>(n);
        return true;
    }

    [[nodiscard]] std::optional<std::string_view> Take(uint64_t n)
    {
        if (n > Left())
            return std::nullopt;
        const std::string_view taken = Bytes.substr(Pos, static_cast<size_t>(n));
        Pos += static_cast<size_t>(n);
        return taken;
    }

    [[nodiscard]] bool Get16(uint16_t& value)
    {
        const auto bytes = Take(2);
        if (bytes)
            value = LittleEndian::Get16(bytes->data());
        return bytes.has_value();
    }

    [[nodiscard]] bool Get32(uint32_t& value)
    {
        const auto bytes = Take(4);
        if (bytes)
            value = LittleEndian::Get32(bytes->data());
        return bytes.has_value();
    }

private:
    std::string_view Bytes;
    size_t Pos = 0;
};

// Skips a 4-byte length n and the n bytes after it.
bool SkipBlock(TCardBytes& in)
{
    uint32_t length = 0;
    return in.Get32(length) && in.Skip(length);
}

// The OLE 1.0 version word: its first byte shifted left by 8 plus its second must be below
// 0x200.
bool VersionOk(TCardBytes& in)
{
    const auto version = in.Take(4);
    return version
        && (static_cast<uint8_t>((*version)[0]) << 8) + static_cast<uint8_t>((*version)[1]) < 0x200;
}

bool IsStandardPresentation(std::string_view name)
{
    name = name.substr(0, name.find('\0'));
    return name == "METAFILEPICT" || name == "BITMAP" || name == "DIB";
}

bool SkipPresentation(TCardBytes& in)
{
    uint32_t format = 0;
    if (!VersionOk(in) || !in.Get32(format))
        return false;
    if (format == 0)
        return true;
    if (format != 5)
        return false;
    uint32_t nameLength = 0;
    if (!in.Get32(nameLength))
        return false;
    bool standard = false;
    if (nameLength >= 1 && nameLength <= 256) {
        const auto name = in.Take(nameLength);
        if (!name)
            return false;
        standard = IsStandardPresentation(*name);
    }
    if (standard) {
        if (!in.Skip(8)) // width and height
            return false;
    } else {
        uint32_t clipboardFormat = 0;
        if (!in.Get32(clipboardFormat) || (clipboardFormat == 0 && !SkipBlock(in)))
            return false;
    }
    return SkipBlock(in);
}

// An object in the OLE 1.0 stream format, with its presentation.
bool SkipObject(TCardBytes& in)
{
    constexpr uint32_t EmbeddedFormat = 2;
    constexpr uint32_t StaticFormat = 3;
    uint32_t format = 0;
    if (!VersionOk(in) || !in.Get32(format) || !SkipBlock(in)) // class name
        return false;
    if (format == StaticFormat)
        return in.Skip(8) && SkipBlock(in); // width, height, picture data
    if (!SkipBlock(in) || !SkipBlock(in)) // topic and item names
        return false;
    if (format == EmbeddedFormat) {
        if (!SkipBlock(in)) // native data
            return false;
    } else if (!SkipBlock(in) || !in.Skip(8)) { // network name, reserved, update option
        return false;
    }
    return SkipPresentation(in);
}

std::string CardTitle(std::string_view entry)
{
    std::string_view line = entry.substr(EntryTitleField, TitleSize);
    line = line.substr(0, line.find('\0'));
    const size_t last = line.find_last_not_of(" \t\n\v\f\r");
    return std::string(line.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

enum class TLayout { Mgc, Rrg };

class TCardReader {
public:
    TCardReader(TVelFile& file, std::string_view bytes)
        : File(file)
        , In(bytes)
    {
    }

    int Read();

private:
    struct TCard {
        uint32_t Offset;
        uint16_t Entry;
    };

    bool ReadCard(const TCard& card, std::string_view entries);

    TVelFile& File;
    TCardBytes In;
    TLayout Layout = TLayout::Mgc;
    bool Pictures = false;
};

int TCardReader::Read()
{
    const auto signature = In.Take(3);
    if (!signature)
        return frReadError;
    if (*signature == MgcSignature)
        Layout = TLayout::Mgc;
    else if (*signature == RrgSignature)
        Layout = TLayout::Rrg;
    else
        return frWrongFormat;
    uint16_t count = 0;
    if (!In.Seek(Layout == TLayout::Mgc ? MgcHeaderSize : RrgHeaderSize) || !In.Get16(count))
        return frReadError;
    const auto entries = In.Take(uint64_t { count } * EntrySize);
    if (!entries)
        return frReadError;

    // Cards are read in the order of their data, so overlapping data is seen at once.
    std::vector<TCard> cards(count);
    for (uint16_t i = 0; i < count; ++i) {
        const char* field = entries->data() + i * EntrySize + EntryOffsetField;
        cards[i] = { LittleEndian::Get32(field), i };
    }
    std::stable_sort(cards.begin(), cards.end(),
        [](const TCard& a, const TCard& b) { return a.Offset < b.Offset; });

    TKProgress progress(File.Status, "Cards Read", count);
    size_t dataEnd = In.Position(); // the end of the index, then of the last card read
    uint32_t read = 0;
    for (const TCard& card : cards) {
        if (card.Offset < dataEnd || !ReadCard(card, *entries))
            return frReadError;
        dataEnd = In.Position();
        progress.Update(++read);
    }
    return Pictures ? frPicturesSkipped : frOk;
}

bool TCardReader::ReadCard(const TCard& card, std::string_view entries)
{
    if (!In.Seek(card.Offset))
        return false;
    uint16_t flag = 0;
    if (!In.Get16(flag))
        return false;
    if (flag != 0) {
        Pictures = true;
        if (Layout == TLayout::Mgc) {
            if (!In.Skip(uint64_t { flag } + PictureHeaderSize))
                return false;
        } else if (!In.Skip(4) || !SkipObject(In) || !In.Skip(ObjectTrailerSize)) {
            return false;
        }
    }
    uint16_t length = 0;
    if (!In.Get16(length))
        return false;
    const auto text = In.Take(length);
    if (!text)
        return false;
    std::string title, body;
    AppendCp1252AsUtf8(title, CardTitle(entries.substr(card.Entry * EntrySize, EntrySize)));
    AppendCp1252AsUtf8(body, *text);
    auto note = std::make_unique<TVelNote>(std::move(title), std::move(body));
    File.Notes.Add(std::move(note));
    return true;
}

// The whole file, or none when it cannot be read completely.
std::optional<std::string> ReadWholeFile(TKFileBuf& buf)
{
    const int64_t size = buf.FileSize();
    if (size < 0)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const std::streamsize n
            = buf.sgetn(bytes.data() + got, static_cast<std::streamsize>(bytes.size() - got));
        if (n <= 0)
            return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return bytes;
}

// A card text and the card count have 16-bit fields and the data offsets 32-bit ones; a file
// that cannot hold the notes is refused before it exists. The texts are known to fit
// Windows-1252 by then: sizes holds each note's title and text size there, two a note.
bool FitsCardFields(std::span<const TVelNote* const> notes, const std::vector<size_t>& sizes)
{
    if (notes.size() > MaxField)
        return false;
    uint64_t end = MgcSignature.size() + 2 + uint64_t { notes.size() } * EntrySize;
    for (size_t i = 0; i < notes.size(); ++i) {
        const size_t size = sizes[2 * i + 1];
        if (size > MaxField)
            return false;
        end += 4 + size;
    }
    return end <= UINT32_MAX;
}

std::string ToCp1252(std::string_view utf8)
{
    std::string bytes(utf8.size(), '\0');
    bytes.resize(static_cast<size_t>(CopyUtf8AsCp1252(utf8, bytes.data()) - bytes.data()));
    return bytes;
}

using LittleEndian::Put16;
using LittleEndian::Put32;

class TCardWriter {
public:
    TCardWriter(std::span<const TVelNote* const> notes, const std::vector<size_t>& sizes,
        TKFileBuf& buf, TKDesktop* status)
        : Notes(notes)
        , Sizes(sizes)
        , Status(status)
        , Out(buf)
    {
    }

    [[nodiscard]] bool Write();

private:
    std::span<const TVelNote* const> Notes;
    const std::vector<size_t>& Sizes; // Windows-1252 sizes of title and text, two a note
    TKDesktop* Status;
    TKBlockWriter Out;
};

bool TCardWriter::Write()
{
    const uint32_t count = static_cast<uint32_t>(Notes.size());
    TKProgress progress(Status, "Writing", count);
    std::string index(MgcSignature.size() + 2 + size_t { count } * EntrySize, '\0');
    char* p = std::copy(MgcSignature.begin(), MgcSignature.end(), index.data());
    p = Put16(p, count);
    uint32_t offset = static_cast<uint32_t>(index.size());
    uint32_t done = 0;
    for (size_t i = 0; i < Notes.size(); ++i) {
        Put32(p + EntryOffsetField, offset);
        const std::string title = ToCp1252(Notes[i]->Title());
        std::memcpy(p + EntryTitleField, title.data(), std::min(title.size(), TitleSize));
        p += EntrySize;
        offset += 4 + static_cast<uint32_t>(Sizes[2 * i + 1]);
        progress.Update(++done);
    }
    if (!Out.Put(index))
        return false;
    done = 0;
    for (size_t i = 0; i < Notes.size(); ++i) {
        // Converted straight into the output; an ASCII text is the same bytes.
        const std::string& text = Notes[i]->Text();
        const size_t size = Sizes[2 * i + 1];
        char* to = Out.Space(4 + size);
        if (!to)
            return false;
        Put16(Put16(to, 0), static_cast<uint32_t>(size)); // no picture
        if (size == text.size())
            std::memcpy(to + 4, text.data(), size);
        else
            CopyUtf8AsCp1252(text, to + 4);
        progress.Update(++done);
    }
    return Out.Finish();
}

} // namespace

TKResult TVelFile::ReadCardFile(const std::string& path)
{
    auto in = OpenInStream(*this, path, TStreamMode::Binary);
    if (!in)
        return FileCodeResult(frCannotOpen);
    if (in->FileBuf().FileSize() > MaxCardFileSize) {
        (void)in->FileBuf().Close();
        return FileCodeResult(frTooLarge);
    }
    const std::optional<std::string> bytes = ReadWholeFile(in->FileBuf());
    (void)in->FileBuf().Close(); // nothing was written, so closing cannot lose anything
    if (!bytes)
        return FileCodeResult(frReadError);
    return FileCodeResult(TCardReader(*this, *bytes).Read());
}

TKResult TVelFile::WriteCardFile(const std::string& path)
{
    // A card file holds Windows-1252 only; titles longer than a card's are cut, as always.
    std::vector<size_t> sizes;
    Refusal = FindWindows1252Refusal(ToWrite, SIZE_MAX, &sizes);
    if (Refusal)
        return FileCodeResult(frWriteError);
    if (!FitsCardFields(ToWrite, sizes))
        return FileCodeResult(frWriteError);
    return WriteSafely(path, true, [this, &sizes](TKOutStream& out) {
        return TCardWriter(ToWrite, sizes, out.FileBuf(), Status).Write();
    });
}
