/*
 * Turns bytes from the console into note texts, titles and note positions, and characters into
 * readable names for messages. The two converters check for UTF-8 before anything else, since the
 * later steps rely on well-formed input. A failure is reported where it is found and returned as
 * an empty optional or -1, so callers need not report it again.
 */
#include "tools/velctl/NoteText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "document/TVelDocument.h"
#include "model/NoteLimits.h"
#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "tools/velctl/ConsoleStream.h"

namespace {

void RefuseMalformed()
{
    // U+FFFD makes CharacterNames choose its "(not UTF-8)" wording. Line breaks in the message
    // become spaces to keep it on one line.
    std::string text = Utf8Text(IdsNoteCannotHold, CharacterNames({ 0xFFFD }));
    std::replace(text.begin(), text.end(), '\n', ' ');
    ReportError(text);
}

// Counts the bytes that are not continuation bytes (10xxxxxx): "é" is C3 A9 and counts as one. The
// result is right only for valid UTF-8.
size_t CharacterCount(std::string_view utf8)
{
    size_t count = 0;
    for (const char ch : utf8)
        count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return count;
}

} // namespace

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
        if (c == 0xFFFD) {
            names += CodePointName(c) + " (not UTF-8)"; // malformed input has no character
            continue;
        }
        names += CharacterName(c);
        if (c >= 0xA0) // controls are better not shown raw
            names += " " + Utf8Character(c);
    }
    return names;
}

std::optional<std::string> ReadStandardInput()
{
    std::string bytes;
    char block[1 << 16];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
        // A signal can interrupt the read before any data arrives; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ReportError(Utf8Text(IdsCannotRead, "(standard input)", std::strerror(errno)));
            return std::nullopt;
        }
        if (n == 0)
            return bytes;
        bytes.append(block, static_cast<size_t>(n));
    }
}

std::optional<std::string> NoteTextFromUtf8(std::string_view utf8)
{
    if (!IsUtf8(utf8)) {
        RefuseMalformed();
        return std::nullopt;
    }
    std::string text;
    // Leaves room for one added CR per 16 bytes, so 3200 bytes reserve 3400; text with shorter
    // lines just makes the string grow.
    text.reserve(utf8.size() + utf8.size() / 16);
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // Looks back in the input, not the output: "a\nb" becomes "a\r\nb", while "a\r\n" stays as
        // it is. A CR without a line feed is kept too.
        if (c == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            text += '\r';
        text += c;
    }
    return text;
}

std::optional<std::string> TitleFromUtf8(std::string_view utf8)
{
    if (!IsUtf8(utf8)) {
        RefuseMalformed();
        return std::nullopt;
    }
    if (utf8.find_first_of("\r\n") != std::string::npos) {
        ReportError(Utf8Text(IdsTitleLineBreak));
        return std::nullopt;
    }
    if (CharacterCount(utf8) > NoteTitleMaxChars) {
        ReportError(Utf8Text(IdsTitleTooLong));
        return std::nullopt;
    }
    return std::string(utf8);
}

int FindNote(const TVelDocument& doc, std::string_view selector, const std::string& file)
{
    // Only "#" followed by nothing but digits is a number; "#" alone and "#3a" are looked up as
    // titles. A selector in number form never falls back to titles, even if a note is titled "#3".
    if (selector.size() > 1 && selector[0] == '#'
        && selector.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        unsigned number = 0;
        const auto [end, error]
            = std::from_chars(selector.data() + 1, selector.data() + selector.size(), number);
        // from_chars reports a number too large for unsigned as an error, so it is refused just
        // like "#0" or one past the last note. "#3" gives position 2.
        if (error == std::errc() && number >= 1 && number <= doc.NoteCount())
            return static_cast<int>(number - 1);
        ReportError(Utf8Text(IdsNoSuchNote, file, selector));
        return -1;
    }
    int position = 0;
    for (const TVelNote* note : doc.GetNotes()) {
        if (note->Title() == selector)
            return position;
        ++position;
    }
    ReportError(Utf8Text(IdsNoSuchTitle, file, selector));
    return -1;
}
