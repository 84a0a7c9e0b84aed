// The route of a command and its enabler through the program: the focused control (or its
// nearest ancestor that is a command target), the notes view, the frame, the document manager
// and the application. The first target that handles a command, or answers an enabler, ends it.
#pragma once

#include <functional>
#include <vector>

#include "shell/base/TCommandTarget.h"

class QWidget;
class TViewWindow;

class TCommandRouter {
public:
    // window: the main window whose focused control starts the route.
    explicit TCommandRouter(QWidget& window);

    void SetView(std::function<TViewWindow*()> view) { CurrentView = std::move(view); }
    void SetFrame(TCommandTarget* frame) { Frame = frame; }
    void SetDocManager(TCommandTarget* docManager) { DocManager = docManager; }
    void SetApplication(TCommandTarget* application) { Application = application; }
    // Sees every command before the route; true takes it (context help answers commands so).
    void SetInterceptor(std::function<bool(int id)> interceptor)
    {
        Interceptor = std::move(interceptor);
    }

    // True when some target handled the command.
    bool Route(int id);
    // For keys: a command whose enabler says no is dropped, as its greyed menu item would be.
    bool RouteIfEnabled(int id);
    // Whether the command is enabled; unanswered enablers leave it disabled.
    bool Enable(TCommandEnabler& ce);
    bool IsEnabled(int id);

    std::vector<TCommandTarget*> Chain() const;

    // The route behind the view (frame, document manager, application), as one target: where a
    // control's context menu sends what neither the control nor the view takes.
    TCommandTarget& Tail() { return TailTarget; }

private:
    class TTail : public TCommandTarget {
    public:
        explicit TTail(TCommandRouter& router)
            : Router(router)
        {
        }
        bool ProcessCommand(int id) override;
        bool EnableCommand(TCommandEnabler& ce) override;

    private:
        TCommandRouter& Router;
    };

    QWidget& Window;
    std::function<TViewWindow*()> CurrentView;
    TCommandTarget* Frame = nullptr;
    TCommandTarget* DocManager = nullptr;
    TCommandTarget* Application = nullptr;
    std::function<bool(int)> Interceptor;
    TTail TailTarget { *this };
};
