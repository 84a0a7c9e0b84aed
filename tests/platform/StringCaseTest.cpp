#include "platform/StringCase.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "platform/CodePage.h"
#include "platform/TextScan.h"

namespace {

// clang-format off
const struct { char32_t Unit, Folded; bool Word; } Units[] = {
    { U'A',      U'a',      true },
    { U'7',      U'7',      true },
    { U'_',      U'_',      false },
    { U'É',      U'É',      false },  // the characters of Windows-1252 keep their old rule
    { U'Š',      U'Š',      false },
    { U'Ÿ',      U'Ÿ',      false },
    { U'µ',      U'µ',      false },
    { U'€',      U'€',      false },
    { U'Ω',      U'ω',      true },
    { U'Έ',      U'έ',      true },
    { U'ς',      U'σ',      true },
    { U'Я',      U'я',      true },
    { U'ẞ',      U'ß',      true },   // simple folding: one character, never "ss"
    { U'\u212A', U'k',      true },   // Kelvin sign
    { U'\u0130', U'\u0130', true },   // İ has no simple folding
    { U'\u0663', U'\u0663', true },   // an Arabic-Indic digit
    { U'\u0301', U'\u0301', true },   // a combining mark belongs to its word
    { U'😀',     U'😀',     false },
    { U'\u3000', U'\u3000', false },  // ideographic space
    { InvalidByteUnit + 0xE9, InvalidByteUnit + 0xE9, false },
};
// clang-format on

TEST(StringCase, FoldAndWordRulesPerCharacter)
{
    for (const auto& c : Units) {
        EXPECT_EQ(FoldCharacter(c.Unit), c.Folded) << CodePointName(c.Unit);
        EXPECT_EQ(IsWordCharacter(c.Unit), c.Word) << CodePointName(c.Unit);
    }
}

// Beyond ASCII, a character Windows-1252 holds folds to itself, and every other one as ICU's
// simple folding has it; the variants are exactly the characters that fold to another.
TEST(StringCase, FoldingIsIcuSimpleFoldingOutsideWindows1252)
{
    size_t folding = 0;
    for (char32_t u = 0; u <= 0x10FFFF; ++u) {
        const bool legacy = u >= 0x80 && UnicodeToCp1252(u) >= 0;
        const char32_t icu
            = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(u), U_FOLD_CASE_DEFAULT));
        const char32_t folded = FoldCharacter(u);
        ASSERT_EQ(folded, legacy ? u : icu) << CodePointName(u);
        if (folded != u) {
            ++folding;
            const auto variants = CaseVariants(folded);
            ASSERT_NE(std::find(variants.begin(), variants.end(), u), variants.end())
                << CodePointName(u);
        }
    }
    size_t listed = 0;
    for (char32_t u = 0; u <= 0x10FFFF; ++u)
        for (const char32_t v : CaseVariants(u)) {
            ++listed;
            EXPECT_EQ(FoldCharacter(v), u) << CodePointName(v);
        }
    EXPECT_EQ(listed, folding);
    EXPECT_TRUE(CaseVariants(U'é').empty());
}

TEST(StringCase, InsensitiveEqualityComparesFoldedCharacters)
{
    constexpr TCaseMode fold = TCaseMode::Insensitive;
    EXPECT_TRUE(StringsEqual("ΚΑΛΗΜΈΡΑ", "Καλημέρα", fold));
    EXPECT_TRUE(StringsEqual("\u212Aelvin", "kELVIN", fold)); // equal with different byte lengths
    EXPECT_FALSE(StringsEqual("STRASSE", "straße", fold));
    EXPECT_FALSE(StringsEqual("Été", "éTé", fold));
    EXPECT_FALSE(StringsEqual("ab", "abc", fold));
    EXPECT_FALSE(
        StringsEqual("\xE9", "é", fold)); // an invalid byte is not the character of its value
    EXPECT_FALSE(StringsEqual("ΚΑΛΗΜΈΡΑ", "Καλημέρα", TCaseMode::Sensitive));
    EXPECT_TRUE(StringsEqual("same", "same", TCaseMode::Sensitive));
}

} // namespace
