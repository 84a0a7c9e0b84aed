/*
 * Finds the copies that sync tools leave beside a file when two machines changed it, and dates
 * each one. A candidate's name is stripped of the original's stem and extension, and the middle
 * part is tried against each tool's pattern in turn. The directory search keeps the user's own
 * regular files among the matches and takes the time from the name, or from the file's
 * modification time when the name gives none. Names are read as local time, and the list comes
 * back oldest first.
 */
#include "document/SyncConflicts.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name split at its last dot, as sync tools split it: "notes.vel" -> "notes", ".vel". A
// leading dot starts a name, not an extension.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return { name, {} };
    return { name.substr(0, dot), name.substr(dot) };
}

bool Digits(std::string_view text, size_t count)
{
    return text.size() == count
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits)
{
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// Checks ranges, not the calendar: 31 February passes, and mktime later carries it over into
// March. The clock needs no lower bounds, as fields read from digits are never negative; 60 admits
// a leap second.
bool Plausible(const TConflictTime& t)
{
    return t.Month >= 1 && t.Month <= 12 && t.Day >= 1 && t.Day <= 31 && t.Hour <= 23
        && t.Minute <= 59 && t.Second <= 60;
}

// "20270103" and "101500".
std::optional<TConflictTime> CompactTime(std::string_view date, std::string_view clock)
{
    if (!Digits(date, 8) || !Digits(clock, 6))
        return std::nullopt;
    TConflictTime t { Number(date.substr(0, 4)), Number(date.substr(4, 2)),
        Number(date.substr(6, 2)), Number(clock.substr(0, 2)), Number(clock.substr(2, 2)),
        Number(clock.substr(4, 2)), true };
    return Plausible(t) ? std::optional(t) : std::nullopt;
}

// "2027-01-03", optionally followed by " 101500".
std::optional<TConflictTime> DashedTime(std::string_view text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !Digits(text.substr(0, 4), 4)
        || !Digits(text.substr(5, 2), 2) || !Digits(text.substr(8, 2), 2))
        return std::nullopt;
    TConflictTime t { Number(text.substr(0, 4)), Number(text.substr(5, 2)),
        Number(text.substr(8, 2)) };
    // Ten characters of date, a space and six of clock make 17. Any length other than that or 10
    // is refused, so trailing text is not ignored.
    if (text.size() == 17 && text[10] == ' ' && Digits(text.substr(11), 6)) {
        t.Hour = Number(text.substr(11, 2));
        t.Minute = Number(text.substr(13, 2));
        t.Second = Number(text.substr(15, 2));
        t.HasClock = true;
    } else if (text.size() != 10) {
        return std::nullopt;
    }
    return Plausible(t) ? std::optional(t) : std::nullopt;
}

// ".sync-conflict-20270103-101500-ABCDEFG" after the stem.
std::optional<TConflictName> Syncthing(std::string_view middle)
{
    constexpr std::string_view prefix = ".sync-conflict-";
    if (!middle.starts_with(prefix))
        return std::nullopt;
    middle.remove_prefix(prefix.size());
    // Eight date digits, a dash, six clock digits, a dash and seven characters of id: 23 in all,
    // with the dashes at 8 and 15 and the id from 16.
    if (middle.size() != 8 + 1 + 6 + 1 + 7 || middle[8] != '-' || middle[15] != '-')
        return std::nullopt;
    const std::string_view id = middle.substr(16);
    if (!std::all_of(id.begin(), id.end(),
            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
        return std::nullopt;
    const std::optional<TConflictTime> time = CompactTime(middle.substr(0, 8), middle.substr(9, 6));
    if (!time)
        return std::nullopt;
    return TConflictName { TSyncTool::Syncthing, time };
}

// "_conflict-20270103-101500" after the stem.
std::optional<TConflictName> OwnCloudOld(std::string_view middle)
{
    constexpr std::string_view prefix = "_conflict-";
    if (!middle.starts_with(prefix))
        return std::nullopt;
    middle.remove_prefix(prefix.size());
    if (middle.size() != 15 || middle[8] != '-')
        return std::nullopt;
    const std::optional<TConflictTime> time = CompactTime(middle.substr(0, 8), middle.substr(9));
    if (!time)
        return std::nullopt;
    return TConflictName { TSyncTool::OwnCloudOld, time };
}

// " (conflicted copy 2027-01-03 101500)" or " (Alice's conflicted copy 2027-01-03)" after the
// stem; Dropbox may number further copies of one day: "(… 2027-01-03 (1))".
std::optional<TConflictName> Parenthesised(std::string_view middle)
{
    if (!middle.starts_with(" (") || !middle.ends_with(")"))
        return std::nullopt;
    // The two tests above can hold together only for three characters or more, so the length
    // cannot wrap below zero.
    std::string_view inner = middle.substr(2, middle.size() - 3);
    constexpr std::string_view marker = "conflicted copy";
    const size_t at = inner.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view after = inner.substr(at + marker.size());
    // A space and the 17 characters of date and clock make 18. With words before the marker, or
    // without a clock, the name goes on to the Dropbox form.
    if (at == 0 && after.size() == 18 && after[0] == ' ') {
        if (const std::optional<TConflictTime> time = DashedTime(after.substr(1));
            time && time->HasClock)
            return TConflictName { TSyncTool::Nextcloud, time };
    }
    // The outer bracket is already gone, so " 2027-01-03 (1)" still ends in one; cutting at the
    // last " (" leaves the 11 characters tested below.
    if (after.ends_with(")")) {
        const size_t open = after.rfind(" (");
        if (open != std::string_view::npos)
            after = after.substr(0, open);
    }
    // A missing or unreadable date does not reject the name: Time stays empty and the search falls
    // back to the modification time.
    TConflictName name { TSyncTool::Dropbox, std::nullopt };
    if (after.size() == 11 && after[0] == ' ')
        name.Time = DashedTime(after.substr(1));
    return name;
}

int64_t LocalSeconds(const TConflictTime& t)
{
    std::tm parts {};
    // A tm counts years from 1900 and months from 0, so January 2027 becomes 127 and 0.
    parts.tm_year = t.Year - 1900;
    parts.tm_mon = t.Month - 1;
    parts.tm_mday = t.Day;
    parts.tm_hour = t.Hour;
    parts.tm_min = t.Minute;
    parts.tm_sec = t.Second;
    // Negative makes mktime work out whether summer time applied; 0 would put summer times an hour
    // off.
    parts.tm_isdst = -1;
    return int64_t(std::mktime(&parts));
}

} // namespace

std::optional<TConflictName> ParseConflictName(
    std::string_view original, std::string_view candidate)
{
    const auto [stem, extension] = SplitExtension(original);
    // A strictly longer candidate keeps stem and extension from overlapping. For the original
    // "a.b.b", the name "a.b" both starts with the stem "a.b" and ends with ".b", yet 3 - 3 - 2
    // would wrap. The test also excludes the original itself.
    if (stem.empty() || candidate.size() <= original.size() || !candidate.starts_with(stem)
        || !candidate.ends_with(extension))
        return std::nullopt;
    const std::string_view middle
        = candidate.substr(stem.size(), candidate.size() - stem.size() - extension.size());
    if (std::optional<TConflictName> name = Syncthing(middle))
        return name;
    if (std::optional<TConflictName> name = OwnCloudOld(middle))
        return name;
    return Parenthesised(middle);
}

std::vector<TConflictCopy> FindConflictCopies(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Keeps its slash, so an entry's name can simply be appended; a bare file name leaves it
    // empty, and "." is opened instead.
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string original = path.substr(directory.size());
    std::vector<TConflictCopy> copies;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return copies;
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<TConflictName> name = ParseConflictName(original, entry->d_name);
        if (!name)
            continue;
        TConflictCopy copy { directory + entry->d_name, *name };
        struct stat info;
        // lstat looks at the entry itself, so a symbolic link is skipped, as are directories,
        // other users' files and entries gone since they were listed.
        if (::lstat(copy.Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != user)
            continue;
        copy.Modified = info.st_mtim.tv_sec;
        copy.When = name->Time ? LocalSeconds(*name->Time) : copy.Modified;
        copies.push_back(std::move(copy));
    }
    ::closedir(dir);
    // Equal times are ordered by path, so the result does not depend on the order readdir gives.
    std::sort(copies.begin(), copies.end(), [](const TConflictCopy& a, const TConflictCopy& b) {
        return a.When != b.When ? a.When < b.When : a.Path < b.Path;
    });
    return copies;
}
