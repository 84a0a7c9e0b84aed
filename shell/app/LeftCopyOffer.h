// The offer at start of the autosave copies an earlier run left behind: one question per copy,
// naming its file (or the copy, when the file is not known) and when it was written, answered
// Open Copy (it opens read-only; Save As keeps it), Discard (it is deleted) or Later (it stays
// and is offered again at the next start). Asked before the command line's file opens, since
// the first autosave of that file would write over its copy.
#pragma once

#include <QWidget>
#include <functional>

#include "document/FileSafety.h"

enum class TLeftCopyChoice { Open, Discard, Later };

// The question as a message box over owner; Enter opens the copy, Escape leaves it for later.
TLeftCopyChoice AskAboutLeftCopy(QWidget* owner, const TLeftCopy& copy);
