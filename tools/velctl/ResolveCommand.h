// velctl resolve [--keep] FILE: merges the conflict copies a sync tool left beside FILE into it,
// oldest first (three ways when a remembered base fits, else two), saves FILE through the
// document's safe save and only then removes the merged copies. One summary line per copy on
// standard error. Exit status 0 merged cleanly (or nothing to merge), 1 a conflict was kept as
// two notes, 2 error (nothing removed) or usage error.
#pragma once

// argv holds the arguments after "resolve".
int RunResolveCommand(int argc, char** argv);
