// The typed key store that stands in for the registry: REGEDIT4 text with one [key path] section
// per key and one line per value ("Header"="&c&f", "Columns"=dword:00000001). The file belongs to
// the user as much as to us, so every line we do not change - other keys, values of other types,
// comments and lines we cannot read - is written back as it was. Text is UTF-8 in the file and
// Windows-1252 here (platform/ConfigFiles.h); values of other types (hex:...) are kept unread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TKeyStoreFile {
public:
    enum class TType { Text, Dword, Other };

    struct TValue {
        TType Type = TType::Other;
        std::string Text; // Windows-1252; only for Text
        uint32_t Dword = 0; // only for Dword
    };

    // Takes the file's text; never fails, whatever the bytes.
    void Parse(std::string_view text);
    std::string Serialize() const;

    bool HasKey(std::string_view keyPath) const;
    // The value of name below keyPath; the last one when a hand-edited file repeats it.
    std::optional<TValue> Find(std::string_view keyPath, std::string_view name) const;
    // Sets or adds a value, creating the key's section when it is missing.
    void Set(std::string_view keyPath, std::string_view name, const TValue& value);
    void Remove(std::string_view keyPath, std::string_view name);

private:
    struct TLine {
        std::string Raw; // as read (continuation lines included), or as formatted by Set
        bool IsValue = false;
        std::string Name;
        TValue Value;
    };
    struct TSection {
        std::string Path; // empty for the lines before the first section
        std::vector<TLine> Lines; // the section header itself is Lines[0]
    };

    TSection* FindSection(std::string_view keyPath);
    const TSection* FindSection(std::string_view keyPath) const;

    std::vector<TSection> Sections;
};
