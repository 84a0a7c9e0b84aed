/*
 * Reads REGEDIT4 text into sections of lines, finds and edits typed values in them, and writes the
 * text back. Each line holds its raw text beside the name and value parsed from it: lookups go by
 * the parsed fields, Serialize writes only the raw text, so Set replaces both together.
 * Sections[0] collects what stands before the first header and takes no part in lookups.
 * ReadQuoted and Quote are the two directions of one escaping scheme, as ParseValueLine and
 * FormatValueLine are of one line format.
 */
#include "platform/TKeyStoreFile.h"

#include <cstdio>
#include <utility>

#include "platform/ConfigFiles.h"
#include "platform/TextScan.h"

namespace {

constexpr std::string_view Signature = "REGEDIT4";

// NextLine strips only the line feed, so the carriage return of a CRLF file goes here. Left in
// place, it would hide a closing ']' and count as stray text after a closing quote.
std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads a quoted string at s[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view s, size_t& pos)
{
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\0' || (c == '\\' && pos + 1 < s.size() && s[pos + 1] == '\0'))
            return std::nullopt; // a text value ends at a zero byte: no such value can be ours
        // A backslash that is the last character stands for itself; the loop then ends without a
        // closing quote and the string is refused.
        if (c != '\\' || pos + 1 >= s.size()) {
            out += c;
            continue;
        }
        c = s[++pos];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // The bound covers both digits, and the second is read only when the first is valid.
            // \x1f gives 1 * 16 + 15 = 31; \x00 is refused like a raw zero byte.
            int high = pos + 2 < s.size() ? HexDigitValue(s[pos + 1]) : -1;
            int low = high >= 0 ? HexDigitValue(s[pos + 2]) : -1;
            if (low < 0 || (high == 0 && low == 0))
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default:
            out += c; // \\ and \" and anything else stand for the character itself
        }
    }
    return std::nullopt;
}

// Escapes exactly what ReadQuoted undoes. Hex escapes have two digits because the reader consumes
// two.
std::string Quote(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        // As a plain char, a UTF-8 byte from 0x80 up may be negative and would pass the test below
        // 0x20; unsigned, it is copied unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A value line: "Name"="text" or "Name"=dword:0000002a; anything else keeps Type Other.
bool ParseValueLine(std::string_view line, std::string& name, TKeyStoreFile::TValue& value)
{
    size_t pos = 0;
    if (line.empty() || line[0] != '"')
        return false;
    std::optional<std::string> quotedName = ReadQuoted(line, pos);
    if (!quotedName || quotedName->empty() || pos >= line.size() || line[pos] != '=')
        return false;
    name = *quotedName;
    // From here the line counts as a value whatever its data. Data that cannot be read leaves Type
    // Other, and the known name still lets Find return the line and Set replace it instead of
    // adding a second one.
    value = {};
    std::string_view rest = line.substr(pos + 1);
    if (!rest.empty() && rest[0] == '"') {
        size_t textPos = 0;
        std::optional<std::string> text = ReadQuoted(rest, textPos);
        // The closing quote must end the line: "a"="b" c keeps Type Other.
        if (!text || textPos != rest.size())
            return true;
        if (std::optional<std::string> cp1252 = Cp1252FromFileText(*text)) {
            value.Type = TKeyStoreFile::TType::Text;
            value.Text = std::move(*cp1252);
        }
        return true;
    }
    constexpr std::string_view DwordTag = "dword:";
    // One to eight digits are accepted, so the number cannot overflow 32 bits. dword:2a gives 2 *
    // 16 + 10 = 42; a bare dword: keeps Type Other.
    if (rest.size() > DwordTag.size() && rest.size() <= DwordTag.size() + 8
        && SameName(rest.substr(0, DwordTag.size()), DwordTag)) {
        uint32_t number = 0;
        for (char c : rest.substr(DwordTag.size())) {
            int digit = HexDigitValue(c);
            if (digit < 0)
                return true;
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        value.Type = TKeyStoreFile::TType::Dword;
        value.Dword = number;
    }
    return true;
}

// Builds a line that ParseValueLine reads back: 42 becomes dword:0000002a. Every type but Dword
// takes the quoted form.
std::string FormatValueLine(std::string_view name, const TKeyStoreFile::TValue& value)
{
    if (value.Type == TKeyStoreFile::TType::Dword) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x", static_cast<unsigned>(value.Dword));
        return Quote(name) + "=" + hex;
    }
    return Quote(name) + "=" + Quote(FileTextFromCp1252(value.Text));
}

} // namespace

void TKeyStoreFile::Parse(std::string_view text)
{
    // The unnamed first section means Sections.back() exists before any header is met.
    Sections.assign(1, TSection {});
    text = WithoutByteOrderMark(text);
    size_t pos = 0;
    while (pos < text.size()) {
        TLine line;
        line.Raw = std::string(TrimRight(NextLine(text, pos)));
        // Lines ending in a backslash continue (hex data); they travel as one value.
        while (!line.Raw.empty() && line.Raw.back() == '\\' && pos < text.size()) {
            line.Raw += '\n';
            line.Raw += TrimRight(NextLine(text, pos));
        }
        std::string_view raw = line.Raw;
        // A joined line holds a line feed and is never a header, so no path contains a line break.
        if (raw.size() >= 2 && raw.front() == '[' && raw.back() == ']'
            && raw.find('\n') == std::string_view::npos) {
            TSection section;
            // raw is a view into line.Raw, so the path is copied out before the line is moved.
            section.Path = std::string(raw.substr(1, raw.size() - 2));
            section.Lines.push_back(std::move(line));
            Sections.push_back(std::move(section));
            continue;
        }
        // Before the first header nothing is parsed as a value; such lines are only carried along.
        if (Sections.size() > 1)
            line.IsValue = ParseValueLine(raw, line.Name, line.Value);
        Sections.back().Lines.push_back(std::move(line));
    }
}

std::string TKeyStoreFile::Serialize() const
{
    std::string out;
    bool signed_ = false;
    for (const TSection& section : Sections)
        for (const TLine& line : section.Lines) {
            // Only the first non-blank line is checked against the signature, case included. Text
            // starting with [Key] is written as REGEDIT4, a blank line, then [Key]. If all lines
            // are blank, the result is the signature alone.
            if (!signed_ && !line.Raw.empty()) {
                if (line.Raw != Signature)
                    out += std::string(Signature) + "\n\n";
                signed_ = true;
            }
            out += line.Raw;
            out += '\n';
        }
    return signed_ ? out : std::string(Signature) + "\n";
}

// Starts at 1 because the empty path of Sections[0] would match an empty keyPath. When a path is
// repeated, the first section wins.
const TKeyStoreFile::TSection* TKeyStoreFile::FindSection(std::string_view keyPath) const
{
    for (size_t i = 1; i < Sections.size(); ++i)
        if (SameName(Sections[i].Path, keyPath))
            return &Sections[i];
    return nullptr;
}

// Shares the const search; casting const away is valid because this object is not const here.
TKeyStoreFile::TSection* TKeyStoreFile::FindSection(std::string_view keyPath)
{
    return const_cast<TSection*>(std::as_const(*this).FindSection(keyPath));
}

bool TKeyStoreFile::HasKey(std::string_view keyPath) const
{
    return FindSection(keyPath) != nullptr;
}

std::optional<TKeyStoreFile::TValue> TKeyStoreFile::Find(
    std::string_view keyPath, std::string_view name) const
{
    const TSection* section = FindSection(keyPath);
    if (!section)
        return std::nullopt;
    // Searching backwards makes the last repeat win. Values of Type Other are returned too, so
    // callers have to check Type.
    for (auto it = section->Lines.rbegin(); it != section->Lines.rend(); ++it)
        if (it->IsValue && SameName(it->Name, name))
            return it->Value;
    return std::nullopt;
}

void TKeyStoreFile::Set(std::string_view keyPath, std::string_view name, const TValue& value)
{
    // Without a leading section, a new key would land at index 0, which FindSection skips.
    if (Sections.empty())
        Sections.assign(1, TSection {});
    TSection* section = FindSection(keyPath);
    if (!section) {
        TSection& last = Sections.back();
        // Separates the new section from earlier text with one blank line, unless there already is
        // one or nothing precedes it.
        if (!last.Lines.empty() && !last.Lines.back().Raw.empty())
            last.Lines.push_back(TLine {});
        TSection fresh;
        fresh.Path = std::string(keyPath);
        TLine header;
        header.Raw = "[" + fresh.Path + "]";
        fresh.Lines.push_back(std::move(header));
        Sections.push_back(std::move(fresh));
        // Taken after the push_back, which may move the sections and leave older pointers and
        // references dangling.
        section = &Sections.back();
    }
    TLine line { FormatValueLine(name, value), true, std::string(name), value };
    // Replaces the repeat that Find would return; earlier ones keep their lines.
    for (auto it = section->Lines.rbegin(); it != section->Lines.rend(); ++it)
        if (it->IsValue && SameName(it->Name, name)) {
            *it = std::move(line);
            return;
        }
    // New values go after the section's last non-blank line, before the gap to the next one.
    auto at = section->Lines.end();
    // The walk stops behind Lines[0], so a value never lands above its header. With header, value
    // and blank line, the new line goes in at index 2, before the blank.
    while (at - 1 != section->Lines.begin() && (at - 1)->Raw.empty())
        --at;
    section->Lines.insert(at, std::move(line));
}

// Erases every repeat, since dropping only the last would bring an earlier one back into view. The
// header stays, so HasKey remains true.
void TKeyStoreFile::Remove(std::string_view keyPath, std::string_view name)
{
    if (TSection* section = FindSection(keyPath))
        std::erase_if(section->Lines,
            [&](const TLine& line) { return line.IsValue && SameName(line.Name, name); });
}
