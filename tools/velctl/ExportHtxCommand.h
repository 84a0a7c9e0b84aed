// velctl export-htx FILE: opens the notes file FILE (native, card file or CSV, by extension) and
// writes its HTX export beside it, as the Vel2HTX add-on does. Messages go to standard error.
// Exit status 0 written, 1 the file could not be read or exported, 2 usage error.
#pragma once

// argv holds the arguments after "export-htx".
int RunExportHtxCommand(int argc, char** argv);
