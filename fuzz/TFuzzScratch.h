// The two scratch files of a file-reader fuzz target: the input the reader is given, and the
// output its notes are written back to. Named per target and process; removed at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

class TFuzzScratch {
public:
    explicit TFuzzScratch(const char* target)
        : Input(Path(target, ".in"))
        , Output(Path(target, ".out"))
    {
    }
    ~TFuzzScratch()
    {
        unlink(Input.c_str());
        unlink(Output.c_str());
    }

    // Puts the fuzzer's bytes into the input file; false when it cannot be written.
    bool WriteInput(const uint8_t* data, size_t size) const
    {
        FILE* f = std::fopen(Input.c_str(), "wb");
        if (!f)
            return false;
        const bool written = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && written;
    }

    const std::string Input;
    const std::string Output;

private:
    static std::string Path(const char* target, const char* suffix)
    {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/" + target + "."
            + std::to_string(getpid()) + suffix;
    }
};
