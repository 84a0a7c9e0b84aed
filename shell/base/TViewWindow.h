// The window of a document's view as the frame and the document manager see it: a widget that
// fills the frame's client area, observes its document and takes part in command routing.
// The notes view is one; tests use small ones. The document manager creates views through the
// factory of the program's wiring and owns them until their document closes.
#pragma once

#include <QWidget>
#include <functional>

#include "document/TView.h"
#include "shell/base/TCommandTarget.h"

class TVelDocument;

class TViewWindow : public QWidget, public TView, public TCommandTarget {
public:
    TViewWindow(TDocument& document, QWidget* parent)
        : QWidget(parent)
        , TView(document)
    {
    }
    // False when building the view failed; the frame then shows no client window.
    virtual bool IsUsable() const { return true; }
};

using TViewFactory = std::function<TViewWindow*(TVelDocument& document, QWidget* parent)>;
