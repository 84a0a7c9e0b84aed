// The conflict copies sync tools leave beside a file that two machines changed at once: each
// tool keeps the losing version under a name of its own beside the original. Finding them is a
// directory scan by name; the caller merges and removes them. Nothing here owns files.
//
//   for (const TConflictCopy& copy : FindConflictCopies("/home/me/Sync/notes.vel"))
//       Merge(copy.Path);   // oldest first
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TSyncTool {
    Syncthing, // notes.sync-conflict-20270103-101500-ABCDEFG.vel
    Nextcloud, // notes (conflicted copy 2027-01-03 101500).vel (also ownCloud's)
    OwnCloudOld, // notes_conflict-20270103-101500.vel (ownCloud's older clients)
    Dropbox, // notes (Alice's conflicted copy 2027-01-03).vel
};

// When the copy was made, as its name tells it, in the local time of the machine that named it.
struct TConflictTime {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0;
    bool HasClock = false; // Dropbox names only the day
    bool operator==(const TConflictTime&) const = default;
};

struct TConflictName {
    TSyncTool Tool = TSyncTool::Syncthing;
    std::optional<TConflictTime> Time;
};

// Whether candidate (a file name, no directory) is a sync tool's conflict copy of the file named
// original, and what its name tells.
std::optional<TConflictName> ParseConflictName(
    std::string_view original, std::string_view candidate);

struct TConflictCopy {
    std::string Path;
    TConflictName Name;
    int64_t Modified = 0; // seconds since 1970
    // Seconds since 1970 of the name's time read as local time, else Modified: the order.
    int64_t When = 0;
};

// The conflict copies of path in its directory: the user's own regular files only (no links),
// oldest first. Empty when there are none or the directory cannot be read.
std::vector<TConflictCopy> FindConflictCopies(const std::string& path);
