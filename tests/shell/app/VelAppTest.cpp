#include "shell/app/VelApp.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <tuple>

#include <sys/wait.h>

#include "AppTestSupport.h"
#include "formats/TVelFile.h"
#include "resources/CommandIds.h"
#include "shell/app/CommandLine.h"
#include "shell/app/CommandTable.h"
#include "shell/app/FileTypeRegistration.h"
#include "shell/app/THelpWindow.h"
#include "shell/app/VelAboutDlg.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TVelView.h"
#include "tests/settings/ScratchConfig.h"
#include "tests/shell/ModalScript.h"

using namespace apptest;
using namespace modal;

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

// "vel *" in a folder holding a file named "--screenshot=notes.vel" must not write a picture
// over the notes: a screenshot replaces nothing but a PNG image.
TEST(CommandLineTest, AScreenshotNeverReplacesAFileThatIsNoPngImage)
{
    TScratch scratch;
    const std::string notes = scratch.Path("notes.vel");
    {
        TNoteArray list;
        list.Add(std::make_unique<TVelNote>("kept", "the notes"));
        TVelFile file;
        file.TakeNotesFrom(list);
        ASSERT_EQ(file.WriteNative(notes), frOk);
        list.Flush();
    }
    const std::string before = ReadFile(notes);
    const auto vel = [&](const std::string& args) {
        const std::string command = "cd '" + scratch.Path("") + "' && '" VEL_PATH "' " + args
            + " >/dev/null 2>'" + scratch.Path("err") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(vel("--screenshot=notes.vel notes.vel"), 1);
    EXPECT_EQ(ReadFile(notes), before);
    EXPECT_NE(ReadFile(scratch.Path("err")).find("is not a PNG image"), std::string::npos);

    EXPECT_EQ(vel("--screenshot=shot.png"), 0);
    EXPECT_EQ(ReadFile(scratch.Path("shot.png")).substr(0, 4), "\x89PNG");
    EXPECT_EQ(vel("--screenshot=shot.png"), 0) << "an earlier screenshot is replaced";

    std::filesystem::create_directory(scratch.Path("dir"));
    std::ofstream(scratch.Path("empty")).flush();
    for (const char* refused : { "notes.vel", "dir", "empty" })
        EXPECT_FALSE(MayWriteScreenshot(scratch.Path(refused))) << refused;
    for (const char* allowed : { "shot.png", "new.png" })
        EXPECT_TRUE(MayWriteScreenshot(scratch.Path(allowed))) << allowed;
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

void SetModified(const std::string& path, std::filesystem::file_time_type::duration offset)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + offset);
}

// The autosave copy a run left for a file, and what each answer to the offer at start does with
// it and with what opens.
TEST_F(VelAppTest, ALeftCopyNewerThanItsFileIsOfferedBeforeTheFileOpens)
{
    struct TCase {
        QString Button;
        bool CopyOpens, CopyStays;
    };
    const TCase cases[] = {
        { "&Open Copy", true, true },
        { "&Discard", false, false },
        { "&Later", false, true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button.toStdString());
        const std::string file = MakeNotesFile("WORK.vel", { "saved" });
        const std::string copy = MakeNotesFile("WORK.asv", { "saved", "typed" });
        ASSERT_EQ(copy, AutosaveName(file));
        SetModified(file, -std::chrono::minutes(5));
        TCommandLine line;
        line.File = file;
        App->SetCommandLine(line);
        QString asked;
        WhenModal([&](QDialog& d) {
            asked = d.findChild<QLabel*>("qt_msgbox_label")->text();
            Click(d, c.Button);
        });
        Frame()->ProcessCommand(CM_COMMANDLINE);
        EXPECT_TRUE(asked.startsWith(QString::fromStdString(file) + "\nhas an autosave copy"))
            << asked.toStdString();
        ASSERT_NE(Doc(), nullptr);
        EXPECT_EQ(Doc()->GetDocPath(), c.CopyOpens ? copy : file);
        EXPECT_EQ(Doc()->NoteCount(), c.CopyOpens ? 2u : 1u);
        EXPECT_EQ(Doc()->IsReadOnly(), c.CopyOpens);
        ASSERT_TRUE(Docs().CloseDoc(*Doc()));
        EXPECT_EQ(FileExists(copy), c.CopyStays) << "after the clean close";
        RemoveFile(copy);
    }
}

TEST_F(VelAppTest, AnOlderCopyIsNotOfferedAndAnUntitledOneIsAtAPlainStart)
{
    const std::string file = MakeNotesFile("WORK.vel", { "saved" });
    const std::string stale = MakeNotesFile("WORK.asv", { "old" });
    SetModified(stale, -std::chrono::minutes(5));
    TCommandLine line;
    line.File = file;
    App->SetCommandLine(line);
    Frame()->ProcessCommand(CM_COMMANDLINE); // a question would wait here for an answer
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), file);
    EXPECT_TRUE(FileExists(stale));
    ASSERT_TRUE(Docs().CloseDoc(*Doc()));
    RemoveFile(stale);

    const std::string untitled = MakeNotesFile("Untitled.asv", { "typed" });
    App->SetCommandLine({});
    QString asked;
    WhenModal([&](QDialog& d) {
        asked = d.findChild<QLabel*>("qt_msgbox_label")->text();
        QTest::keyClick(&d, Qt::Key_Escape); // Later
    });
    Frame()->ProcessCommand(CM_COMMANDLINE);
    EXPECT_TRUE(asked.endsWith(QString::fromStdString(untitled))) << asked.toStdString();
    ASSERT_NE(Doc(), nullptr);
    EXPECT_TRUE(Doc()->GetDocPath().empty()) << "a new document, as without a copy";
    EXPECT_TRUE(FileExists(untitled));
}

TEST_F(VelAppTest, ACleanCloseRemovesTheCopyAndTheCrashPathKeepsIt)
{
    const std::string file = MakeNotesFile("WORK.vel", { "saved" });
    const std::string copy = AutosaveName(file);
    ASSERT_TRUE(Docs().OpenPath(file, 0, false));
    Doc()->AddNote(std::make_unique<TVelNote>("typed", ""));
    Doc()->Autosave();
    ASSERT_TRUE(FileExists(copy));
    Desktop.Answers = { IDNO }; // the changes are not kept
    App->TermInstance();
    EXPECT_FALSE(FileExists(copy));

    App = std::make_unique<VelApp>(Wiring, &Chooser);
    App->SaveSettingsOnExit = false;
    App->InitMainWindow();
    ASSERT_TRUE(Docs().OpenPath(file, 0, false));
    Doc()->AddNote(std::make_unique<TVelNote>("typed", ""));
    App->EmergencyAutosave();
    ASSERT_TRUE(FileExists(copy));
    App.reset(); // the end after an exception: nothing closes
    EXPECT_TRUE(FileExists(copy));
    App = std::make_unique<VelApp>(Wiring, &Chooser);
    App->SaveSettingsOnExit = false;
    App->InitMainWindow();
}

TEST_F(VelAppTest, DroppedFileOpensWithoutJoiningTheRecentFiles)
{
    const std::string path = MakeNotesFile("dropped.vel", { "a" });
    App->OpenDropped(path);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), path);
    EXPECT_EQ(Docs().RecentFiles().Count(), 0u);
}

// Drags mime data onto the widget as a desktop would: enter, move, drop; true when accepted.
bool DropOn(QWidget* target, QMimeData& data)
{
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // The drop is acted on once its event has returned.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    return drop.isAccepted();
}

TEST_F(VelAppTest, FileDroppedOnTheEditorOpensAndTextDropsStillPaste)
{
    Docs().CmFileNew();
    QMimeData text;
    text.setText("dropped words");
    EXPECT_TRUE(DropOn(View()->Editor->viewport(), text));
    EXPECT_TRUE(View()->Editor->toPlainText().contains("dropped words"));
    EXPECT_TRUE(Doc()->GetDocPath().empty());

    const std::string path = MakeNotesFile("on editor.vel", { "a" });
    QMimeData file;
    file.setUrls({ QUrl::fromLocalFile(QString::fromStdString(path)) });
    Desktop.Answers = { IDNO }; // the pasted text is not kept
    EXPECT_TRUE(DropOn(View()->Editor->viewport(), file));
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), path);
    EXPECT_FALSE(View()->Editor->toPlainText().contains("file:")) << "no URL pasted";
}

TEST_F(VelAppTest, DialogsAreModalToTheirWindowAndTheHelpWindowStaysUsable)
{
    ASSERT_TRUE(App->HelpContents());
    THelpWindow* help = App->HelpWindow();
    ASSERT_TRUE(help);
    // A window-modal dialog blocks its window and the windows that window carries: the help
    // window must be none of them.
    ASSERT_TRUE(help->windowHandle());
    EXPECT_EQ(help->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(help->parentWidget(), nullptr);
    QDialog dialog(Frame());
    dialog.ensurePolished(); // as a dialog that measures itself while it is built
    WhenModal([&](QDialog& shown) {
        EXPECT_EQ(shown.windowModality(), Qt::WindowModal);
        shown.accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST_F(VelAppTest, WindowsOpenInsideTheScreensAvailableArea)
{
    const QRect area = Frame()->screen()->availableGeometry();
    Frame()->hide();
    Frame()->move(area.right() - 100, area.bottom() - 50);
    Frame()->resize(area.width() + 400, area.height() + 400);
    Frame()->show();
    EXPECT_TRUE(area.contains(Frame()->frameGeometry())) << "stored too large and off the edge";

    ASSERT_TRUE(App->HelpContents());
    THelpWindow* help = App->HelpWindow();
    help->hide();
    help->resize(640, area.height() + 200);
    help->show();
    EXPECT_LE(help->geometry().bottom(), area.bottom());
    EXPECT_LE(help->height(), area.height());
}

TEST_F(VelAppTest, SettingsThatCannotBeStoredAtTheEndAreReported)
{
    TScratchConfig config;
    std::filesystem::create_directories(config.RegistryFile()); // a folder where the file goes
    App->SaveSettingsReporting();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Unable to write the settings\n" + config.RegistryFile() + ": Not a regular file");
    std::filesystem::remove(config.RegistryFile());
    Desktop.Messages.clear();
    App->SaveSettingsReporting();
    EXPECT_TRUE(Desktop.Messages.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(config.RegistryFile()));
}

TEST_F(VelAppTest, PrintingStaysDisabledWithoutAPrinter)
{
    Docs().CmFileNew();
    for (int id : { CM_FILEPRINT, CM_FILEPRINTPREVIEW, CM_FILEPRINTERSETUP })
        EXPECT_FALSE(Frame()->Router().IsEnabled(id)) << id;
    EXPECT_TRUE(Frame()->Router().IsEnabled(CM_HELPABOUT));
}

// The password dialogs and the help window as the running program has them, over the real view.
class VelAppDialogsTest : public VelAppTest {
protected:
    void SetUp() override
    {
        VelAppTest::SetUp();
        Wiring.ViewFactory = [this](TVelDocument& doc, QWidget* parent) -> TViewWindow* {
            return new TVelView(doc, parent, &Wiring);
        };
    }
    std::string MakeEncryptedFile(const std::string& name, const std::string& password)
    {
        TVelDocument doc(&VelTemplate);
        doc.AddNote(std::make_unique<TVelNote>("plan", "secret text"));
        doc.SetEncrypted(true);
        doc.SetPassword(password);
        const std::string path = Scratch.Path(name);
        EXPECT_TRUE(doc.Write(path, TVelDocument::TWriteMode::Document));
        return path;
    }
    static void AnswerPassword(const QString& caption, const QString& password)
    {
        WhenModal([caption, password](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), caption);
            Retype(Field(d, "&Password"), password);
            if (caption == "Set Password")
                Retype(Field(d, "&Confirm"), password);
            Click(d, "OK");
        });
    }
};

TEST_F(VelAppDialogsTest, CommandLineFileAsksForItsPassword)
{
    const std::string path = MakeEncryptedFile("locked.vel", "pw");
    TCommandLine line;
    line.File = path;
    App->SetCommandLine(line);
    AnswerPassword("Password", "pw");
    Frame()->ProcessCommand(CM_COMMANDLINE);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), path);
    ASSERT_EQ(Doc()->NoteCount(), 1u);
    EXPECT_EQ(Doc()->GetNote(0)->Text(), "secret text");
    EXPECT_TRUE(Doc()->IsEncrypted());
}

TEST_F(VelAppDialogsTest, FileOptionsEncryptsWhatTheNextSaveWrites)
{
    Docs().CmFileNew();
    ASSERT_TRUE(Frame()->Router().IsEnabled(CM_OPTFILE));
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "File Options");
        Click(d, "Help");
        Click(d, "&Encrypted");
        Retype(Field(d, "&Password:"), "pw");
        Retype(Field(d, "&Confirm:"), "pw");
        Click(d, "OK");
    });
    Frame()->ProcessCommand(CM_OPTFILE);
    ASSERT_NE(App->HelpWindow(), nullptr);
    EXPECT_EQ(App->HelpWindow()->CurrentSource().fragment(), "1016");
    EXPECT_TRUE(Doc()->IsEncrypted());
    EXPECT_TRUE(Doc()->IsDirty());

    // The password is known: the save asks nothing, and the file needs it to open again.
    const std::string path = Scratch.Path("options.vel");
    Chooser.Answers.push_back({ path, 0, false, std::nullopt });
    Frame()->ProcessCommand(CM_FILESAVEAS);
    EXPECT_FALSE(Doc()->IsDirty());
    EXPECT_TRUE(Desktop.Messages.empty());
    Docs().CmFileNew();
    AnswerPassword("Password", "pw");
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    EXPECT_TRUE(Doc()->IsEncrypted());
}

TEST_F(VelAppDialogsTest, SavingEncryptedWithoutAPasswordAsksForOne)
{
    Docs().CmFileNew();
    const std::string path = Scratch.Path("new.vel");
    Chooser.Answers.push_back({ path, 0, false, true });
    AnswerPassword("Set Password", "fresh");
    Frame()->ProcessCommand(CM_FILESAVEAS);
    EXPECT_EQ(Doc()->GetPassword(), "fresh");
    Docs().CmFileNew();
    AnswerPassword("Password", "fresh");
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    EXPECT_TRUE(Doc()->IsEncrypted());
}

// The keys a Linux desktop offers, through real key events on the focused editor.
TEST_F(VelAppDialogsTest, DesktopKeysRunTheirCommandsBesideTheProgramsOwn)
{
    ASSERT_TRUE(Docs().OpenPath(MakeNotesFile("keys.vel", { "alpha", "beta" }), 0, false));
    auto* view = dynamic_cast<TVelView*>(Docs().GetCurrentView());
    ASSERT_NE(view, nullptr);
    TEdit64& edit = view->Editor();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    edit.setFocus();
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&edit, k, m); };

    key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.textCursor().selectedText(), u"text of alpha"_qs);
    QTest::keyClicks(&edit, "new");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), u"text of alpha"_qs);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), u"new"_qs);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.Text(), u"new"_qs);

    for (const auto& [k, m, caption] :
        { std::tuple { Qt::Key_F2, Qt::KeyboardModifiers(), "Rename Note" },
            std::tuple { Qt::Key_H, Qt::KeyboardModifiers(Qt::ControlModifier), "Replace" } }) {
        QString seen;
        WhenModal([&seen](QDialog& d) {
            seen = d.windowTitle();
            d.reject();
        });
        key(k, m);
        EXPECT_EQ(seen, QString::fromLatin1(caption));
        edit.setFocus();
    }
    const size_t asked = Chooser.Seen.size();
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Chooser.Seen.size(), asked + 1) << "Save As asked for a name";

    Desktop.Answers = { IDNO };
    key(Qt::Key_Q, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_FALSE(Frame()->isVisible());
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_NE(Desktop.Messages[0].Text.find("has been changed"), std::string::npos);
}

TEST_F(VelAppDialogsTest, CaptionMarksChangedAndReadOnlyDocuments)
{
    ASSERT_TRUE(Docs().OpenPath(MakeNotesFile("mark.vel", { "a" }), 0, false));
    EXPECT_EQ(Frame()->windowTitle(), "mark.vel - Vel");
    auto* view = dynamic_cast<TVelView*>(Docs().GetCurrentView());
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(&view->Editor(), "x");
    EXPECT_EQ(Frame()->windowTitle(), "mark.vel* - Vel");
    Frame()->ProcessCommand(CM_FILESAVE);
    EXPECT_EQ(Frame()->windowTitle(), "mark.vel - Vel");
    Doc()->SetReadOnly(true);
    EXPECT_EQ(Frame()->windowTitle(), "mark.vel (read-only) - Vel");
    Docs().CmFileNew();
    EXPECT_EQ(Frame()->windowTitle(), "Untitled - Vel");
}

// Help asked for from a dialog opens while the dialog runs, and takes clicks through its
// window as the window system delivers them (a widget event would pass a modal block).
TEST_F(VelAppDialogsTest, HelpFromFindStaysUsableWhileFindIsOpen)
{
    Docs().CmFileNew();
    bool closed = false;
    WhenModal([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Search");
        ASSERT_TRUE(d.windowHandle());
        EXPECT_EQ(d.windowHandle()->modality(), Qt::WindowModal);
        Click(d, "Help");
        THelpWindow* help = App->HelpWindow();
        ASSERT_TRUE(help && help->isVisible());
        EXPECT_EQ(help->windowHandle()->transientParent(), nullptr);
        QPushButton* close = Button<QPushButton>(*help, "Close");
        ASSERT_TRUE(close);
        const QPoint at = close->mapTo(help, close->rect().center());
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, at);
        closed = !help->isVisible();
        d.reject();
    });
    Frame()->ProcessCommand(CM_EDITFIND);
    EXPECT_TRUE(closed) << "the help window's Close did not reach it while Find was open";
}

} // namespace
