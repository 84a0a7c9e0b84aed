/*
 * Stores and reads back one small text record per notes file, holding the protection level last
 * written to it. Both entry points canonicalise the path and derive the record's name from the
 * result, so they must agree on that step to find the same record. Reading passes a size limit and
 * a strict parse, and whatever fails either counts as nothing remembered. Writing looks at the old
 * record first and saves only when there is something new to keep.
 */
#include "document/ProtectionMemory.h"

#include <cstdio>
#include <string_view>

#include <sys/stat.h>
#include <xxhash.h>

#include "document/FileSafety.h"
#include "platform/ConfigFiles.h"
#include "platform/TKSafeSave.h"

namespace {

constexpr std::string_view Magic = "vel-protection 1\n";
constexpr size_t MaxRecord = 8192; // a path and a word: anything larger is not ours

std::string ProtectionDirectory()
{
    const std::string& state = StateDirectory();
    // "." stands for no state folder (no HOME): nothing is remembered then.
    return state.empty() || state == "." ? std::string() : state + "/protection";
}

// Hashing gives a name of fixed length without slashes, whatever the path holds; an empty result
// tells both callers that there is nowhere to remember.
std::string RecordName(const std::string& canonical)
{
    const std::string directory = ProtectionDirectory();
    if (directory.empty())
        return {};
    const XXH128_hash_t hash = XXH3_128bits(canonical.data(), canonical.size());
    // Two 64-bit halves of 16 hex digits each and the terminating zero: 16 + 16 + 1 = 33.
    char name[33];
    std::snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
        static_cast<unsigned long long>(hash.low64));
    return directory + "/" + name;
}

constexpr std::string_view LevelWord(TProtectionLevel level)
{
    switch (level) {
    case TProtectionLevel::Strong:
        return "strong";
    case TProtectionLevel::Legacy:
        return "legacy";
    case TProtectionLevel::None:
        break;
    }
    return "none";
}

// The record: the magic line, the canonical path (a hash collision names another file), the
// level's word.
std::optional<TProtectionLevel> ParseRecord(std::string_view text, const std::string& canonical)
{
    if (!text.starts_with(Magic))
        return std::nullopt;
    text.remove_prefix(Magic.size());
    const size_t pathEnd = text.find('\n');
    if (pathEnd == std::string_view::npos || text.substr(0, pathEnd) != canonical)
        return std::nullopt;
    text.remove_prefix(pathEnd + 1);
    // What remains must be exactly one word and its newline, so a record cut short after "stro" or
    // one with text added yields nothing.
    for (const TProtectionLevel level :
        { TProtectionLevel::None, TProtectionLevel::Legacy, TProtectionLevel::Strong })
        if (text == std::string(LevelWord(level)) + "\n")
            return level;
    return std::nullopt;
}

std::optional<std::string> ReadRecord(const std::string& name)
{
    FILE* f = std::fopen(name.c_str(), "rbe");
    if (!f)
        return std::nullopt;
    // One byte beyond the limit is asked for, to tell a full record of 8192 bytes from a longer
    // one, which reads as 8193 and is refused.
    std::string text(MaxRecord + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    if (text.size() > MaxRecord)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<TProtectionLevel> RememberedProtection(const std::string& path)
{
    const std::string canonical = CanonicalPath(path);
    const std::string name = RecordName(canonical);
    if (name.empty())
        return std::nullopt;
    const std::optional<std::string> text = ReadRecord(name);
    return text ? ParseRecord(*text, canonical) : std::nullopt;
}

void RememberProtection(const std::string& path, TProtectionLevel level)
{
    const std::string canonical = CanonicalPath(path);
    const std::string name = RecordName(canonical);
    if (name.empty())
        return;
    const std::optional<TProtectionLevel> known = [&]() -> std::optional<TProtectionLevel> {
        const std::optional<std::string> text = ReadRecord(name);
        return text ? ParseRecord(*text, canonical) : std::nullopt;
    }();
    // None is still written over a known Legacy or Strong record; otherwise a file since saved as
    // plain would keep its old, higher level.
    if (known == level || (!known && level == TProtectionLevel::None))
        return;
    if (!MakeConfigDirs(name))
        return;
    TSaveOptions options;
    options.Mode = 0600;
    options.Links = TSaveOptions::TLinks::Replace;
    TKSafeSave save(name, std::move(options));
    const std::string text
        = std::string(Magic) + canonical + "\n" + std::string(LevelWord(level)) + "\n";
    if (!save.Begin() || !save.Write(text) || !save.Commit())
        return;
}
