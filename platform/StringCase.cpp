/*
 * Folds, compares and classifies single characters of UTF-8 text, asking ICU only about characters
 * beyond Windows-1252. The equality test decodes both strings unit by unit and folds each side.
 * The reverse mapping, from a folded character to its variants, comes from running the same
 * folding once over the whole Unicode range and keeping the sorted result in function-local
 * statics, so both directions agree.
 */
#include "platform/StringCase.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "platform/CodePage.h"
#include "platform/TextScan.h"

namespace {

// Whether Windows-1252 holds a character that is not ASCII. Its characters above U+00FF lie
// in U+0152-U+02DC and U+2013-U+2122.
bool IsLegacyCharacter(char32_t u)
{
    if (u < 0x100)
        return true;
    if (u < 0x152 || (u > 0x2DC && u < 0x2013) || u > 0x2122)
        return false;
    return UnicodeToCp1252(u) >= 0;
}

// Every (folded, unit) pair with a unit that folds to another character, by folded character.
const std::vector<std::pair<char32_t, char32_t>>& VariantTable()
{
    // Built on the first call by folding all 1,114,112 code points, then reused. Sorting orders
    // the pairs by folded character, which the binary search in CaseVariants depends on.
    static const std::vector<std::pair<char32_t, char32_t>> table = [] {
        std::vector<std::pair<char32_t, char32_t>> pairs;
        for (char32_t u = 0; u <= 0x10FFFF; ++u) {
            const char32_t folded = FoldCharacter(u);
            if (folded != u)
                pairs.emplace_back(folded, u);
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }();
    return table;
}

} // namespace

bool StringsEqual(std::string_view a, std::string_view b, TCaseMode mode)
{
    if (mode == TCaseMode::Sensitive || a == b)
        return a == b;
    // Each side keeps its own byte offset, because equal characters can differ in length: the
    // Kelvin sign takes three bytes and matches the one-byte k.
    size_t i = 0, k = 0;
    while (i < a.size() && k < b.size()) {
        const TTextUnit x = DecodeUnit(a, i), y = DecodeUnit(b, k);
        if (FoldCharacter(x.Value) != FoldCharacter(y.Value))
            return false;
        i += x.Length;
        k += y.Length;
    }
    return i == a.size() && k == b.size();
}

char32_t FoldCharacter(char32_t unit)
{
    if (unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit;
    if (unit >= InvalidByteUnit || IsLegacyCharacter(unit))
        return unit;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(unit), U_FOLD_CASE_DEFAULT));
}

std::span<const char32_t> CaseVariants(char32_t folded)
{
    // The table's second members, in the order of the first: a view into it needs them apart.
    static const std::vector<char32_t> units = [] {
        std::vector<char32_t> all;
        for (const auto& [f, u] : VariantTable())
            all.push_back(u);
        return all;
    }();
    // The comparison ignores the second member, so the 0 is only a filler. Positions found in the
    // table apply to units too: for k the range covers K and U+212A, a span of two.
    const auto& table = VariantTable();
    const auto [first, last]
        = std::equal_range(table.begin(), table.end(), std::pair<char32_t, char32_t> { folded, 0 },
            [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::span<const char32_t>(units).subspan(
        static_cast<size_t>(first - table.begin()), static_cast<size_t>(last - first));
}

bool IsWordCharacter(char32_t unit)
{
    if (unit < 0x80)
        return (unit >= '0' && unit <= '9') || (unit >= 'A' && unit <= 'Z')
            || (unit >= 'a' && unit <= 'z');
    if (unit >= InvalidByteUnit || IsLegacyCharacter(unit))
        return false;
    const auto c = static_cast<UChar32>(unit);
    return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}
