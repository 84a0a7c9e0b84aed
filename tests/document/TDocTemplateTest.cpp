/*
 * Checks how a document template decides whether a path belongs to it, and how its flags, its
 * visibility and the document it constructs relate to the template.
 */
#include "document/TDocTemplate.h"

#include <gtest/gtest.h>

#include "document/TDocument.h"

namespace {

TEST(TDocTemplate, MatchesFileNamesByFilter)
{
    // Only the file name is matched, ignoring letter case, so the .vel directory in
    // /a.vel/work.txt does not count. The ? needs exactly one character: notes.txt fits note?.txt,
    // note.txt does not.
    TDocTemplateT<TDocument> tpl("Notes", "*.vel;note?.txt", "VEL", "", dtAutoOpen);
    // clang-format off
    const struct { const char* Path; bool Match; } cases[] = {
        { "/home/u/work.vel", true },
        { "WORK.VEL", true },
        { "/a.vel/work.txt", false },
        { "/x/notes.txt", true },
        { "/x/note.txt", false },
        { "/x/work.vel.bak", false },
        { ".vel", true },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(tpl.MatchesPath(c.Path), c.Match) << c.Path;
}

TEST(TDocTemplate, FlagsAndConstruction)
{
    TDocTemplateT<TDocument> tpl("Notes", "*.vel", "VEL", "", dtAutoOpen);
    EXPECT_TRUE(tpl.IsVisible());
    tpl.SetHidden(true);
    tpl.SetSelected(true);
    EXPECT_FALSE(tpl.IsVisible());
    EXPECT_TRUE(tpl.IsSelected());
    EXPECT_TRUE(tpl.IsFlagSet(dtAutoOpen));
    auto doc = tpl.ConstructDoc();
    EXPECT_EQ(doc->GetTemplate(), &tpl);
}

} // namespace
