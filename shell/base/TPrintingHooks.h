// What the application's printing commands need from the printing half: the one printer
// object (made on first use, replaced when the default printer changes) and the three runs.
// The printing module implements it; without one the printing commands stay disabled.
#pragma once

class QWidget;
class TVelDocument;

class TPrintingHooks {
public:
    virtual ~TPrintingHooks() = default;
    // Makes the printer object when there is none; false while it reports an error.
    virtual bool PrinterUsable() = 0;
    // The document's views have committed; owner is the main window.
    virtual void Print(TVelDocument& doc, QWidget* owner) = 0;
    virtual void PrintPreview(TVelDocument& doc, QWidget* owner) = 0;
    virtual void PrintSetup(QWidget* owner) = 0;
};
