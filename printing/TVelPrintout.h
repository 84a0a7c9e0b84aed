// Lays the notes of one notes document out on printed pages: the area inside the margins is cut
// into equal columns; each note is a title paragraph and a text paragraph flowing down the
// columns and on to the next page, with a header and footer on every page. Pages are found
// lazily: laying out page n records where page n + 1 starts, so any page laid out once can be
// drawn again without laying out those before it. The printout copies the notes it prints when
// it is made, so a preview or print job never reads a document that has since been replaced or
// changed; it borrows the settings and lives for one print job or one preview.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "document/TVelDocument.h"
#include "printing/PageDecorations.h"
#include "printing/TKParaStyle.h"
#include "printing/TPrintout.h"
#include "settings/TPrinterConfig.h"

class TKDesktop;

class TVelPrintout : public TPrintout {
public:
    enum TPageState : int32_t {
        psNoteStart = 0, // before the title of Note
        psTitle = 1, // inside the title of Note, at Pos
        psAfterTitle = 2, // after the title of Note, before the gap to its text
        psText = 3, // inside the text of Note, at Pos
        psDone = 4, // everything has been laid out
    };
    struct TPage {
        int32_t State = psNoteStart;
        int32_t Note = -1;
        int32_t Pos = -1;

        bool operator==(const TPage&) const = default;
    };

    static constexpr int MaxColumns = 6;

    // user: where the wait cursor and the message of a too small print area are shown (not
    // owned). currentNoteOfView answers the note current in the document's view (-1 for none);
    // it is asked only when the Print dialog chose Current Note.
    TVelPrintout(std::string_view title, const TVelDocument* document, TKDesktop& user,
        TPrinterConfig& config = PrinterConfig, std::function<int()> currentNoteOfView = {});
    ~TVelPrintout() override;

    void SetPrintParams(TKDevice* dc, TSize pageSize) override;
    void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
    void BeginPrinting() override;
    bool HasPage(int page) override;
    void PrintPage(int page, const TRect& rect, unsigned flags) override;
    void EndPrinting() override;

    void SetClock(TKBorderClock& clock) { Clock = &clock; }

    bool IsLayoutValid() const { return LayoutValid; }
    int GetPagesLaidOut() const { return PagesLaidOut; }
    // The start record of page n, or null when it is not known yet.
    const TPage* PageStart(int page) const;
    const std::vector<TRect>& GetColumnRects() const { return ColumnRects; }
    const TRect& GetMargins() const { return Margins; }
    int32_t GetTabSize() const { return TabSize; }
    const TKParaStyle* GetTitleStyle() const { return TitleStyle.get(); }
    const TKParaStyle* GetTextStyle() const { return TextStyle.get(); }
    const TKParaStyle* GetBorderStyle() const { return BorderStyle.get(); }
    const TBorderParts& GetHeaderParts() const { return Header; }
    const TBorderParts& GetFooterParts() const { return Footer; }

private:
    enum class TMode { AllNotes, CurrentNote, TitlesOnly };
    // What one step of the state machine did to the column.
    enum class TStep { Go, ColumnFull };

    bool MeasurePage();
    void MakeStyles();
    void EnsureFirstPage();
    void SelectStyle(const TKParaStyle* style);
    void DrawDecorations(int page);
    void DrawBorderLine(const TBorderParts& parts, int32_t y, int page);
    void FillColumn(TPage& at, const TRect& column);
    TStep Step(TPage& at, TRect& cur, int32_t columnTop);
    TStep StepTitlesOnly(TPage& at, TRect& cur, int32_t columnTop);
    bool SpaceRule(const TKParaStyle& style, int32_t amount, TRect& cur, int32_t columnTop) const;
    TStep ParagraphRule(const std::string& s, TPage& at, TRect& cur);
    void NextNote(TPage& at) const;
    TMode Mode() const;

    // The note at position, or null.
    const TVelNote* NoteAt(int position) const;

    std::vector<TVelNote> Notes; // in list order, as they were when the printout was made
    TKDesktop& User;
    TPrinterConfig& Config;
    std::function<int()> CurrentNoteOfView;
    TKBorderClock* Clock;
    std::vector<TPage> Pages;
    int32_t CurrentNote = -1;
    bool TitlesOnly = false;
    std::unique_ptr<TKParaStyle> TitleStyle;
    std::unique_ptr<TKParaStyle> TextStyle;
    std::unique_ptr<TKParaStyle> BorderStyle;
    const TKParaStyle* SelectedStyle = nullptr;
    std::vector<TRect> ColumnRects;
    TBorderParts Header;
    TBorderParts Footer;
    int PagesLaidOut = 0;
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    int DpiX = 0;
    int DpiY = 0;
    TRect Margins;
    int32_t TabSize = 1;
    int32_t Gutter = 0;
    int SavedMapMode = MM_TEXT;
    bool LayoutValid = false;
    bool TooSmallShown = false;
};
