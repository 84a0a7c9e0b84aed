// The four document templates of notes files, registered in this order: native, card file,
// comma-separated and autosave. They live for the whole run; a document's file format is told
// by comparing its template with them (a document without one counts as native). Each also
// keeps, for the run, the file dialogs' choice of it and its last directory, as the document
// manager's one set of templates.
#pragma once

#include <array>

#include "document/TDocTemplate.h"

extern TDocTemplate& VelTemplate;
extern TDocTemplate& CardfileTemplate;
extern TDocTemplate& CsvTemplate;
extern TDocTemplate& AutosaveTemplate;

// All four in registration order.
const std::array<TDocTemplate*, 4>& DocTemplates();
