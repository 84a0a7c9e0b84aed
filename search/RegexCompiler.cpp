/*
 * Turns a typed regular expression into a TRegexProgram, a flat list of elements that each take
 * one byte or test a position, some with a closure. CompileRegex clears the program and calls
 * Compile, which parses from left to right; the escape and class readers share its index and move
 * it past what they read. Once the list is complete, ComputeFirstBytes and then ComputePrefilter
 * derive the tables with which the matcher skips hopeless positions. These tables may admit too
 * many positions but must not rule out a real match. The result is 0, or the number of an error
 * text with the program left empty.
 */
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

// Reads the escape after a backslash at text[i - 1]; advances i past it. A result of 0 ends
// the expression, as a zero byte ends the typed text.
unsigned char ReadEscape(std::string_view text, size_t& i)
{
    // A lone backslash at the very end stands for itself.
    if (i >= text.size())
        return '\\';
    const char c = text[i++];
    // clang-format off
    switch (c | 0x20) { // the letter escapes in either case
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 's': return 32;
    case 't': return 9;
    default: break;
    }
    // clang-format on
    if (c == 'x' || c == 'X') {
        // At most three digits are read and the low eight bits kept: \x141 gives 0x41, 'A'. With
        // no digit the value is 0, which ends the expression.
        unsigned value = 0;
        for (int k = 0; k < 3 && i < text.size() && HexDigitValue(text[i]) >= 0; ++k)
            value = value * 16 + static_cast<unsigned>(HexDigitValue(text[i++]));
        return static_cast<unsigned char>(value);
    }
    // Control characters: \^A and \^a both give 65 - 64 = 1. A \^ at the end of the text falls
    // through and gives a plain '^'.
    if (c == '^' && i < text.size()) {
        unsigned char d = static_cast<unsigned char>(text[i++]);
        if (d >= 'a' && d <= 'z')
            d -= 32;
        return static_cast<unsigned char>(d - 64);
    }
    if (IsOctal(c)) {
        // Up to three octal digits, counting the one already read: \101 gives 65, 'A'.
        unsigned value = static_cast<unsigned>(c - '0');
        for (int k = 1; k < 3 && i < text.size() && IsOctal(text[i]); ++k)
            value = value * 8 + static_cast<unsigned>(text[i++] - '0');
        return static_cast<unsigned char>(value);
    }
    return static_cast<unsigned char>(c);
}

// One class member, escaped or not; nullopt when an escape ends the expression.
std::optional<unsigned char> ReadMember(std::string_view text, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i++]);
    if (c != '\\')
        return c;
    const unsigned char e = ReadEscape(text, i);
    return e == 0 ? std::nullopt : std::optional<unsigned char>(e);
}

// Marks an inclusive range, one bit per value in two 64-bit words. Only the low seven bits choose
// the bit: 'A' (65) sets bit 1 of word 1, and so does byte 193.
void AddToSet(TRegexElement& e, unsigned first, unsigned last)
{
    for (unsigned c = first; c <= last; ++c) {
        const unsigned b = c & 127u;
        e.Set[b >> 6] |= uint64_t { 1 } << (b & 63);
    }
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
    // A '-' in first place cannot join two members, so it is taken literally here.
    if (i < text.size() && text[i] == '-') {
        AddToSet(e, '-', '-');
        ++i;
    }
    while (i < text.size() && text[i] != ']') {
        const auto first = ReadMember(text, i);
        if (!first)
            return false;
        // A '-' just before ']' or at the end of the text is no range: [a-] holds 'a' and '-'.
        if (i + 1 < text.size() && text[i] == '-' && text[i + 1] != ']') {
            ++i;
            const auto last = ReadMember(text, i);
            if (!last)
                return false;
            // The ends may come in either order, so [z-a] equals [a-z].
            AddToSet(e, *first < *last ? *first : *last, *first < *last ? *last : *first);
        } else {
            AddToSet(e, *first, *first);
        }
    }
    if (i < text.size())
        ++i; // the closing ']'
    return true;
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

// Collects the bytes a match can begin with, up to and including the first element that must take
// a byte. For a*b these are 'a' and 'b', and CanMatchEmpty becomes false; for x?y* it stays true.
// Expects FirstBytes to be all false on entry.
void ComputeFirstBytes(TRegexProgram& program)
{
    program.CanMatchEmpty = true;
    for (const TRegexElement& e : program.Elements) {
        if (e.Op == TRegexOp::StartAnchor)
            continue;
        if (e.Op == TRegexOp::EndAnchor)
            break;
        for (unsigned c = 0; c < 256; ++c) {
            if (e.Matches(static_cast<unsigned char>(c)))
                program.FirstBytes[c] = true;
        }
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
    // If one byte can already complete a match, as in ab?, whatever follows it must be allowed.
    if (Consumers(program, afterOne, second)) {
        program.SecondBytes.fill(true);
    } else {
        for (const TConsumer& c : second)
            for (unsigned b = 0; b < 256; ++b)
                if (program.Elements[c.Element].Matches(static_cast<unsigned char>(b)))
                    program.SecondBytes[b] = true;
    }
    program.FirstRanges = RangesOf(program.FirstBytes);
    program.SecondRanges = RangesOf(program.SecondBytes);

    // Keeps the longest run of plain bytes without closures, the earlier one on a tie: ab*cde
    // gives "cde". Even a '+' ends a run, and a single byte is not kept.
    std::string run;
    for (const TRegexElement& e : program.Elements) {
        if (e.Op == TRegexOp::Byte && e.Closure == TRegexClosure::None) {
            run += static_cast<char>(e.Byte);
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
        // Only a leading '^' is an anchor; later ones are plain bytes.
        program.Elements.push_back({ TRegexOp::StartAnchor });
        program.Anchored = true;
        program.Cells = 1;
        i = 1;
    }
    bool closureAllowed = false; // a closure needs a byte element without one of its own
    while (i < text.size()) {
        const char c = text[i];
        if (IsClosure(c)) {
            // Refuses a second closure, as in a**, and one straight after the anchor, as in ^*.
            if (!closureAllowed)
                return IdsRegexError;
            program.Elements.back().Closure = ClosureOf(c);
            closureAllowed = false;
            program.Cells += 1;
            ++i;
        } else {
            TRegexElement e;
            ++i;
            // The index has already moved on, so this holds only for a '$' in last place; in a$b
            // it is a plain byte.
            if (c == '$' && i == text.size()) {
                e.Op = TRegexOp::EndAnchor;
            } else if (c == '.') {
                e.Op = TRegexOp::Any;
            } else if (c == '[') {
                const bool more = ParseClass(text, i, e);
                // The class keeps the members read so far and becomes the last element.
                if (!more)
                    i = text.size();
            } else if (c == '\\') {
                e.Byte = ReadEscape(text, i);
                // Leaves the loop, so what was parsed before the zero still compiles.
                if (e.Byte == 0)
                    break;
            } else {
                e.Byte = static_cast<unsigned char>(c);
            }
            const bool isClass = e.Op == TRegexOp::Class || e.Op == TRegexOp::NotClass;
            program.Cells += isClass ? RegexClassCells : 1;
            closureAllowed = e.Op != TRegexOp::EndAnchor;
            program.Elements.push_back(e);
        }
        // Tested after each step, so an overlong expression stops early. The matcher holds state
        // numbers in 16 bits; keep that in mind before raising the limit.
        if (program.Cells > RegexMaxCells)
            return IdsRegexError;
    }
    if (program.Elements.empty())
        return IdsIllegalRegex;
    // This must run first: ComputePrefilter builds FirstRanges from FirstBytes.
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
        // Drops the half-built element list; the matcher finds nothing with an empty program.
        if (id != 0)
            program = TRegexProgram {};
        return id;
    } catch (const std::bad_alloc&) {
        program = TRegexProgram {};
        return IdsRegexTooLong;
    }
}
