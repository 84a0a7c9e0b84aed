#include "shell/app/VelApp.h"

#include <QFile>

#include "AppTestSupport.h"
#include "resources/CommandIds.h"
#include "shell/app/CommandLine.h"
#include "shell/app/CommandTable.h"
#include "shell/app/FileTypeRegistration.h"
#include "shell/app/THelpWindow.h"
#include "shell/app/VelAboutDlg.h"

using namespace apptest;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CommandLineTest, OnlyADashStartsASwitch)
{
    struct TCase {
        std::vector<std::string> Args;
        std::optional<std::string> File;
    };
    // clang-format off
    const TCase cases[] = {
        { {}, std::nullopt },
        { { "-x", "-y", "Notes.VEL", "other.vel" }, "/home/u/Notes.VEL" },
        { { "/x/A.vel", "b.vel" }, "/x/A.vel" },
        { { "./sub/../n.vel" }, "/home/u/n.vel" },
        { { "--", "-odd.vel" }, "/home/u/-odd.vel" },
        { { "-", "--screenshot=/tmp/s.png" }, std::nullopt },
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(ParseCommandLine(c.Args, "/home/u").File, c.File)
            << ::testing::PrintToString(c.Args);
    const TCommandLine line
        = ParseCommandLine({ "--version", "--screenshot=/tmp/s.png", "--help" }, "/");
    EXPECT_TRUE(line.Help && line.Version);
    EXPECT_EQ(line.Screenshot, "/tmp/s.png");
    EXPECT_EQ(VersionText(), "Vel 1.0\n");
}

TEST(FileTypeRegistrationTest, WritesTheTypeAndKeepsAnExistingDefault)
{
    TScratch scratch;
    TXdgDirectories dirs { scratch.Path("data"), scratch.Path("config"), scratch.Path("etc"),
        scratch.Path("share") };
    EXPECT_TRUE(RegisterFileType(dirs, "/opt/vel bin/vel"));
    EXPECT_NE(ReadFile(dirs.DataHome + "/mime/packages/vel.xml").find("*.vel"), std::string::npos);
    const std::string entry = ReadFile(dirs.DataHome + "/applications/vel.desktop");
    EXPECT_NE(entry.find("Exec=\"/opt/vel bin/vel\" %f"), std::string::npos);
    EXPECT_NE(
        ReadFile(dirs.ConfigHome + "/mimeapps.list").find("application/x-vel-notes=vel.desktop"),
        std::string::npos);

    // Another program's default stays, and the other lines of the list with it.
    const std::string other
        = "[Added Associations]\ntext/plain=a.desktop\n\n[Default Applications]\n"
          "application/x-vel-notes=other.desktop\n";
    std::ofstream(dirs.ConfigHome + "/mimeapps.list") << other;
    EXPECT_FALSE(RegisterFileType(dirs, "/usr/bin/vel"));
    EXPECT_EQ(ReadFile(dirs.ConfigHome + "/mimeapps.list"), other);
    // A system-wide default counts as well.
    std::filesystem::remove(dirs.ConfigHome + "/mimeapps.list");
    std::filesystem::create_directories(dirs.DataDirs + "/applications");
    std::ofstream(dirs.DataDirs + "/applications/mimeapps.list")
        << "[Default Applications]\napplication/x-vel-notes=sys.desktop\n";
    EXPECT_FALSE(RegisterFileType(dirs, "/usr/bin/vel"));
    EXPECT_FALSE(std::filesystem::exists(dirs.ConfigHome + "/mimeapps.list"));
}

TEST(HelpTest, EveryContextHasItsAnchor)
{
    TestApplication();
    std::vector<unsigned> contexts { 2001 };
    for (unsigned c = 1003; c <= 1016; ++c)
        contexts.push_back(c);
    for (const TMenuEntry& entry : MenuResource(100))
        if (entry.Kind == TMenuEntryKind::Item)
            contexts.push_back(unsigned(entry.Id));
    for (const TAccelEntry& accel : MenuTable::Accelerators)
        contexts.push_back(unsigned(accel.Id));
    for (unsigned c : contexts)
        EXPECT_EQ(THelpWindow::ContextUrl(c).fragment(), QString::number(c)) << c;
    EXPECT_TRUE(THelpWindow::ContextUrl(4242).isEmpty());
}

TEST(AboutTest, ProductLineComesFromTheVersionInformation)
{
    TestApplication();
    VelAboutDlg about(nullptr);
    EXPECT_EQ(about.ProductLine(), "Vel Version 1.0");
    EXPECT_FALSE(about.LegalNotice().isEmpty());
    EXPECT_TRUE(about.SpecialBuild().isEmpty());
}

class VelAppTest : public TAppFixture { };

TEST_F(VelAppTest, DroppedFileOpensWithoutJoiningTheRecentFiles)
{
    const std::string path = MakeNotesFile("dropped.vel", { "a" });
    App->OpenDropped(path);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), path);
    EXPECT_EQ(Docs().RecentFiles().Count(), 0u);
}

TEST_F(VelAppTest, PrintingStaysDisabledWithoutAPrinter)
{
    Docs().CmFileNew();
    for (int id : { CM_FILEPRINT, CM_FILEPRINTPREVIEW, CM_FILEPRINTERSETUP })
        EXPECT_FALSE(Frame()->Router().IsEnabled(id)) << id;
    EXPECT_TRUE(Frame()->Router().IsEnabled(CM_HELPABOUT));
}

} // namespace
