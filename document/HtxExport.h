// The "Vel2HTX" export: writes the notes of a document as the source text of a hypertext
// document beside the notes file (extension ".htx"). Each note is a topic; notes titled "!!..."
// are left out, and the "!!DEFINITIONS" note's text goes into the preamble.
#pragma once

#include <memory>

class TVelDocument;
class TAddOn;
class TKFileSystem;

// True when the file was written, also after an invalid note ended the export early; false
// after the failure was shown on the document's desktop (TDocument::User). A document without notes
// writes nothing and gives true. The file is replaced safely and never when it is the notes file
// itself; a failed write leaves the previous export (or none) in place.
bool ExportHtx(const TVelDocument& document);
bool ExportHtx(const TVelDocument& document, TKFileSystem& fs);

// The add-on that runs ExportHtx on the view's document.
std::unique_ptr<TAddOn> MakeHtxAddOn();
