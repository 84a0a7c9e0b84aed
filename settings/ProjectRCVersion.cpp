/*
 * Answers version queries from texts compiled into the program. The constructor fills Block with
 * paths built by EntryPath, and the public getters go through Query, which builds the same path
 * again. Both use Translation, so changing that public field after construction makes the lookups
 * miss.
 */
#include "settings/ProjectRCVersion.h"

#include <cstdio>

#include "resources/Version.h"

namespace {

std::string EntryPath(uint32_t translation, std::string_view entry)
{
    char prefix[40];
    // Eight hex digits with leading zeros: 0x040904B0 gives "\StringFileInfo\040904b0\". That
    // prefix is 25 characters plus the terminating zero, well within the 40 bytes.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%08lx\\",
        static_cast<unsigned long>(translation));
    return prefix + std::string(entry);
}

} // namespace

ProjectRCVersion::ProjectRCVersion(std::string_view)
    : Translation((uint32_t(VEL_VERSION_LANGUAGE) << 16) | uint32_t(VEL_VERSION_CODEPAGE))
    , Block(std::make_unique<std::map<std::string, std::string>>())
{
    const std::pair<const char*, const char*> entries[] = {
        { "ProductName", VEL_PRODUCT_NAME },
        { "ProductVersion", VEL_PRODUCT_VERSION },
        { "LegalCopyright", VEL_LEGAL_COPYRIGHT },
        { "SpecialBuild", VEL_SPECIAL_BUILD },
    };
    for (const auto& [name, text] : entries)
        if (text[0]) // an empty entry is left out of the block, as a resource compiler does
            (*Block)[EntryPath(Translation, name)] = text;
}

std::optional<std::string> ProjectRCVersion::Query(std::string_view entry) const
{
    if (!Block)
        return std::nullopt;
    // An entry left out as empty is reported as nullopt, not as an empty string.
    auto it = Block->find(EntryPath(Translation, entry));
    if (it == Block->end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> ProjectRCVersion::ProductName() const
{
    return Query("ProductName");
}

std::optional<std::string> ProjectRCVersion::ProductVersion() const
{
    return Query("ProductVersion");
}

std::optional<std::string> ProjectRCVersion::LegalCopyright() const
{
    return Query("LegalCopyright");
}

std::optional<std::string> ProjectRCVersion::SpecialBuild() const
{
    return Query("SpecialBuild");
}
