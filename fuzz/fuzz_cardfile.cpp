// Feeds arbitrary bytes to the card-file reader (both layouts, objects included), then writes
// what it produced and reads that back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/TVelFile.h"
#include "fuzz/TFuzzScratch.h"
#include "platform/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TFuzzScratch scratch("fuzz_cardfile");
    if (!scratch.WriteInput(data, size))
        return 0;

    TVelFile file;
    const int result = file.ReadCardFile(scratch.Input).FileCode;
    if (result != frOk && result != frPicturesSkipped && result != frWrongFormat
        && result != frReadError)
        std::abort();
    // The notes' bytes as the file stores them (Windows-1252; in memory they are UTF-8).
    size_t textBytes = 0;
    for (const TVelNote* note : file.Notes)
        textBytes += Cp1252Size(note->Text()).value_or(0) + Cp1252Size(note->Title()).value_or(0);
    if (textBytes > size)
        std::abort(); // cards may not share bytes, so the notes never outgrow the file
    if (result == frOk || result == frPicturesSkipped) {
        const unsigned count = file.Notes.Count();
        TVelFile again;
        file.TakeNotesFrom(file.Notes);
        if (file.WriteCardFile(scratch.Output).FileCode != frOk
            || again.ReadCardFile(scratch.Output).FileCode != frOk || again.Notes.Count() != count)
            std::abort(); // what the writer wrote must read back
        again.Notes.Flush();
    }
    file.Notes.Flush();
    return 0;
}
