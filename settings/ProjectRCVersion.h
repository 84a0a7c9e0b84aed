// The program's version information, for the About dialog: product name, product version, legal
// notice and special build. The entries come from the CMake project (resources/Version.h) and are
// looked up the way a version block is, under "\StringFileInfo\<translation>\<entry>".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ProjectRCVersion {
public:
    // The module is the program itself; its version information is compiled in.
    explicit ProjectRCVersion(std::string_view module = {});

    std::optional<std::string> ProductName() const;
    std::optional<std::string> ProductVersion() const;
    std::optional<std::string> LegalCopyright() const;
    std::optional<std::string> SpecialBuild() const;

    // Language identifier in the high half, code page in the low half.
    uint32_t Translation = 0;

private:
    std::optional<std::string> Query(std::string_view entry) const;

    // Block paths to texts; none without version information.
    std::unique_ptr<std::map<std::string, std::string>> Block;
};
