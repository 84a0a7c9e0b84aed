// Feeds arbitrary bytes to the card-file reader (both layouts, objects included), then writes
// what it produced and reads that back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "formats/TVelFile.h"

namespace {

std::string TempPath(const char* what)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/fuzz_cardfile." + std::to_string(getpid()) + what;
}

struct TScratch {
    std::string Input = TempPath(".in");
    std::string Output = TempPath(".out");
    ~TScratch()
    {
        unlink(Input.c_str());
        unlink(Output.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TScratch scratch;
    FILE* f = std::fopen(scratch.Input.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TVelFile file;
    const int result = file.ReadCardFile(scratch.Input);
    if (result != frOk && result != frPicturesSkipped && result != frWrongFormat
        && result != frReadError)
        std::abort();
    size_t textBytes = 0;
    for (const TVelNote* note : file.Notes)
        textBytes += note->Text().size() + note->Title().size();
    if (textBytes > size)
        std::abort(); // cards may not share bytes, so the notes never outgrow the file
    if (result == frOk || result == frPicturesSkipped) {
        const unsigned count = file.Notes.Count();
        TVelFile again;
        if (file.WriteCardFile(scratch.Output) != frOk || again.ReadCardFile(scratch.Output) != frOk
            || again.Notes.Count() != count)
            std::abort(); // what the writer wrote must read back
        again.Notes.Flush(TShouldDelete::Yes);
    }
    file.Notes.Flush(TShouldDelete::Yes);
    return 0;
}
