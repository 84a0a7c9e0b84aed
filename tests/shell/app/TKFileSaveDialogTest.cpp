/*
 * Drives the save and open dialogs through Qt's file dialog widgets, with a script typing into
 * them while Run() is blocked. Each test fills a TFileDialogData, registers the script with
 * WhenModal and only then calls Run(), which does not return until the dialog has closed. Run()
 * leaves its result in the same data object, so Path and Selected are checked afterwards. Message
 * boxes end up in the scripted desktop's Messages, and the files live in a scratch folder.
 */
#include "shell/app/TKFileSaveDialog.h"

#include <QLineEdit>
#include <fstream>

#include <sys/stat.h>

#include "AppTestSupport.h"
#include "document/DocTemplates.h"
#include "frontend/TKScriptedDesktop.h"
#include "tests/shell/ModalScript.h"

namespace {

using modal::WhenModal;

TEST(FileSaveDialog, RefusesAWriteProtectedFileAndStaysOpen)
{
    apptest::TestApplication();
    apptest::TScratch scratch;
    TKScriptedDesktop desktop;
    const std::string locked = scratch.Path("locked.vel");
    std::ofstream(locked) << "keep";
    // Mode 0444 takes write permission from the owner too, which is what the dialog has to notice
    // before it accepts the name.
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const std::string free = scratch.Path("free.vel");

    TFileDialogData data;
    data.Kind = TFileDialogData::TKind::Save;
    data.Templates = { &VelTemplate };
    bool stayedOpen = false;
    WhenModal([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(QString::fromStdString(locked));
        QTest::keyClick(name, Qt::Key_Return);
        // Read between the two Return presses: still visible here means that the first name was
        // refused. The same dialog then takes the second name, so one Run() covers both.
        stayedOpen = files.isVisible();
        name->setText(QString::fromStdString(free));
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_TRUE(TKFileSaveDialog(nullptr, data).Run());
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text,
        locked + "\nThis file is write-protected.\nTry again with a different file name.");
    EXPECT_EQ(data.Path, free);
}

TEST(FileSaveDialog, StartsOnTheDocumentAndTheTypeFollowsTheTypedName)
{
    apptest::TestApplication();
    apptest::TScratch scratch;
    TKScriptedDesktop desktop;
    TFileDialogData data;
    data.Kind = TFileDialogData::TKind::Save;
    data.Templates = { &VelTemplate, &CardfileTemplate, &CsvTemplate };
    // The test creates no such file. The path alone supplies the folder, the proposed name and,
    // through its .csv ending, the third filter, index 2.
    data.StartPath = scratch.Path("notes.csv");
    WhenModal([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        EXPECT_EQ(files.directory().absolutePath().toStdString(), scratch.Dir);
        EXPECT_EQ(name->text(), "notes.csv");
        EXPECT_EQ(files.selectedNameFilter(), files.nameFilters()[2]) << "the start name's type";
        modal::Retype(name, "newdoc.crd");
        EXPECT_EQ(files.selectedNameFilter(), files.nameFilters()[1]);
        EXPECT_EQ(name->text(), "newdoc.crd") << "the typed name is kept";
        modal::Retype(name, "other.txt");
        EXPECT_EQ(files.selectedNameFilter(), files.nameFilters()[1]) << "unknown: box stays";
        // A name without an extension takes that of the filter still selected: index 1 was set by
        // newdoc.crd and survived other.txt, so the result is newdoc.crd and Selected is 1.
        modal::Retype(name, "newdoc");
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_TRUE(TKFileSaveDialog(nullptr, data).Run());
    EXPECT_EQ(data.Path, scratch.Path("newdoc.crd")) << "the type's extension is added";
    EXPECT_EQ(data.Selected, 1);
}

TEST(FileOpenDialog, OffersAllFilesAndKeepsTheTypeChosen)
{
    apptest::TestApplication();
    apptest::TScratch scratch;
    TKScriptedDesktop desktop;
    std::ofstream(scratch.Path("notes.bak")) << "x";
    TFileDialogData data;
    data.Kind = TFileDialogData::TKind::Open;
    data.Templates = { &VelTemplate, &CardfileTemplate };
    data.Selected = 1;
    data.StartPath = scratch.Path("notes.bak");
    WhenModal([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        // Two templates give three filters. All Files comes after them at index 2, which matches
        // no entry of Templates, so Selected cannot follow it.
        ASSERT_EQ(files.nameFilters().size(), 3);
        EXPECT_EQ(files.nameFilters()[2], "All Files (*)");
        files.selectNameFilter(files.nameFilters()[2]);
        auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        modal::Retype(name, "notes.bak");
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_TRUE(TKFileOpenDialog(nullptr, data).Run());
    EXPECT_EQ(data.Path, scratch.Path("notes.bak"));
    EXPECT_EQ(data.Selected, 1) << "All Files is no type: the one chosen before stays";
}

} // namespace
