#include "tools/velctl/ExportHtxCommand.h"

#include <cstdio>

#include "formats/HtxExport.h"
#include "tools/velctl/NotesFile.h"

int RunExportHtxCommand(int argc, char** argv)
{
    if (argc != 1) {
        std::fputs("velctl: export-htx takes one file\nusage: velctl export-htx FILE\n", stderr);
        return 2;
    }
    const auto doc = OpenNotesFile(argv[0]);
    if (!doc)
        return 1;
    return ExportHtx(*doc) ? 0 : 1;
}
