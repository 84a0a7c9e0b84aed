// A view observes one document: the document tells it what changed through numbered
// notifications, and asks it to commit or discard pending edits and whether it holds any.
// The view only points back at its document; whoever made the view owns and deletes it. The
// view attaches itself on construction and detaches on destruction, in either order of death.
#pragma once

#include <cstdint>

class TDocument;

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

private:
    friend class TDocument;
    TDocument* Document;
};
