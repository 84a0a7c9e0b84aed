// velctl export-htx [-o OUT] FILE: opens the notes file FILE (native, card file or CSV) and
// writes its HTX export as the Vel2HTX add-on does: beside FILE, to OUT, or with FILE or OUT
// "-" through standard input and output. Messages go to standard error.
// Exit status 0 written, 1 the file could not be read or exported, 2 usage error.
#pragma once

// argv holds the arguments after "export-htx".
int RunExportHtxCommand(int argc, char** argv);
