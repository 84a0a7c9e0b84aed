// Merging a sync tool's conflict copy into the document of the file it was left beside: the
// base comes from the merge-base memory when it knows one, and the merge is checked afterwards
// to hold every note the copy made or changed, so a copy is only ever removed once its notes
// are in the document. Used by velctl resolve and by the desktop's offer at open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/NoteMerge.h"
#include "model/TNoteArray.h"

class TVelDocument;

struct TCopyMerge {
    TMergeCounts Counts;
    bool Kept = true; // every note the copy made or changed is in the document
};

// Merges theirs (the copy's notes, read by the caller) into doc, the document of file;
// fileVersion holds the fingerprints of the file's notes as read, and when the time the copy's
// name tells (seconds since 1970), for the titles of conflicts.
TCopyMerge MergeConflictCopy(TVelDocument& doc, const std::string& file,
    const std::vector<TNoteFingerprint>& fileVersion, TNoteArray& theirs, int64_t when);
