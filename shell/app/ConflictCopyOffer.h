// The offer, as a notes file opens, to merge in the conflict copies a sync tool left beside it.
// One question for all copies; on Yes each is merged note by note and the document saved, and
// a copy is removed only once the save holds its notes.
#pragma once

class TVelDocument;
struct TDocumentWiring;

// Asks about doc's conflict copies, if it has any; what was done is told in a message box.
void OfferConflictCopies(TVelDocument& doc, const TDocumentWiring& wiring);
