// Driving a modal dialog through its real widgets: a script runs once the dialog is the active
// modal window, finds its controls by their texts and plays the user with QTest; the scripted
// desktop records the messages. A script that finds no dialog within a second, or leaves it
// open, fails the test.
// Include it in one source file of a test program.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TKScriptedDesktop.h"
#include "shell/dialogs/DialogHelp.h"

// fontconfig keeps its caches until the process ends; that is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "vel-dialog-test";
    static char* argv[] = { name, nullptr };
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

using TDialogScript = std::function<void(QDialog&)>;

// Runs script on the next modal dialog (not the one open now, if any), after Qt has shown it.
inline void WhenModal(TDialogScript script, int attempts = 100)
{
    QWidget* before = QApplication::activeModalWidget();
    QTimer::singleShot(10, [script = std::move(script), attempts, before] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == before) {
            if (attempts > 0)
                WhenModal(script, attempts - 1);
            else
                ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        // Mnemonics and focus work only in the active window.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        script(*dialog);
        // A script that left its dialog open fails rather than hangs.
        QTimer::singleShot(5000, [open = QPointer<QDialog>(dialog)] {
            if (open && open->isVisible()) {
                ADD_FAILURE() << "the script left its dialog open";
                open->reject();
            }
        });
    });
}

// The button or check box with exactly this text (mnemonic included).
template <class T = QAbstractButton> T* Button(QWidget& dialog, const QString& text)
{
    for (T* b : dialog.findChildren<T*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The control a label's mnemonic leads to.
template <class T = QLineEdit> T* Field(QWidget& dialog, const QString& label)
{
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text() == label)
            if (auto* buddy = qobject_cast<T*>(l->buddy()))
                return buddy;
    ADD_FAILURE() << "no field " << label.toStdString();
    return nullptr;
}

// Clicks near the left end, where a check box that a layout widened has its box.
inline void Click(QWidget& dialog, const QString& text)
{
    if (QAbstractButton* b = Button(dialog, text))
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Types text into widget one key at a time; any characters, not only those of the keyboard.
inline void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Replaces a field's text by typing, as a user would.
inline void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    Type(edit, text);
}

// The help contexts the Help buttons asked for.
class THelpRecorder {
public:
    THelpRecorder()
    {
        SetDialogHelpHook([this](unsigned context) { Contexts.push_back(context); });
    }
    ~THelpRecorder() { SetDialogHelpHook({}); }
    std::vector<unsigned> Contexts;
};

class DialogTest : public ::testing::Test {
protected:
    DialogTest() { EnsureApplication(); }
    TKScriptedDesktop Desk;
    THelpRecorder Help;

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Desk.Messages)
            texts.push_back(m.Text);
        return texts;
    }
};
