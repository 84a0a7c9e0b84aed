// Playing the user in a modal dialog that a command opens: the script runs once the dialog is
// the active modal window and finds its controls by their texts. A script that finds no dialog
// within two seconds, or leaves it open, fails the test. Shared by the shell tests.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace modal {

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
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        script(*dialog);
        QTimer::singleShot(5000, [open = QPointer<QDialog>(dialog)] {
            if (open && open->isVisible()) {
                ADD_FAILURE() << "the script left its dialog open";
                open->done(QDialog::Rejected);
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

// Replaces a field's text by typing, as a user would.
inline void Retype(QLineEdit* edit, const QString& text)
{
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace modal
