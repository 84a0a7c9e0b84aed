// Feeds arbitrary bytes to the native reader, then writes what it produced and reads that back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "formats/TVelFile.h"

namespace {

std::string TempPath(const char* what)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/fuzz_native." + std::to_string(getpid()) + what;
}

void Discard(TVelFile& file)
{
    file.Notes.Flush(TShouldDelete::Yes);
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
    const std::string& input = scratch.Input;
    const std::string& output = scratch.Output;
    FILE* f = std::fopen(input.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TVelFile file;
    file.AskPassword = [](std::string& password) {
        password = "fuzz";
        return true;
    };
    const int result = file.ReadNative(input);
    if (result == frOk || file.Notes.Count() > 0) {
        const int written = file.WriteNative(output);
        TVelFile again;
        again.AskPassword = file.AskPassword;
        if (written == frOk && again.ReadNative(output) != frOk)
            std::abort(); // what the writer wrote must read back
        Discard(again);
    }
    Discard(file);
    return 0;
}
