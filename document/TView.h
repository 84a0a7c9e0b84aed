// A view observes one document: the document tells it what changed through numbered
// notifications, and asks it to commit or discard pending edits, whether it holds any, and
// what its editor holds that is not stored yet.
// The view only points back at its document; whoever made the view owns and deletes it. The
// view attaches itself on construction and detaches on destruction, in either order of death.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TDocument;

// Text typed into a view's editor and not yet stored in its note, for the autosave copy.
struct TPendingText {
    int32_t Position = -1; // the note
    std::string Text;
};

class TView {
public:
    explicit TView(TDocument& document);
    virtual ~TView();
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;

    // Null once the document has been destroyed before the view.
    TDocument* GetDocument() const { return Document; }

    // One notification. For vnCommit and vnRevert the answer is success; for vnIsDirty it is
    // whether the view holds unsaved edits; other notifications answer true.
    virtual bool Notify(int event, std::intptr_t item) = 0;

    // The editor's unsaved text and its note; none when the editor holds no change. Changes
    // nothing, neither in the view nor in the document.
    virtual std::optional<TPendingText> PendingText() const { return std::nullopt; }

private:
    friend class TDocument;
    TDocument* Document;
};
