// The print preview: a window over the main window showing the printout's pages, one or two side
// by side, the whole page or as wide as the window, with its tool bar (previous and next page,
// one or two pages, whole page or page width, the page text, Print and Close). Pages are found
// lazily: Next becomes possible once the pages shown have been drawn and the printout knows one
// more. Keys: PgUp/PgDn, Home/End, + and - (page width, whole page), Esc closes. It runs
// modally and owns its printout; the printer is the application's.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolBar;
class TPreviewPage;
class TPrintout;

class PreviewWindow : public QDialog {
public:
    enum : int {
        CmPreviousPage = 24500,
        CmNextPage = 24501,
        CmOnePage = 24502,
        CmTwoPages = 24503,
        CmPageWidth = 24505,
        CmWholePage = 24506,
        CmPrint = 24337,
        CmClose = 24507,
    };

    // print runs the Print command; a printout it returns replaces the one shown (the Print
    // dialog may have changed the page set-up), null keeps it.
    using TPrintCommand = std::function<std::unique_ptr<TPrintout>(QWidget* owner)>;

    PreviewWindow(QWidget* parent, QPrinter& printer, std::unique_ptr<TPrintout> printout,
        TPrintCommand print = {});
    ~PreviewWindow() override;

    // Runs a tool-bar command as its button does; false when it is disabled.
    bool Command(int id);
    bool IsEnabled(int id);

    QToolBar* Toolbar() const { return Tools; }
    TPrintout& GetPrintout() const { return *Printout; }
    QString PageText() const;
    TPreviewPage* Page1() const { return First; }
    TPreviewPage* Page2() const { return Second; }
    bool InPageWidthView() const { return PageWidthView; }
    int FromPage() const { return From; }
    int ToPage() const { return To; }
    int MaxPage() const { return Max; }

    void reject() override;
    // A line below the pages (empty: none), such as what the preview shows differently.
    void SetNote(const QString& text);
    QString Note() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddTool(int id, const QString& icon, const QString& text, bool checkable = false);
    // PgUp/PgDn page, Home/End first and last page, + page width, - whole page.
    void AddKeys();
    void FirstPage();
    void LastPage();
    void CheckPrintArea();
    void ShowPages();
    void LayoutPages();
    void AddSecondPage();
    void DropSecondPage();
    void SetView(bool pageWidth);
    void UpdateTools();

    QPrinter& Printer;
    std::unique_ptr<TPrintout> Printout;
    TPrintCommand PrintCommand;
    QSize PageSize;
    QToolBar* Tools;
    QLabel* Text;
    QLabel* NoteLine;
    QScrollArea* Client;
    QWidget* Sheet;
    TPreviewPage* First;
    TPreviewPage* Second = nullptr;
    bool PageWidthView = false;
    bool Updating = false;
    int From = 1, To = 1, Min = 1, Max = 1;
};
