// Feeds arbitrary bytes to the CSV reader, which must never fail, then writes what it produced
// and checks that the written file reads back as the same notes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/TVelFile.h"
#include "fuzz/TFuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TFuzzScratch scratch("fuzz_csv");
    if (!scratch.WriteInput(data, size))
        return 0;

    TVelFile file;
    if (file.ReadCsv(scratch.Input).FileCode != frOk)
        std::abort();
    TVelFile again;
    file.TakeNotesFrom(file.Notes);
    if (file.WriteCsv(scratch.Output).FileCode != frOk
        || again.ReadCsv(scratch.Output).FileCode != frOk
        || again.Notes.Count() != file.Notes.Count())
        std::abort();
    // Read fields never hold a line break, so what was read survives writing unchanged.
    for (unsigned i = 0; i < file.Notes.Count(); ++i)
        if (file.Notes.At(i)->Title() != again.Notes.At(i)->Title()
            || file.Notes.At(i)->Text() != again.Notes.At(i)->Text())
            std::abort();
    again.Notes.Flush();
    file.Notes.Flush();
    return 0;
}
