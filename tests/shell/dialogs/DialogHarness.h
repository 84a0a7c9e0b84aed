// Driving a modal dialog through its real widgets: a script runs once the dialog is the active
// modal window, finds its controls by their texts and plays the user with QTest; the scripted
// desktop records the messages. A script that finds no dialog within two seconds, or leaves it
// open, fails the test.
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

#include "frontend/TKScriptedDesktop.h"
#include "shell/dialogs/DialogHelp.h"
#include "tests/shell/ModalScript.h"
#include "tests/shell/QtTestApp.h"

using qttest::EnsureApplication;
using TDialogScript = modal::TScript;
using modal::Button;
using modal::Click;
using modal::Field;
using modal::WhenModal;

// Types text into widget one key at a time; any characters, not only those of the keyboard.
inline void Type(QWidget* widget, const QString& text)
{
    // One event per character, as a keyboard sends it: an emoji is one key, two UTF-16 units.
    for (const char32_t u : text.toUcs4()) {
        const QString c = QString::fromUcs4(&u, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, c);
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

// The help contexts the Help buttons of forms given Ask() asked for.
class THelpRecorder {
public:
    TDialogHelp Ask()
    {
        return [this](unsigned context) { Contexts.push_back(context); };
    }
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
