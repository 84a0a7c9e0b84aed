#include "platform/TitleOrder.h"

#include <array>

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> t {};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<unsigned char>(c + 32);
    // Latin-1 capitals (except the multiplication sign) and the four extra Windows-1252 pairs.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            t[c] = static_cast<unsigned char>(c + 32);
    t[0x8A] = 0x9A; // S caron
    t[0x8C] = 0x9C; // OE
    t[0x8E] = 0x9E; // Z caron
    t[0x9F] = 0xFF; // Y diaeresis
    return t;
}

constexpr auto FoldTable = MakeFoldTable();

} // namespace

unsigned char FoldCase1252(unsigned char c)
{
    return FoldTable[c];
}

int CompareTitles(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t firstCaseDifference = n;
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca == cb)
            continue;
        const unsigned char fa = FoldTable[ca], fb = FoldTable[cb];
        if (fa != fb)
            return fa < fb ? -1 : 1;
        if (firstCaseDifference == n)
            firstCaseDifference = i;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    if (firstCaseDifference == n)
        return 0;
    // Same letters: the title whose first differing letter is lower case comes first.
    const auto ca = static_cast<unsigned char>(a[firstCaseDifference]);
    return FoldTable[ca] == ca ? -1 : 1;
}
