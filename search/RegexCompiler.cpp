#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/TextScan.h"
#include "resources/TextIds.h"
#include "search/RegexProgram.h"

namespace {

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Reads the escape after a backslash at text[i - 1]; advances i past it. Codes are code
// points: \xE9, \351 and \^) are U+00E9. A result of 0 ends the expression, as a zero byte
// ends the typed text.
char32_t ReadEscape(std::string_view text, size_t& i)
{
    if (i >= text.size())
        return '\\';
    const char c = text[i];
    // clang-format off
    switch (c | 0x20) { // the letter escapes in either case
    case 'b': ++i; return 8;
    case 'e': ++i; return 27;
    case 'f': ++i; return 12;
    case 'n': ++i; return 10;
    case 'r': ++i; return 13;
    case 's': ++i; return 32;
    case 't': ++i; return 9;
    default: break;
    }
    // clang-format on
    if (c == 'x' || c == 'X') {
        ++i;
        unsigned value = 0;
        for (int k = 0; k < 3 && i < text.size() && HexDigitValue(text[i]) >= 0; ++k)
            value = value * 16 + static_cast<unsigned>(HexDigitValue(text[i++]));
        return value & 0xFF;
    }
    if (c == '^' && i + 1 < text.size()) {
        ++i;
        const TTextUnit d = DecodeUnit(text, i);
        i += d.Length;
        char32_t u = d.Value >= InvalidByteUnit ? d.Value - InvalidByteUnit : d.Value;
        if (u >= 'a' && u <= 'z')
            u -= 32;
        // Within U+0000-U+00FF the code wraps round as a byte's does.
        return u < 0x100 ? (u - 64) & 0xFF : u - 64;
    }
    if (IsOctal(c)) {
        ++i;
        unsigned value = static_cast<unsigned>(c - '0');
        for (int k = 1; k < 3 && i < text.size() && IsOctal(text[i]); ++k)
            value = value * 8 + static_cast<unsigned>(text[i++] - '0');
        return value & 0xFF;
    }
    const TTextUnit u = DecodeUnit(text, i);
    i += u.Length;
    return u.Value;
}

// One class member, escaped or not; nullopt when an escape ends the expression.
std::optional<char32_t> ReadMember(std::string_view text, size_t& i)
{
    if (text[i] != '\\') {
        const TTextUnit u = DecodeUnit(text, i);
        i += u.Length;
        return u.Value;
    }
    ++i;
    const char32_t e = ReadEscape(text, i);
    return e == 0 ? std::nullopt : std::optional<char32_t>(e);
}

void AddToSet(TRegexElement& e, char32_t first, char32_t last)
{
    for (char32_t c = first; c <= last && c < 0x100; ++c)
        e.Latin[c >> 6] |= uint64_t { 1 } << (c & 63);
    if (last >= 0x100)
        e.Ranges.emplace_back(first < 0x100 ? 0x100 : first, last);
}

// The ranges above U+00FF sorted and merged, for the matcher's ordered walk.
void MergeRanges(TRegexElement& e)
{
    auto& r = e.Ranges;
    std::sort(r.begin(), r.end());
    size_t kept = 0;
    for (size_t k = 0; k < r.size(); ++k) {
        if (kept > 0 && r[k].first <= r[kept - 1].second + 1)
            r[kept - 1].second = std::max(r[kept - 1].second, r[k].second);
        else
            r[kept++] = r[k];
    }
    r.resize(kept);
}

// Parses a class from just after '['. A class left open runs to the end of the expression;
// returns false when an escape inside it ended the expression.
bool ParseClass(std::string_view text, size_t& i, TRegexElement& e)
{
    e.Op = TRegexOp::Class;
    if (i < text.size() && text[i] == '^') {
        e.Op = TRegexOp::NotClass;
        ++i;
    }
    if (i < text.size() && text[i] == '-') {
        AddToSet(e, '-', '-');
        ++i;
    }
    while (i < text.size() && text[i] != ']') {
        const auto first = ReadMember(text, i);
        if (!first)
            return false;
        if (i + 1 < text.size() && text[i] == '-' && text[i + 1] != ']') {
            ++i;
            const auto last = ReadMember(text, i);
            if (!last)
                return false;
            AddToSet(e, std::min(*first, *last), std::max(*first, *last));
        } else {
            AddToSet(e, *first, *first);
        }
    }
    if (i < text.size())
        ++i; // the closing ']'
    MergeRanges(e);
    return true;
}

// The first bytes of the units an element can match, added to bytes; whether it can match a
// unit of more than one byte.
bool AddLeadBytes(const TRegexElement& e, std::array<bool, 256>& bytes)
{
    const auto lead = [](char32_t u) {
        if (u >= InvalidByteUnit)
            return static_cast<unsigned>(u - InvalidByteUnit);
        std::string encoded;
        AppendUnit(encoded, u);
        return static_cast<unsigned>(static_cast<unsigned char>(encoded[0]));
    };
    for (unsigned b = 0; b < 0x80; ++b)
        bytes[b] = bytes[b] || e.Matches(b);
    switch (e.Op) {
    case TRegexOp::Char:
        bytes[lead(e.Char)] = true;
        return e.Char >= 0x80 && e.Char < InvalidByteUnit;
    case TRegexOp::Any:
    case TRegexOp::NotClass:
        for (unsigned b = 0x80; b < 0x100; ++b)
            bytes[b] = true;
        return true;
    case TRegexOp::Class:
        break;
    default:
        return false;
    }
    bool multiByte = false;
    for (char32_t u = 0x80; u < 0x100; ++u)
        if (e.InClass(u)) {
            bytes[lead(u)] = true;
            multiByte = true;
        }
    for (const auto& [low, high] : e.Ranges) {
        // The first bytes of valid characters rise with the code point, without gaps.
        if (low <= 0x10FFFF) {
            const char32_t top = std::min<char32_t>(high, 0x10FFFF);
            const char32_t from = low >= 0xD800 && low <= 0xDFFF ? 0xE000 : low;
            const char32_t to = top >= 0xD800 && top <= 0xDFFF ? 0xD7FF : top;
            for (unsigned b = lead(from); from <= to && b <= lead(to); ++b)
                bytes[b] = true;
            multiByte = true;
        }
        for (char32_t u = std::max(low, InvalidByteUnit); u <= high && u < InvalidByteUnit + 0x100;
             ++u)
            bytes[u - InvalidByteUnit] = true;
    }
    return multiByte;
}

bool IsClosure(char c)
{
    return c == '*' || c == '+' || c == '?';
}

// Call only with a character IsClosure accepts; anything but '*' and '+' comes out as Optional.
TRegexClosure ClosureOf(char c)
{
    return c == '*' ? TRegexClosure::Star
                    : (c == '+' ? TRegexClosure::Plus : TRegexClosure::Optional);
}

void ComputeFirstBytes(TRegexProgram& program)
{
    program.CanMatchEmpty = true;
    for (const TRegexElement& e : program.Elements) {
        if (e.Op == TRegexOp::StartAnchor)
            continue;
        if (e.Op == TRegexOp::EndAnchor)
            break;
        AddLeadBytes(e, program.FirstBytes);
        if (e.Closure == TRegexClosure::None || e.Closure == TRegexClosure::Plus) {
            program.CanMatchEmpty = false;
            break;
        }
    }
    program.FirstByteCount = 0;
    for (bool b : program.FirstBytes)
        program.FirstByteCount += b ? 1 : 0;
}

// The elements that can take a byte from the given states on, following every path without
// consuming (both ways of '?', anchors passed), with the state each enters after the byte. States
// are the matcher's: 2i enters element i, 2i + 1 follows a repetition of a '+' element, 2n is the
// match. Returns whether the match state is among those reached.
struct TConsumer {
    unsigned Element;
    unsigned Next;
};

bool Consumers(
    const TRegexProgram& program, std::vector<unsigned> states, std::vector<TConsumer>& consumers)
{
    const unsigned accept = static_cast<unsigned>(program.Elements.size()) * 2;
    std::vector<char> seen(accept + 1, 0);
    bool accepts = false;
    while (!states.empty()) {
        const unsigned s = states.back();
        states.pop_back();
        // States can be reached by several paths; handling each once keeps the consumers free of
        // repeats and the loop finite.
        if (seen[s])
            continue;
        seen[s] = 1;
        if (s == accept) {
            accepts = true;
            continue;
        }
        const unsigned i = s / 2;
        const unsigned enterNext = 2 * (i + 1);
        const TRegexElement& e = program.Elements[i];
        if (e.Op == TRegexOp::StartAnchor || e.Op == TRegexOp::EndAnchor) {
            states.push_back(enterNext);
            continue;
        }
        switch (e.Closure) {
        case TRegexClosure::None:
            consumers.push_back({ i, enterNext });
            break;
        case TRegexClosure::Optional:
            consumers.push_back({ i, enterNext });
            states.push_back(enterNext);
            break;
        case TRegexClosure::Plus:
            // Entering a '+' demands a byte and leads to the odd state; only from there may the
            // path move on. For a+b, state 0 gives only 'a', state 1 gives 'a' or 'b'.
            consumers.push_back({ i, s | 1u });
            if (s % 2 == 1)
                states.push_back(enterNext);
            break;
        case TRegexClosure::Star:
            consumers.push_back({ i, s });
            states.push_back(enterNext);
            break;
        }
    }
    return accepts;
}

// Lists the runs of set bytes, at most four. Count is written only at the end, so a set with a
// fifth run returns without it, and the matcher then uses its byte table instead.
TByteRanges RangesOf(const std::array<bool, 256>& set)
{
    TByteRanges ranges;
    int count = 0;
    for (unsigned c = 0; c < 256; ++c) {
        if (!set[c] || (c > 0 && set[c - 1]))
            continue;
        if (count == 4)
            return ranges;
        unsigned end = c;
        while (end + 1 < 256 && set[end + 1])
            ++end;
        ranges.Low[static_cast<size_t>(count)] = static_cast<unsigned char>(c);
        ranges.High[static_cast<size_t>(count)] = static_cast<unsigned char>(end);
        ++count;
    }
    ranges.Count = count;
    return ranges;
}

// What lets the matcher skip ahead: the first two bytes a match can have, and a literal that
// must occur.
void ComputePrefilter(TRegexProgram& program)
{
    std::vector<TConsumer> first, second;
    if (Consumers(program, { 0 }, first)) {
        program.SecondBytes.fill(true); // an empty match is possible: every position is a candidate
        return;
    }
    std::vector<unsigned> afterOne;
    for (const TConsumer& c : first)
        afterOne.push_back(c.Next);
    if (Consumers(program, afterOne, second)) {
        program.SecondBytes.fill(true);
    } else {
        // The second byte continues the first character, or begins the second one.
        std::array<bool, 256> firstBytes {};
        bool multiByte = false;
        for (const TConsumer& c : first)
            multiByte = AddLeadBytes(program.Elements[c.Element], firstBytes) || multiByte;
        if (multiByte)
            for (unsigned b = 0x80; b < 0xC0; ++b)
                program.SecondBytes[b] = true;
        for (const TConsumer& c : second)
            AddLeadBytes(program.Elements[c.Element], program.SecondBytes);
    }
    program.FirstRanges = RangesOf(program.FirstBytes);
    program.SecondRanges = RangesOf(program.SecondBytes);
    program.FirstByteByMemchr = program.FirstByteCount == 1 && program.FirstRanges.Count == 1
        && std::count(program.SecondBytes.begin(), program.SecondBytes.end(), true) >= 16;

    std::string run;
    for (const TRegexElement& e : program.Elements) {
        if (e.Op == TRegexOp::Char && e.Closure == TRegexClosure::None) {
            AppendUnit(run, e.Char);
            if (run.size() > program.RequiredLiteral.size() && run.size() >= 2)
                program.RequiredLiteral = run;
        } else {
            run.clear();
        }
    }
}

unsigned Compile(std::string_view text, TRegexProgram& program)
{
    text = text.substr(0, text.find('\0'));
    if (text.empty() || IsClosure(text[0]))
        return IdsIllegalRegex;
    size_t i = 0;
    if (text[0] == '^') {
        TRegexElement anchor;
        anchor.Op = TRegexOp::StartAnchor;
        program.Elements.push_back(anchor);
        program.Anchored = true;
        program.Cells = 1;
        i = 1;
    }
    bool closureAllowed = false; // a closure needs a character element without one of its own
    while (i < text.size()) {
        const char c = text[i];
        if (IsClosure(c)) {
            if (!closureAllowed)
                return IdsRegexError;
            program.Elements.back().Closure = ClosureOf(c);
            closureAllowed = false;
            program.Cells += 1;
            ++i;
        } else {
            TRegexElement e;
            ++i;
            if (c == '$' && i == text.size()) {
                e.Op = TRegexOp::EndAnchor;
            } else if (c == '.') {
                e.Op = TRegexOp::Any;
            } else if (c == '[') {
                const bool more = ParseClass(text, i, e);
                if (!more)
                    i = text.size();
            } else if (c == '\\') {
                e.Char = ReadEscape(text, i);
                if (e.Char == 0)
                    break;
            } else {
                const TTextUnit u = DecodeUnit(text, i - 1);
                e.Char = u.Value;
                i += u.Length - 1;
            }
            const bool isClass = e.Op == TRegexOp::Class || e.Op == TRegexOp::NotClass;
            program.Cells += isClass ? RegexClassCells : 1;
            closureAllowed = e.Op != TRegexOp::EndAnchor;
            program.Elements.push_back(e);
        }
        if (program.Cells > RegexMaxCells)
            return IdsRegexError;
    }
    if (program.Elements.empty())
        return IdsIllegalRegex;
    ComputeFirstBytes(program);
    ComputePrefilter(program);
    return 0;
}

} // namespace

unsigned CompileRegex(std::string_view expression, TRegexProgram& program)
{
    program = TRegexProgram {};
    try {
        const unsigned id = Compile(expression, program);
        static std::atomic<uint64_t> compilations { 0 };
        if (id != 0)
            program = TRegexProgram {};
        else
            program.Id = ++compilations;
        return id;
    } catch (const std::bad_alloc&) {
        program = TRegexProgram {};
        return IdsRegexTooLong;
    }
}
