// The desktop seam on Qt: message boxes captioned as the core asks, with the icon and buttons of
// the style bits, the system beep, the wait cursor and the main window's status text. Installed
// by the application for its lifetime; texts arrive as Windows-1252 bytes.
#pragma once

#include <QString>
#include <functional>

#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"

class QWidget;

class TQtDesktop : public TKDesktop {
public:
    TQtDesktop();
    ~TQtDesktop() override;

    int MessageBox(std::string_view text, std::string_view caption, int flags) override;
    int MessageBox(const TUtf8Text& text, std::string_view caption, int flags) override;
    void Beep(int style) override;
    void SetWaitCursor(bool busy) override;
    void SetStatusText(std::string_view text) override;

    // The owner of message boxes (the main window) and where status text goes; both may be unset.
    void SetMainWindow(QWidget* window) { MainWindow = window; }
    void SetStatusSink(std::function<void(const QString&)> sink) { StatusSink = std::move(sink); }

private:
    int Show(const QString& text, const QString& caption, int flags);

    TKDesktop* Previous;
    QWidget* MainWindow = nullptr;
    std::function<void(const QString&)> StatusSink;
    int WaitDepth = 0;
};
