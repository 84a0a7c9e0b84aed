// Driving the printing dialogs and the preview through their real widgets: a script runs once
// the next modal window is up and plays the user with QTest; the scripted desktop records the
// messages. A notes document with a view gives the printouts their current note.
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
#include <string>

#include <gtest/gtest.h>

#include "document/TVelDocument.h"
#include "platform/TKScriptedDesktop.h"

class TApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { delete QApplication::instance(); }
};

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "vel-printing-test";
    static char* argv[] = { name, nullptr };
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);
    }
}

using TScript = std::function<void(QDialog&)>;

// Runs script on the next modal dialog (not the one open now, if any), once Qt has shown it.
inline void WhenModal(TScript script, int attempts = 200)
{
    QWidget* before = QApplication::activeModalWidget();
    QTimer::singleShot(10, [script = std::move(script), attempts, before] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == before || !dialog->isVisible()) {
            if (attempts > 0)
                WhenModal(script, attempts - 1);
            else
                ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        script(*dialog);
        QTimer::singleShot(5000, [open = QPointer<QDialog>(dialog)] {
            if (open && open->isVisible()) {
                ADD_FAILURE() << "the script left its dialog open";
                open->done(QDialog::Rejected);
            }
        });
    });
}

template <class T = QAbstractButton> T* Button(QWidget& dialog, const QString& text)
{
    for (T* b : dialog.findChildren<T*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

inline void Click(QWidget& dialog, const QString& text)
{
    if (QAbstractButton* b = Button(dialog, text))
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// The edit a label's mnemonic leads to (QFormLayout makes the labels buddies).
inline QLineEdit* Field(QWidget& dialog, const QString& label)
{
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text() == label)
            if (auto* edit = qobject_cast<QLineEdit*>(l->buddy()))
                return edit;
    ADD_FAILURE() << "no field " << label.toStdString();
    return nullptr;
}

inline void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// n notes whose texts are words w<note>-<k>, so every page starts with a word of its own.
inline void FillNotes(TVelDocument& doc, int notes, int words)
{
    for (int n = 0; n < notes; ++n) {
        std::string text;
        for (int k = 0; k < words; ++k)
            text += "w" + std::to_string(n) + "-" + std::to_string(k) + (k % 8 == 7 ? "\r\n" : " ");
        char title[16];
        std::snprintf(title, sizeof title, "Note %04d", n);
        (void)doc.AddNote(std::make_unique<TVelNote>(title, text));
    }
}
