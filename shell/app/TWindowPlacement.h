// How the program's windows take their place on the desktop: a dialog run modally over a
// window is modal to that window only, so the help window beside it stays usable; and every
// window opens inside the available area of its screen (no panel covers it, nothing runs past
// the bottom). One filter on the application, owned by the application object.
#pragma once

#include <QObject>

class QWidget;

class TWindowPlacement : public QObject {
public:
    explicit TWindowPlacement(QObject* parent = nullptr);
    ~TWindowPlacement() override;

    // Shrinks and moves a top-level window so its frame lies in its screen's available area.
    static void FitIntoScreen(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
