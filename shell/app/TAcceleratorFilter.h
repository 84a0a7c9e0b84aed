// Accelerator table 100 of the main window. Keys pressed anywhere in the window are looked up
// here before the focused control sees them, so the program's keys win over a control's own
// (the editor's Ctrl+A is Add note); F1 and Shift+F1 go to the help hooks.
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <functional>
#include <map>

class QKeyEvent;
class QWidget;
class TCommandRouter;

class TAcceleratorFilter : public QObject {
public:
    TAcceleratorFilter(QWidget& window, TCommandRouter& router);
    ~TAcceleratorFilter() override;

    std::function<void()> OnHelp; // F1
    std::function<void()> OnContextHelp; // Shift+F1

    // The command of a key, or 0.
    int CommandOf(QKeyCombination key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // 0 when the key is none of the window's; -1 and -2 for F1 and Shift+F1.
    int Lookup(const QKeyEvent& key, QObject* receiver) const;

    QWidget& Window;
    TCommandRouter& Router;
    std::map<int, int> Keys; // QKeyCombination::toCombined() to command
};
