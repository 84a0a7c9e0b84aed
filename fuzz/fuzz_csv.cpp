// Feeds arbitrary bytes to the CSV reader, which must never fail, then writes what it produced
// and checks that the written file reads back as the same notes.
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
    return std::string(dir ? dir : "/tmp") + "/fuzz_csv." + std::to_string(getpid()) + what;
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
    if (file.ReadCsv(scratch.Input) != frOk)
        std::abort();
    TVelFile again;
    if (file.WriteCsv(scratch.Output) != frOk || again.ReadCsv(scratch.Output) != frOk
        || again.Notes.Count() != file.Notes.Count())
        std::abort();
    // Read fields never hold a line break, so what was read survives writing unchanged.
    for (unsigned i = 0; i < file.Notes.Count(); ++i)
        if (file.Notes.At(i)->Title() != again.Notes.At(i)->Title()
            || file.Notes.At(i)->Text() != again.Notes.At(i)->Text())
            std::abort();
    again.Notes.Flush(TShouldDelete::Yes);
    file.Notes.Flush(TShouldDelete::Yes);
    return 0;
}
