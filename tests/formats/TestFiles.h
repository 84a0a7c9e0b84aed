// Scratch files for the file-layer tests: a private temporary directory removed afterwards,
// whole-file reads and writes of raw bytes, and notes read or written by one of the readers.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/TVelFile.h"

// Gives each test its own directory and deletes it with all its contents on destruction, so
// declare it before streams that use its files.
class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veltest.XXXXXX").string();
        // mkdtemp replaces the X's in place, so the pattern must be writable and afterwards holds
        // the real name.
        if (!mkdtemp(pattern.data()))
            std::abort();
        Root = pattern;
    }
    ~TTempDir()
    {
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing from the
        // destructor.
        std::filesystem::remove_all(Root, ignored);
    }
    std::string Path(const std::string& name) const { return (Root / name).string(); }
    const std::filesystem::path& Dir() const { return Root; }

private:
    std::filesystem::path Root;
};

inline std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Every regular file under dir whose bytes hold text: where a secret leaked to.
inline std::vector<std::string> FilesHolding(
    const std::filesystem::path& dir, std::string_view text)
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ignored))
        if (entry.is_regular_file()
            && ReadBytes(entry.path().string()).find(text) != std::string::npos)
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string TestData(const std::string& name)
{
    return std::string(VEL_TEST_DATA) + "/" + name;
}

// Notes as (title, text) pairs, in list order.
using TNotes = std::vector<std::pair<std::string, std::string>>;
using TFileOperation = TKResult (TVelFile::*)(const std::string& path);

// status: where the progress goes; null shows it nowhere.
inline std::pair<int, TNotes> ReadWith(
    TFileOperation reader, const std::string& path, TKDesktop* status = nullptr)
{
    TVelFile file;
    file.Status = status;
    const int result = (file.*reader)(path).FileCode;
    TNotes notes;
    for (const TVelNote* note : file.Notes)
        notes.emplace_back(note->Title(), note->Text());
    file.Notes.Flush();
    return { result, notes };
}

inline int WriteWith(TFileOperation writer, const std::string& path, const TNotes& notes,
    TKDesktop* status = nullptr)
{
    TNoteArray owned;
    for (const auto& [title, text] : notes)
        owned.Add(std::make_unique<TVelNote>(title, text));
    TVelFile file;
    file.Status = status;
    file.TakeNotesFrom(owned);
    return (file.*writer)(path).FileCode;
}
