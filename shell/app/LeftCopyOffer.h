// The offer of the autosave copies an earlier run left behind: one question per copy, naming
// its file (or the copy, when the file is not known) and when it was written, answered Open
// Copy (it opens read-only; Save As starts on its file), Discard (it is deleted) or Later (it
// stays, and is asked about again when its file next opens). A file's copy is asked about as
// the file opens, before it is read; the others at a start without a file.
#pragma once

#include <QWidget>
#include <functional>

#include "document/FileSafety.h"

enum class TLeftCopyChoice { Open, Discard, Later };

// The question as a message box over owner; Enter opens the copy, Escape leaves it for later.
TLeftCopyChoice AskAboutLeftCopy(QWidget* owner, const TLeftCopy& copy);
