// velctl merge [--base BASE] OURS THEIRS [-o OUT], and velctl merge --git BASE OURS THEIRS as
// git's merge driver: the note-by-note merge of document/NoteMerge.h, written into OURS (or OUT)
// through the document's safe save, in OURS's format and protection.
// Exit status 0 merged cleanly, 1 merged with a conflict kept, 2 usage error or a file that
// could not be read or written.
#pragma once

#include "tools/velctl/CommandLine.h"

extern const TCommand MergeUsage;

// argv holds the arguments after "merge".
int RunMergeCommand(int argc, char** argv);
