/*
 * Keeps an INI file as a plain list of lines and works out sections and keys afresh on each
 * lookup. FindLine is the common search: reading takes the value out of the line it returns, while
 * Set and Remove change the list at that index. With an empty key it finds the section header
 * instead, so callers that want an entry must rule out the empty key.
 */
#include "platform/TProfileFile.h"

#include <algorithm>
#include <climits>

#include "platform/ConfigFiles.h"
#include "platform/TextScan.h"

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The section name of a "[name]" line, if it is one.
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // The name starts at index 1, so its length is close - 1. Text behind the bracket is ignored:
    // "[ Main ] x" gives "Main".
    return Trim(line.substr(1, close - 1));
}

// The key ends at the first '=', so a value may contain more of them. A line such as "; a=b" is a
// comment and has no key.
std::optional<std::string_view> EntryKey(std::string_view line)
{
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::string_view key = Trim(line.substr(0, equals));
    if (key.empty() || key.front() == ';')
        return std::nullopt;
    return key;
}

} // namespace

void TProfileFile::Parse(std::string_view text)
{
    Lines.clear();
    text = WithoutByteOrderMark(text);
    for (size_t pos = 0; pos < text.size();) {
        std::string_view line = NextLine(text, pos);
        // Only carriage returns go; other trailing blanks stay part of the stored line.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Lines.emplace_back(line);
    }
}

std::string TProfileFile::Serialize() const
{
    std::string out;
    for (const std::string& line : Lines) {
        out += line;
        out += '\n';
    }
    return out;
}

long TProfileFile::FindLine(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    long header = -1;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (std::optional<std::string_view> name = SectionName(Lines[i])) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = SameName(*name, section);
            if (inSection)
                header = static_cast<long>(i);
            // A header is never tried as an entry, even when it contains '='.
            continue;
        }
        if (!inSection || key.empty())
            continue;
        std::optional<std::string_view> entryKey = EntryKey(Lines[i]);
        if (entryKey && SameName(*entryKey, key))
            return static_cast<long>(i);
    }
    return key.empty() ? header : -1;
}

std::optional<std::string_view> TProfileFile::RawValue(
    std::string_view section, std::string_view key) const
{
    // For an empty key FindLine would return the header, and its text would be taken for a value.
    if (key.empty())
        return std::nullopt;
    long line = FindLine(section, key);
    if (line < 0)
        return std::nullopt;
    std::string_view text = Lines[static_cast<size_t>(line)];
    // The '=' is there, because FindLine matched this line through EntryKey. Blanks are trimmed
    // before the quotes come off, so blanks inside quotes survive. The size test keeps a lone
    // quote from counting as a pair.
    std::string_view value = Trim(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::optional<std::string> TProfileFile::GetString(
    std::string_view section, std::string_view key) const
{
    std::optional<std::string_view> raw = RawValue(section, key);
    if (!raw)
        return std::nullopt;
    // Cutting after the conversion counts Windows-1252 bytes and cannot split a UTF-8 sequence.
    std::optional<std::string> value = Cp1252FromFileText(*raw);
    if (value && value->size() > MaxValueLength)
        value->resize(MaxValueLength);
    return value;
}

int32_t TProfileFile::GetInt(
    std::string_view section, std::string_view key, int32_t defaultValue) const
{
    std::optional<std::string_view> raw = RawValue(section, key);
    if (!raw)
        return defaultValue;
    size_t pos = 0;
    const TDecimalDigits number = ScanDecimal(*raw, pos, false);
    // The cap is 2147483648, one above INT32_MAX, so that -2147483648 can be reached; a positive
    // number is then held to 2147483647. Thus -3000000000 reads as -2147483648.
    const auto value
        = static_cast<int64_t>(std::min<uint64_t>(number.Magnitude, uint64_t { INT32_MAX } + 1));
    return static_cast<int32_t>(number.Negative ? -value : std::min<int64_t>(value, INT32_MAX));
}

bool TProfileFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    // These characters would change how the line reads back: '=' ends a key early, ']' ends a
    // section name, and key "[a" with value "b]" would form a header. Nothing has been changed
    // when this returns false.
    if (key.empty() || value.find_first_of("\r\n") != std::string_view::npos
        || key.find_first_of("=[]\r\n") != std::string_view::npos
        || section.find_first_of("]\r\n") != std::string_view::npos)
        return false;
    std::string entry = std::string(key) + "=" + FileTextFromCp1252(value);
    long line = FindLine(section, key);
    if (line >= 0) {
        Lines[static_cast<size_t>(line)] = std::move(entry);
        return true;
    }
    long header = FindLine(section, {});
    if (header < 0) {
        // Puts a blank line before the new section unless the file is empty or already ends in
        // one.
        if (!Lines.empty() && !Trim(Lines.back()).empty())
            Lines.emplace_back();
        Lines.push_back("[" + std::string(section) + "]");
        Lines.push_back(std::move(entry));
        return true;
    }
    // After the section's last non-blank line.
    size_t end = static_cast<size_t>(header) + 1;
    // Runs to the next header, then back over blank lines, but not past the own header. With the
    // header at 0, an entry at 1, a blank at 2 and the next header at 3, end goes to 3 and back to
    // 2.
    while (end < Lines.size() && !SectionName(Lines[end]))
        ++end;
    while (end > static_cast<size_t>(header) + 1 && Trim(Lines[end - 1]).empty())
        --end;
    Lines.insert(Lines.begin() + static_cast<long>(end), std::move(entry));
    return true;
}

void TProfileFile::Remove(std::string_view section, std::string_view key)
{
    long line = FindLine(section, key);
    // The key test keeps an empty key from deleting the section header.
    if (line >= 0 && !key.empty())
        Lines.erase(Lines.begin() + line);
}
