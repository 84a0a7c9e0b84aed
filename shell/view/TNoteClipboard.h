// Whole notes on the system clipboard as plain text: the title, one line break, then the text.
// Linux text uses LF line breaks, so a note's CR LF become LF on the clipboard and every line
// break read back (LF, CR LF or a lone CR) becomes CR LF. Limits count bytes of the 8-bit text.
// The clipboard itself is reached through TKTextClipboard so that tests can make it fail.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TVelNote;

// The system's plain-text clipboard.
class TKTextClipboard {
public:
    virtual ~TKTextClipboard() = default;
    // False when the clipboard cannot be reached.
    virtual bool IsAvailable() const = 0;
    // False when the text did not reach the clipboard.
    virtual bool SetText(const QString& text) = 0;
    virtual std::optional<QString> Text() const = 0;
    virtual bool HasText() const = 0;
};

// QClipboard's clipboard selection.
class TQtTextClipboard : public TKTextClipboard {
public:
    bool IsAvailable() const override;
    bool SetText(const QString& text) override;
    std::optional<QString> Text() const override;
    bool HasText() const override;
};

class TNoteClipboard {
public:
    static constexpr size_t MaxTitle = 128;
    static constexpr size_t MaxTextPart = 64'000;
    static constexpr size_t MaxSingleLine = 128;

    // Uses the system clipboard when given none (not owned).
    explicit TNoteClipboard(TKTextClipboard* clipboard = nullptr);

    // Shows its own warning on failure.
    bool PutNote(const TVelNote& note);

    enum class TResult { Note, TooLarge, Unstorable, Unavailable };
    struct TRead {
        TResult Result;
        std::unique_ptr<TVelNote> Note; // set for TResult::Note
        std::vector<char32_t> Unstorable; // set for TResult::Unstorable
    };
    // Shows nothing; the caller tells the user.
    TRead ReadNote() const;
    bool HasText() const;

    // The rule of reading over the 8-bit text, line breaks already CR LF.
    static TRead ParseNote(const std::string& bytes);

private:
    TKTextClipboard* Clipboard;
};
