// Conversion between Windows-1252 bytes and UTF-8. Notes hold UTF-8; the file formats that
// store Windows-1252 (native version 5 and older, the legacy cipher, card files, some CSV)
// convert at their edge. The five bytes Windows-1252 leaves undefined map to the C1 controls
// of the same value, so every byte round-trips.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Unicode code point of a Windows-1252 byte.
char32_t Cp1252ToUnicode(unsigned char c);

// The Windows-1252 byte of a code point, or -1 when the code page cannot hold it.
int UnicodeToCp1252(char32_t u);

// The lower-case form of a Windows-1252 byte (bytes without a case map to themselves).
unsigned char FoldCase1252(unsigned char c);

std::string Cp1252ToUtf8(std::string_view bytes);
// Appends what Cp1252ToUtf8 gives to out, table-driven and without temporary strings, for
// output of many megabytes.
void AppendCp1252AsUtf8(std::string& out, std::string_view bytes);

struct TCodePageResult {
    std::string Bytes; // the representable characters, in order
    std::vector<char32_t> Unrepresentable; // every character that had no byte (in order)
    bool Ok() const { return Unrepresentable.empty(); }
};

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text);

// Malformed UTF-8 sequences count as unrepresentable U+FFFD.
TCodePageResult Utf8ToCp1252(std::string_view utf8);

// A file name's bytes for display and for the bus: valid UTF-8 as it is, every byte of an
// invalid sequence as \xNN, so no name is mangled into another one. File names never pass
// through Windows-1252.
std::string FileNameToUtf8(std::string_view bytes);

// How a character is named where it cannot be shown or stored: "U+00E9", at least four
// upper-case hex digits.
std::string CodePointName(char32_t c);
// A character as a user can tell it apart, in ASCII: its Unicode name and code point,
// "GREEK CAPITAL LETTER OMEGA (U+03A9)"; the code point alone when it has no name.
std::string CharacterName(char32_t u);

// How many Windows-1252 bytes the UTF-8 text takes, or none when a character (or a malformed
// sequence) has no byte there.
std::optional<size_t> Cp1252Size(std::string_view utf8);
// Writes the Windows-1252 bytes of utf8 at out (Cp1252Size of them, when that is known);
// returns the end. Characters without a byte are left out.
char* CopyUtf8AsCp1252(std::string_view utf8, char* out);
// Every character of utf8 Windows-1252 cannot hold, each once, in order; U+FFFD stands for a
// malformed sequence.
std::vector<char32_t> CharactersOutsideCp1252(std::string_view utf8);
// The UTF-8 bytes of one code point.
std::string Utf8Character(char32_t u);
// CharacterName of each, joined by separator.
std::string CharacterNameList(const std::vector<char32_t>& characters, std::string_view separator);
// The same, code point first, as automation refusals name it: "U+1F600 GRINNING FACE".
std::string CodePointAndName(char32_t u);
