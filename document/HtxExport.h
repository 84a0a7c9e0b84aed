// The "Vel2HTX" export: writes the notes of a document as the source text of a hypertext
// document beside the notes file (extension ".htx"). Each note is a topic; notes titled "!!..."
// are left out, and the "!!DEFINITIONS" note's text goes into the preamble.
#pragma once

#include <memory>

#include "document/TAddOn.h"

class TVelDocument;
class TKFileSystem;

// Shows nothing (the caller does: ShowExportOutcome). Ok when the file was written, also after
// an invalid note ended the export early (a warning); else the result says what stopped it. A
// document without notes writes nothing and is Ok. The file is replaced safely and never when it
// is the notes file itself; a failed write leaves the previous export (or none) in place. The
// progress and the wait cursor go to the document's desktop (TDocument::User).
[[nodiscard]] TExportOutcome ExportHtx(const TVelDocument& document);
[[nodiscard]] TExportOutcome ExportHtx(const TVelDocument& document, TKFileSystem& fs);

// The add-on that runs ExportHtx on the view's document.
std::unique_ptr<TAddOn> MakeHtxAddOn();
