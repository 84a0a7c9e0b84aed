// Scratch files for the file-layer tests: a private temporary directory removed afterwards, and
// whole-file reads and writes of raw bytes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veltest.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Root = pattern;
    }
    ~TTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }
    std::string Path(const std::string& name) const { return (Root / name).string(); }
    const std::filesystem::path& Dir() const { return Root; }

private:
    std::filesystem::path Root;
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string TestData(const std::string& name)
{
    return std::string(VEL_TEST_DATA) + "/" + name;
}
