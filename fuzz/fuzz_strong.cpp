// Feeds the version-6 reader two kinds of input. With the first byte even, the rest is a whole
// file, for the checks before and between the records. With it odd, the rest is records of
// plain bytes (each a length byte, then that many bytes), sealed under the fuzzer's password so
// that the reader gets past authentication to the notes inside. Whatever reads is written back
// and must read again. The fuzz build's records are small (StrongFormat.h), so inputs of a few
// records already run the pipelined reader and writer.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "formats/StrongFormat.h"
#include "formats/TVelFile.h"
#include "fuzz/TFuzzScratch.h"
#include "tests/formats/TStrongFileBuilder.h"

namespace {

constexpr const char* Password = "fuzz";

std::string SealedRecords(const uint8_t* data, size_t size, uint8_t flags)
{
    std::vector<std::string> records;
    for (size_t at = 0; at < size;) {
        const size_t length = data[at++];
        const size_t n = std::min<size_t>(length, size - at);
        records.emplace_back(reinterpret_cast<const char*>(data + at), n);
        at += n;
    }
    TStrongFileBuilder builder;
    builder.Password = Password;
    builder.MarkFinal = (flags & 2) == 0;
    if (flags & 4)
        builder.Encoding = 65001;
    return builder.Build(records);
}

int Read(TVelFile& file, const std::string& path)
{
    file.AskPassword = [](std::string& password) {
        password = Password;
        return true;
    };
    return file.ReadNative(path).FileCode;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TFuzzScratch scratch("fuzz_strong");
    if (size == 0)
        return 0;
    const std::string input = data[0] & 1
        ? SealedRecords(data + 1, size - 1, data[0])
        : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!scratch.WriteInput(reinterpret_cast<const uint8_t*>(input.data()), input.size()))
        return 0;

    TVelFile file;
    const int result = Read(file, scratch.Input);
    // Only a version-6 stream hands on nothing when it fails; the older layouts keep the notes
    // read before the damage, as they always have.
    const bool strong
        = input.size() >= 6 && IsStrongHeader(std::span<const char, 6>(input.data(), 6));
    if (strong && result != frOk && file.Notes.Count() != 0)
        std::abort(); // a failed stream must hand on no note
    if (result == frOk) {
        file.KeyCosts = CheapKeyCosts;
        TVelFile again;
        file.TakeNotesFrom(file.Notes);
        if (file.WriteNative(scratch.Output).FileCode != frOk || Read(again, scratch.Output) != frOk
            || again.Notes.Count() != file.Notes.Count())
            std::abort(); // what the writer wrote must read back
        again.Notes.Flush();
    }
    file.Notes.Flush();
    return 0;
}
