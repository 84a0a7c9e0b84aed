// velctl diff A B: the difference of two notes files note by note (notes removed, added and
// changed, with a unified line diff of each changed text), in UTF-8; velctl diff --textconv
// FILE: the notes as plain text for git's diff.vel.textconv; and git's external-diff form.
// Exit status as diff(1): 0 the same notes, 1 different, 2 trouble.
#pragma once

#include "tools/velctl/CommandLine.h"

extern const TCommand DiffUsage;

// argv holds the arguments after "diff".
int RunDiffCommand(int argc, char** argv);
