#include "shell/app/TQtDesktop.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "frontend/InstalledDesktop.h"
#include "platform/CodePage.h"

namespace {

QString FromCp1252(std::string_view text)
{
    return QString::fromStdString(Cp1252ToUtf8(text));
}

QMessageBox::Icon IconOf(int flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct TButtonChoice {
    QMessageBox::StandardButton Button;
    int Answer;
};

// The first button is the default; Escape gives the last one (Cancel, or No without Cancel),
// as the message boxes of the original platform do.
std::vector<TButtonChoice> ButtonsOf(int flags)
{
    switch (flags & MB_BUTTONMASK) {
    case MB_OKCANCEL:
        return { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
    case MB_YESNOCANCEL:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO },
            { QMessageBox::Cancel, IDCANCEL } };
    case MB_YESNO:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
    default:
        return { { QMessageBox::Ok, IDOK } };
    }
}

} // namespace

TQtDesktop::TQtDesktop()
    : Previous(SetDesktop(this))
{
}

TQtDesktop::~TQtDesktop()
{
    while (WaitDepth > 0)
        SetWaitCursor(false);
    SetDesktop(Previous);
}

int TQtDesktop::MessageBox(std::string_view text, std::string_view caption, int flags)
{
    return Show(FromCp1252(text), FromCp1252(caption), flags);
}

int TQtDesktop::MessageBox(const TUtf8Text& text, std::string_view caption, int flags)
{
    return Show(QString::fromStdString(text.Bytes), FromCp1252(caption), flags);
}

int TQtDesktop::Show(const QString& text, const QString& caption, int flags)
{
    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, MainWindow);
    const std::vector<TButtonChoice> buttons = ButtonsOf(flags);
    for (const TButtonChoice& choice : buttons)
        box.addButton(choice.Button);
    box.setDefaultButton(buttons.front().Button);
    box.setEscapeButton(buttons.back().Button);
    // A busy cursor must not hide that the program waits for an answer.
    const bool busy = WaitDepth > 0;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    if (busy)
        QApplication::restoreOverrideCursor();
    for (const TButtonChoice& choice : buttons)
        if (choice.Button == pressed)
            return choice.Answer;
    return buttons.back().Answer;
}

void TQtDesktop::Beep(int)
{
    QApplication::beep();
}

void TQtDesktop::SetWaitCursor(bool busy)
{
    if (busy) {
        if (WaitDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (WaitDepth > 0 && --WaitDepth == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void TQtDesktop::SetStatusText(std::string_view text)
{
    if (!StatusSink)
        return;
    // The sink repaints at once; running the event loop here could start a timer's autosave
    // in the middle of the read or write that reports its progress.
    StatusSink(FromCp1252(text));
}
