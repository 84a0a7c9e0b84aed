// The wiring of the program: what its parts share, made once by the program's main entry (and by
// each test that needs it) and handed to each part through its constructor, so no part reaches
// for a process-wide hook. It owns nothing but its function values and the run's search settings;
// whoever made a part owns it.
// The application fills in what it builds (help, password forms, the frame's gadgets and route)
// and clears it when those go. Parts read a field when they need it, so a field filled in later
// reaches parts made earlier. Everything runs on the UI thread.
#pragma once

#include <functional>

#include "document/TVelDocument.h"
#include "frontend/InstalledDesktop.h"
#include "settings/TSearchConfig.h"
#include "shell/base/TInstalledDesktop.h"
#include "shell/base/TViewWindow.h"

class QWidget;
class TAddOnList;
class TCommandTarget;
class TPasswordForms;
class TStatusGadgets;

// The documents' wiring as the shell starts it: they show things on the installed desktop.
inline TDocumentWiring OnInstalledDesktop()
{
    TDocumentWiring wiring;
    wiring.User = &InstalledDesktop();
    return wiring;
}

struct TShellWiring {
    // Makes the view of a document the document manager shows; empty makes none.
    TViewFactory ViewFactory;
    // The documents' password questions, saving options, and the desktop they show things on.
    TDocumentWiring Documents = OnInstalledDesktop();
    // Help at a context number, for the dialogs' Help buttons; empty: Help does nothing.
    std::function<void(unsigned context)> DialogHelp;
    // The application's password forms for File Options (not owned); null: forms over the view.
    TPasswordForms* PasswordForms = nullptr;
    // What Page Setup (command 553) runs over the view; empty leaves the command disabled.
    std::function<void(QWidget* owner)> PageSetup;
    // The add-ons shown as commands 590 up (not owned); null for none.
    const TAddOnList* AddOns = nullptr;
    // Where a context menu's command goes when neither the control nor the view takes it (the
    // frame's route); not owned, null for nowhere.
    TCommandTarget* ContextFallback = nullptr;
    // The frame's status gadgets the view writes (not owned); null: writes go nowhere.
    TStatusGadgets* StatusGadgets = nullptr;
    // The histories and options every view's Find, Replace and Goto share; the application
    // loads and stores them with the other settings.
    TSearchConfig Search;
};
