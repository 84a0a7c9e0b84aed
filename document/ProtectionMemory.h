// The per-file memory of protection: after Vel or velctl saves a notes file, the level it wrote
// is kept in the state folder ($XDG_STATE_HOME/vel/protection, one small record per file, named
// from a hash of its canonical path), so a file later found less protected than that (swapped
// for a legacy or plain one) is told to the user before its notes are shown. The records are
// the only state; a damaged or foreign one counts as none.
#pragma once

#include <optional>
#include <string>

#include "formats/TProtection.h"

// The level last written to the file at path, or none when nothing is remembered.
std::optional<TProtectionLevel> RememberedProtection(const std::string& path);
// Keeps level as the one last written to path. A plain file with no record gets none, so plain
// files leave no trace; failures are silent, the record being advice only.
void RememberProtection(const std::string& path, TProtectionLevel level);
