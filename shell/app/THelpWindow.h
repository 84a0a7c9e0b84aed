// The help window: the HTML help pages compiled into the program, shown at the contents, at the
// page on using help, or at the anchor of a context number (a command id or a dialog's number).
// One window for the whole run; it is closed when the application ends.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget {
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Each shows the window and returns false when the page or anchor is missing.
    bool ShowContents();
    bool ShowUsingHelp();
    bool ShowContext(unsigned context);

    QUrl CurrentSource() const;

    // The page and anchor of a context number, or an empty URL when no page has it.
    static QUrl ContextUrl(unsigned context);

private:
    bool Show(const QUrl& url);
    QTextBrowser* Browser;
};
