// The merge-base memory: after Vel or velctl writes a notes file that a sync tool carries, it
// keeps the fingerprints of the version it wrote, and of the version that write started from,
// in the state folder ($XDG_STATE_HOME/vel/bases, one small record per file, named from a hash
// of its canonical path). When a sync tool later leaves a conflict copy, the record gives the
// merge a base. The records are the only state; a damaged or foreign one counts as none.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/NoteMerge.h"

// Whether path lies in a folder a sync tool carries: an ancestor directory holds Syncthing's
// .stfolder, Nextcloud's or ownCloud's .sync, .owncloudsync.log, .nextcloudsync.log,
// ._sync_*.db or .sync_*.db, or Dropbox's .dropbox or .dropbox.cache.
bool LooksSynced(const std::string& path);

// Fingerprints of notes, in their order.
std::vector<TNoteFingerprint> FingerprintsOf(std::span<const TVelNote* const> notes);

// Whether the notes of a document may be remembered at all. Fingerprints of an encrypted
// document's notes are never written: a short secret note could be found from its hash.
enum class TBaseSecrecy { Plain, Encrypted };

// What the record of a file holds.
struct TRememberedVersion {
    std::vector<TNoteFingerprint> Written; // the version last written
    // The last version that came from elsewhere before this machine's writes, when known.
    std::optional<std::vector<TNoteFingerprint>> Parent;
};

// Remembers notes as the version just written to path. start (may be null: a new file) is the
// version the write was made from; the record's parent becomes start, unless start is the
// version last written here, when the parent stays what it was (see the .cpp). An encrypted
// document's record is removed instead. Shows nothing; false when the record could not be
// written (the next merge is then two-way).
bool RememberWrittenVersion(const std::string& path, std::span<const TVelNote* const> notes,
    const std::vector<TNoteFingerprint>* start, TBaseSecrecy secrecy);
// The record of path, or none (never written, damaged, or of another file).
std::optional<TRememberedVersion> RecallWrittenVersion(const std::string& path);
void ForgetWrittenVersion(const std::string& path);

// The base to merge a conflict copy (theirs) into the file (ours) with, or none for a two-way
// merge. The last version written here is one side of most conflicts (this machine's own
// change), and then it is no common ancestor; the version that write started from is.
std::optional<std::vector<TNoteFingerprint>> MergeBaseFor(const std::string& path,
    std::span<const TNoteFingerprint> ours, std::span<const TNoteFingerprint> theirs);

// The file of path's record ("…/vel/bases/<16 hex digits>.base"); empty without a state
// folder. For tests and diagnostics.
std::string BaseRecordPath(const std::string& path);
