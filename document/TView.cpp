/*
 * Keeps a view registered with its document while both exist.
 */
#include "document/TView.h"

#include "document/TDocument.h"

TView::TView(TDocument& document)
    : Document(&document)
{
    document.AttachView(*this);
}

TView::~TView()
{
    if (Document)
        Document->DetachView(*this);
}
