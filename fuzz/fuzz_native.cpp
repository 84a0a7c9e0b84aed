// Feeds arbitrary bytes to the native reader, then writes what it produced and reads that back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/TVelFile.h"
#include "fuzz/TFuzzScratch.h"

namespace {

void Discard(TVelFile& file)
{
    file.Notes.Flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TFuzzScratch scratch("fuzz_native");
    const std::string& input = scratch.Input;
    const std::string& output = scratch.Output;
    if (!scratch.WriteInput(data, size))
        return 0;

    TVelFile file;
    file.AskPassword = [](std::string& password) {
        password = "fuzz";
        return true;
    };
    const int result = file.ReadNative(input).FileCode;
    if (result == frOk || file.Notes.Count() > 0) {
        file.TakeNotesFrom(file.Notes);
        const int written = file.WriteNative(output).FileCode;
        TVelFile again;
        again.AskPassword = file.AskPassword;
        if (written == frOk && again.ReadNative(output).FileCode != frOk)
            std::abort(); // what the writer wrote must read back
        Discard(again);
    }
    Discard(file);
    return 0;
}
