/*
 * Turns what the user types or pipes in as UTF-8 into the Windows-1252 bytes a note holds, and
 * finds the note an operand names. Input is converted first and its limits are tested on the
 * converted bytes. Functions that can refuse their input print the error themselves and return an
 * empty optional or -1, so a caller must not report it again.
 */
#include "tools/velctl/NoteText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "document/TVelDocument.h"
#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "tools/velctl/ConsoleStream.h"

namespace {

// Counted in Windows-1252 bytes, one to a character, not in the UTF-8 bytes typed.
constexpr size_t TitleLimit = 127; // what the title dialogs accept
// 65535, the largest value of the 16-bit text length in a native note.
constexpr size_t TextLimit = 0xFFFF; // what a file stores

void RefuseCharacters(const std::vector<char32_t>& characters)
{
    std::string text = Utf8Text(IdsNoteCannotHold, CharacterNames(characters));
    // Line breaks in the message become spaces, so the error stays on one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    ReportError(text);
}

} // namespace

// Names each character once, in order of first appearance, however often it occurs.
std::string CharacterNames(const std::vector<char32_t>& characters)
{
    std::vector<char32_t> seen;
    std::string names;
    for (const char32_t c : characters) {
        if (std::find(seen.begin(), seen.end(), c) != seen.end())
            continue;
        seen.push_back(c);
        if (!names.empty())
            names += ", ";
        names += CodePointName(c);
        // Malformed input has no character to show; controls are better not shown raw.
        if (c != 0xFFFD && c >= 0x20) {
            std::string utf8;
            // Encodes the character as UTF-8 by its size. U+03A9 takes the two-byte branch: 0xC0 |
            // 0x0E gives 0xCE and 0x80 | 0x29 gives 0xA9.
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else if (c < 0x800) {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | (c >> 18));
                utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
            names += " (" + utf8 + ")";
        } else if (c == 0xFFFD) {
            names += " (not UTF-8)";
        }
    }
    return names;
}

std::optional<std::string> ReadStandardInput()
{
    std::string bytes;
    char block[1 << 16];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
        // A signal interrupted the read before any data came; nothing is lost by trying again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ReportError(Utf8Text(IdsCannotRead, "(standard input)", std::strerror(errno)));
            return std::nullopt;
        }
        // End of input. Empty input yields an empty string, which is not a failure.
        if (n == 0)
            return bytes;
        bytes.append(block, static_cast<size_t>(n));
    }
}

std::optional<std::string> NoteTextFromUtf8(std::string_view utf8)
{
    TCodePageResult converted = Utf8ToCp1252(utf8);
    if (!converted.Ok()) {
        RefuseCharacters(converted.Unrepresentable);
        return std::nullopt;
    }
    std::string text;
    text.reserve(converted.Bytes.size() + converted.Bytes.size() / 16);
    for (size_t i = 0; i < converted.Bytes.size(); ++i) {
        const char c = converted.Bytes[i];
        // Only a line feed without a carriage return before it gains one, so CR LF input is not
        // doubled. The test for i == 0 keeps the look back inside the string.
        if (c == '\n' && (i == 0 || converted.Bytes[i - 1] != '\r'))
            text += '\r';
        text += c;
    }
    // Measured after the carriage returns went in: 65,000 bytes with 600 bare line feeds become
    // 65,600 and are refused.
    if (text.size() > TextLimit) {
        ReportError(Utf8Text(IdsTextTooLong));
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> TitleFromUtf8(std::string_view utf8)
{
    TCodePageResult converted = Utf8ToCp1252(utf8);
    if (!converted.Ok()) {
        RefuseCharacters(converted.Unrepresentable);
        return std::nullopt;
    }
    if (converted.Bytes.find_first_of("\r\n") != std::string::npos) {
        ReportError(Utf8Text(IdsTitleLineBreak));
        return std::nullopt;
    }
    if (converted.Bytes.size() > TitleLimit) {
        ReportError(Utf8Text(IdsTitleTooLong));
        return std::nullopt;
    }
    return converted.Bytes;
}

int FindNote(const TVelDocument& doc, std::string_view selector, const std::string& file)
{
    // '#' alone or '#12a' is looked up as a title, while '#' with digits only is always a number,
    // even if a note has that title.
    if (selector.size() > 1 && selector[0] == '#'
        && selector.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        unsigned number = 0;
        const auto [end, error]
            = std::from_chars(selector.data() + 1, selector.data() + selector.size(), number);
        // Number 3 gives position 2. A number too large for unsigned sets error and is reported
        // like any other missing note.
        if (error == std::errc() && number >= 1 && number <= doc.NoteCount())
            return static_cast<int>(number - 1);
        ReportError(Utf8Text(IdsNoSuchNote, file, selector));
        return -1;
    }
    const TCodePageResult title = Utf8ToCp1252(selector);
    // A selector that Windows-1252 cannot hold matches no stored title, so it falls through to the
    // same message as an unknown one.
    if (title.Ok()) {
        int position = 0;
        for (const TVelNote* note : doc.GetNotes()) {
            if (note->Title() == title.Bytes)
                return position;
            ++position;
        }
    }
    ReportError(Utf8Text(IdsNoSuchTitle, file, selector));
    return -1;
}
