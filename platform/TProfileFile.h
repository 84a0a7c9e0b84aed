// The private profile (INI) file that stands in for the profile functions: [section] headers and
// key=value entries, names compared without regard to ASCII case, the first match winning, as the
// original platform's profile functions behave. Only entries we change are rewritten; every other
// line of the file stays as it was. Text is UTF-8 in the file and Windows-1252 here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TProfileFile {
public:
    // The profile functions read at most this much of a value.
    static constexpr size_t MaxValueLength = 255;

    void Parse(std::string_view text);
    std::string Serialize() const;

    // The entry's value with surrounding blanks and one pair of enclosing quotes removed, cut to
    // 255 characters; none when absent or when the file's text cannot be held in Windows-1252.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
    // The platform's integer reading: the default when absent, else the leading optionally signed
    // decimal number (0 when there is none); saturates at the 32-bit limits.
    int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // False for a value with a line break, which the file's format cannot hold.
    [[nodiscard]] bool Set(std::string_view section, std::string_view key, std::string_view value);
    void Remove(std::string_view section, std::string_view key);

private:
    // Index of the entry's line, or of the section header (key empty), or -1.
    long FindLine(std::string_view section, std::string_view key) const;
    std::optional<std::string_view> RawValue(std::string_view section, std::string_view key) const;

    std::vector<std::string> Lines;
};
