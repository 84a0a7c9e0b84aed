// The one seam between the core and the desktop: message boxes and beeps, the wait cursor and
// the status-bar text. The core never reaches for a desktop: each operation is handed the one it
// shows on (through its wiring or forms), and the silent default answers every question with its
// first button. Which desktop is installed for a whole run is the front ends' business
// (frontend/InstalledDesktop.h).
// Texts cross the seam as Windows-1252 bytes, exactly as the core holds them; a message that
// names a file crosses as UTF-8 (TUtf8Text), since file names are not Windows-1252.
#pragma once

#include <string>
#include <string_view>

// Message box styles: buttons in the low bits, the icon in bits 4 to 7.
enum : int {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};
constexpr int MB_BUTTONMASK = 0x0F;
constexpr int MB_ICONMASK = 0xF0;

// Buttons a message box answers with.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Text already in UTF-8: a message with a file name in it.
struct TUtf8Text {
    std::string Bytes;
};

class TKDesktop {
public:
    virtual ~TKDesktop() = default;

    // A modal message box; returns the button pressed (IDOK, IDYES, ...).
    virtual int MessageBox(std::string_view text, std::string_view caption, int flags) = 0;
    // The same for a UTF-8 text. By default the characters Windows-1252 has are shown and
    // the others as '?', for desktops that only show Windows-1252.
    virtual int MessageBox(const TUtf8Text& text, std::string_view caption, int flags);
    // The sound of a message box style (MB_ICONEXCLAMATION, MB_ICONINFORMATION, MB_OK).
    virtual void Beep(int style) = 0;
    // Nested calls: the cursor stays busy until the outermost one ends.
    virtual void SetWaitCursor(bool busy) = 0;
    // The main window's one-line status text; shown at once.
    virtual void SetStatusText(std::string_view text) = 0;
};

// The silent default: shows nothing and answers every question with its first button. It holds
// no state, so a part that was handed no desktop can share it.
TKDesktop& SilentDesktop();

// Shows the wait cursor for its lifetime.
class TKWaitCursor {
public:
    explicit TKWaitCursor(TKDesktop& user)
        : User(user)
    {
        User.SetWaitCursor(true);
    }
    ~TKWaitCursor() { User.SetWaitCursor(false); }
    TKWaitCursor(const TKWaitCursor&) = delete;
    TKWaitCursor& operator=(const TKWaitCursor&) = delete;

private:
    TKDesktop& User;
};
