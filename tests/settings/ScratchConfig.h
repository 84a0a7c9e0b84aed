// A private $XDG_CONFIG_HOME for one test: created empty, removed afterwards, so no test ever
// touches the real home. Also unsets VEL_SETTINGS and HOME's influence.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

// The environment belongs to the process, so of two live objects the later one decides where
// settings go. The variables are not put back on destruction.
class TScratchConfig {
public:
    TScratchConfig()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "vel-config-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer.
        Dir = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
        ::unsetenv("VEL_SETTINGS");
    }
    ~TScratchConfig()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }

    std::string Path(const std::string& relative) const { return Dir + "/" + relative; }
    std::string RegistryFile() const { return Path("Kestrel/Vel/1.0.reg"); }
    std::string ProfileFile() const { return Path("kestrel.ini"); }

    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string& path, const std::string& text)
    {
        // ofstream creates no directories, so the parents must come first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static unsigned Mode(const std::string& path)
    {
        // Zeroed, so a failed stat gives mode 0.
        struct stat st { };
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }

    std::string Dir;
};
