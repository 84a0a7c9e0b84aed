/*
 * Carries a whole note to and from plain clipboard text. PutNote() joins title and text with one
 * line break and warns on failure; ReadNote() brings all line breaks to one form, converts to note
 * bytes and lets ParseNote() split them at the first break and apply the size limits. ReadNote()
 * reports failure only through its result.
 */
#include "shell/view/TNoteClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "frontend/InstalledDesktop.h"
#include "model/TVelNote.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "shell/view/TEditorTextAdapter.h"

namespace {

// Holds no state of its own: every call goes to the system's clipboard.
TQtTextClipboard SystemClipboard;

void Warn(unsigned id)
{
    Desktop().Beep(MB_ICONEXCLAMATION);
    ShowMessageId(Desktop(), id, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

bool TQtTextClipboard::IsAvailable() const
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool TQtTextClipboard::SetText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // setText() returns nothing, so reading the text back is the only sign that it arrived.
    return clipboard->text() == text;
}

std::optional<QString> TQtTextClipboard::Text() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A clipboard without text gives no value, which differs from one holding an empty text.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool TQtTextClipboard::HasText() const
{
    if (!IsAvailable())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

TNoteClipboard::TNoteClipboard(TKTextClipboard* clipboard)
    : Clipboard(clipboard ? clipboard : &SystemClipboard)
{
}

bool TNoteClipboard::PutNote(const TVelNote& note)
{
    if (!Clipboard->IsAvailable()) {
        Warn(IdsCannotOpenClipboard);
        return false;
    }
    QString text = EditorText::FromNote(note.Title());
    text += u'\n';
    text += EditorText::FromNote(note.Text());
    if (!Clipboard->SetText(text)) {
        Warn(IdsCannotWriteClipboard);
        return false;
    }
    return true;
}

TNoteClipboard::TRead TNoteClipboard::ReadNote() const
{
    if (!Clipboard->IsAvailable())
        return { TResult::Unavailable, nullptr, {} };
    const std::optional<QString> text = Clipboard->Text();
    if (!text)
        return { TResult::Unavailable, nullptr, {} };
    QString normalised = *text;
    // The pairs go first; replacing lone CRs first would make two line breaks of each CR LF.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(u'\r', u'\n');
    EditorText::TNoteBytes bytes = EditorText::ToNote(normalised);
    if (!bytes.Ok())
        return { TResult::Unstorable, nullptr, std::move(bytes.Unstorable) };
    return ParseNote(bytes.Bytes);
}

bool TNoteClipboard::HasText() const
{
    return Clipboard->HasText();
}

TNoteClipboard::TRead TNoteClipboard::ParseNote(const std::string& bytes)
{
    const size_t blockSize = bytes.size() + 1; // the terminating zero byte counts
    const size_t n = bytes.find('\r');
    if (n == std::string::npos) {
        // With the zero byte counted, a single line may have at most 127 bytes.
        if (blockSize > MaxSingleLine)
            return { TResult::TooLarge, nullptr, {} };
        return { TResult::Note, std::make_unique<TVelNote>(bytes, std::string()), {} };
    }
    // The second part counts the CR LF and the zero byte: a title of 5 and a text of 10 make a
    // block of 18, and 18 - 5 = 13. The text itself may thus reach 63,997 bytes.
    if (n > MaxTitle || blockSize - n > MaxTextPart)
        return { TResult::TooLarge, nullptr, {} };
    // Skips the CR LF; a title with nothing after its break gives an empty text.
    std::string text = n + 2 < bytes.size() ? bytes.substr(n + 2) : std::string();
    return { TResult::Note, std::make_unique<TVelNote>(bytes.substr(0, n), std::move(text)), {} };
}
