// A document of the document/view framework: its path and title, template, dirty flag and the
// views attached to it, which it keeps informed through NotifyViews. The document does not own
// its views or its template; the document manager (or whoever created it) owns the document.
// Deriving classes add the storage: Open reads, Commit saves, Revert discards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TKDesktop.h"

class TDocTemplate;
class TView;

// Notifications every view understands; a document's own ones start at vnCustomBase.
enum : int {
    vnCommit = 1, // item: the force flag; store pending edits into the document
    vnRevert = 2, // item: the clear flag; discard pending edits
    vnIsDirty = 3, // answer whether unsaved edits are held
    vnCustomBase = 100,
};

// Property flags.
enum : int {
    pfGetText = 0x01, // readable as text
    pfGetBinary = 0x02, // readable in binary form
    pfSettable = 0x04,
};

class TDocument {
public:
    explicit TDocument(TDocTemplate* docTemplate = nullptr);
    virtual ~TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    // Reads the document; with a path, SetDocPath(path) first. The base only sets the path.
    virtual bool Open(int mode, std::string_view path = {});
    virtual bool Close();
    // Asks every view to store its pending edits; a deriving class then writes the document
    // and clears the dirty flag itself, so a failed write leaves the flag as it was.
    virtual bool Commit(bool force = false);
    // Asks every view to discard its pending edits; a deriving class then reloads if asked.
    virtual bool Revert(bool clear = false);
    // Called once the path is set and before Open, for new and opened documents.
    virtual bool InitDoc();

    // A dirty document asks "save the changes?" with Yes/No/Cancel: Yes commits (a failed
    // save keeps it open), No reverts with clear set, Cancel keeps it open.
    virtual bool CanClose();

    // The path; empty when the document has none. Setting it also sets the title.
    const std::string& GetDocPath() const { return Path; }
    virtual void SetDocPath(std::string_view path);
    // The file name without its directory, or "Untitled" without a path.
    const std::string& GetTitle() const { return Title; }
    void SetTitle(std::string_view title) { Title = title; }

    TDocTemplate* GetTemplate() const { return Template; }
    void SetTemplate(TDocTemplate* docTemplate) { Template = docTemplate; }

    // The full dirty answer: the document's own flag, or any view holding unsaved edits.
    virtual bool IsDirty();
    bool IsOwnDirty() const { return Dirty; }
    void SetDirty(bool dirty) { Dirty = dirty; }

    // Sends event to every view but exclude; true when every view answered true.
    bool NotifyViews(int event, std::intptr_t item = 0, TView* exclude = nullptr);
    // Sends event to the views in turn; the first view answering true, or null.
    TView* QueryViews(int event, std::intptr_t item = 0, TView* exclude = nullptr);
    const std::vector<TView*>& GetViews() const { return Views; }

    // Where the document asks its questions and shows its messages: the desktop set here (not
    // owned), else the silent default, which answers every question with its first button.
    virtual TKDesktop& User() const;
    void SetUser(TKDesktop* user) { UserDesktop = user; }

    // The document error report: beeps with the icon's sound, then shows the text in a message
    // box with the given style on User(). Returns the button pressed.
    int PostError(std::string_view text, int flags);
    int PostError(unsigned textId, int flags);
    int PostError(const TUtf8Text& text, int flags);

    // Named properties. Indices start at 1; 1 to 10 belong to this base, a deriving class
    // numbers its own from 11 and hands smaller indices down. Binary forms are 32-bit values.
    virtual int PropertyCount() const;
    // The index of a property name, or 0.
    virtual int FindProperty(std::string_view name) const;
    virtual int PropertyFlags(int index) const;
    // The name, or empty for an index out of range.
    virtual std::string_view PropertyName(int index) const;
    // textLength 0 asks for the binary form, written to dest. Otherwise dest holds textLength
    // characters: at most textLength - 1 are copied, then a terminator; returns their count.
    // Returns 0 when the property has no such form.
    virtual int GetProperty(int index, void* dest, int textLength);
    // Text properties take a terminated string at src, binary ones a 32-bit value.
    virtual bool SetProperty(int index, const void* src);

protected:
    // Copies text into dest as GetProperty describes.
    static int CopyPropertyText(std::string_view text, void* dest, int textLength);
    // The class name the DocumentClass property reports.
    virtual std::string_view DocumentClass() const { return "TDocument"; }

private:
    friend class TView;
    void AttachView(TView& view);
    void DetachView(TView& view);

    std::string Path;
    std::string Title;
    TDocTemplate* Template;
    bool Dirty = false;
    std::vector<TView*> Views;
    TKDesktop* UserDesktop = nullptr;
};
