/*
 * Breaks notes into pages and columns while drawing them, one page at a time. SetPrintParams
 * measures the page and makes the styles; PrintPage then runs a small state machine through the
 * columns. Pages holds where each page starts, as a state, a note and a position in its string.
 * Drawing the newest page appends the start of the next, so pages must first be drawn in order but
 * can be drawn again later. While LayoutValid is false no page is offered or drawn.
 */
#include "printing/TVelPrintout.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/TKDesktop.h"
#include "printing/ParagraphLayout.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

// What the Page Setup dialog accepts; stored values beyond it are brought into it.
constexpr int32_t MinLengthTwips = 360;
constexpr int32_t MaxLengthTwips = 5760;
// Beyond this a device's answer is nonsense and the conversions would overflow.
constexpr int MaxDpi = 100000;

int32_t InDialogRange(int32_t twips)
{
    return std::clamp(twips, MinLengthTwips, MaxLengthTwips);
}

} // namespace

TVelPrintout::TVelPrintout(std::string_view title, const TVelDocument* document, TKDesktop& user,
    TPrinterConfig& config, std::function<int()> currentNoteOfView)
    : TPrintout(title)
    , User(user)
    , Config(config)
    , CurrentNoteOfView(std::move(currentNoteOfView))
    , Clock(&LocalClock())
    // The settings hold Windows-1252; printed text is UTF-8, as the notes are.
    , Header(SplitBorderText(Cp1252ToUtf8(config.Header)))
    , Footer(SplitBorderText(Cp1252ToUtf8(config.Footer)))
{
    Pages.reserve(20);
    if (document) {
        Notes.reserve(document->NoteCount());
        for (const TVelNote* note : document->GetNotes())
            Notes.push_back(*note);
    }
}

TVelPrintout::~TVelPrintout() = default;

const TVelNote* TVelPrintout::NoteAt(int position) const
{
    return position >= 0 && size_t(position) < Notes.size() ? &Notes[size_t(position)] : nullptr;
}

void TVelPrintout::SetPrintParams(TKDevice* dc, TSize pageSize)
{
    TPrintout::SetPrintParams(dc, pageSize);
    // -1 stands for no current note; a position from the view that lies outside Notes leaves it
    // so.
    CurrentNote = -1;
    if (Config.PrintCurrentNote && CurrentNoteOfView) {
        const int current = CurrentNoteOfView();
        if (NoteAt(current))
            CurrentNote = current;
    }
    TitlesOnly = Config.PrintTitlesOnly != 0;
    LayoutValid = DC && MeasurePage();
    if (!LayoutValid) {
        // The flag keeps the message from coming back each time the parameters are set.
        if (!TooSmallShown) {
            TooSmallShown = true;
            User.Beep(MB_ICONEXCLAMATION);
            ShowMessageId(User, IdsPrintAreaTooSmall, MB_ICONEXCLAMATION | MB_OK);
        }
        return;
    }
    MakeStyles();
}

bool TVelPrintout::MeasurePage()
{
    PageWidth = DC->HorzRes();
    PageHeight = DC->VertRes();
    DpiX = DC->PixelsPerInchX();
    DpiY = DC->PixelsPerInchY();
    if (PageWidth <= 0 || PageHeight <= 0 || DpiX <= 0 || DpiY <= 0 || DpiX > MaxDpi
        || DpiY > MaxDpi)
        return false;

    const int columns = std::clamp<int32_t>(Config.Columns, 1, MaxColumns);
    Gutter = TwipsToDevice(InDialogRange(Config.Gutter), DpiX);
    TabSize = std::max(1, TwipsToDevice(InDialogRange(Config.TabSize), DpiX));
    Margins = { TwipsToDevice(InDialogRange(Config.Margins.Left), DpiX),
        TwipsToDevice(InDialogRange(Config.Margins.Top), DpiY),
        TwipsToDevice(InDialogRange(Config.Margins.Right), DpiX),
        TwipsToDevice(InDialogRange(Config.Margins.Bottom), DpiY) };

    // With 5100 units across, margins of 600, two columns and a gutter of 300, each column is
    // (5100 - 1200 - 300) / 2 = 1800 wide, and they span 600 to 2400 and 2700 to 4500.
    const int32_t width
        = (PageWidth - (Margins.Left + Margins.Right) - (columns - 1) * Gutter) / columns;
    if (width < TwipsToDevice(1440, DpiX)
        || PageHeight - (Margins.Top + Margins.Bottom) < TwipsToDevice(1440, DpiY))
        return false;

    ColumnRects.clear();
    for (int i = 0; i < columns; ++i) {
        const int32_t left = Margins.Left + i * (width + Gutter);
        ColumnRects.push_back({ left, Margins.Top, left + width, PageHeight - Margins.Bottom });
    }
    return true;
}

void TVelPrintout::MakeStyles()
{
    // No font of the old styles may stay selected once they are gone.
    SelectStyle(nullptr);
    TitleStyle.reset();
    TextStyle.reset();
    BorderStyle.reset();
    const int previousMode = DC->SetMapMode(MM_TEXT);
    TitleStyle = std::make_unique<TKParaStyle>(
        "Title", Config.TitleFont.get(), *DC, TKParaStyle::TSpacing { 0, 360, 0, 180 });
    TextStyle = std::make_unique<TKParaStyle>(
        "Text", Config.TextFont.get(), *DC, TKParaStyle::TSpacing { 0, 0, 0, 0 });
    BorderStyle = std::make_unique<TKParaStyle>(
        "Border", Config.BorderFont.get(), *DC, TKParaStyle::TSpacing { 0, 180, 0, 180 });
    DC->SetMapMode(previousMode);
}

// Pages are laid out only as they are drawn, so no page count is known here and no range is
// offered.
void TVelPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage)
{
    minPage = maxPage = selFromPage = selToPage = 0;
}

void TVelPrintout::BeginPrinting()
{
    if (LayoutValid && PagesLaidOut == 0)
        EnsureFirstPage();
}

// Must run after SetPrintParams has settled CurrentNote, which decides the note page 1 starts
// with. Without notes it still records note 0; the first step finds none there, so page 1 carries
// only the header and footer.
void TVelPrintout::EnsureFirstPage()
{
    if (Pages.empty())
        Pages.push_back({ psNoteStart, CurrentNote != -1 ? CurrentNote : 0, 0 });
}

const TVelPrintout::TPage* TVelPrintout::PageStart(int page) const
{
    return page >= 1 && size_t(page) <= Pages.size() ? &Pages[page - 1] : nullptr;
}

// With three pages laid out, 1 to 3 are there, page 4 depends on whether its recorded start is
// psDone, and page 5 cannot be known yet and answers false.
bool TVelPrintout::HasPage(int page)
{
    if (page < 1 || !LayoutValid)
        return false;
    if (page <= PagesLaidOut)
        return true;
    if (page > PagesLaidOut + 1)
        return false;
    if (page == 1)
        EnsureFirstPage();
    return size_t(page) <= Pages.size() && Pages[page - 1].State != psDone;
}

void TVelPrintout::PrintPage(int page, const TRect&, unsigned)
{
    if (!LayoutValid || !DC || page < 1 || page > PagesLaidOut + 1)
        return;
    if (page == 1)
        EnsureFirstPage();
    if (size_t(page) > Pages.size())
        return;
    SavedMapMode = DC->SetMapMode(MM_TEXT);
    DC->SetBackgroundTransparent();
    DC->SetClipRect({ 0, 0, PageWidth, PageHeight });
    {
        TKWaitCursor wait(User);
        // A copy moves through the columns, so the recorded start stays as it was and the page can
        // be drawn again from it.
        TPage at = Pages[page - 1];
        if (at.State != psDone) {
            DrawDecorations(page);
            for (const TRect& column : ColumnRects) {
                if (at.State == psDone)
                    break;
                FillColumn(at, column);
            }
            // Only a page drawn for the first time records its successor: if the text of note 3
            // stops at position 1200, the next start is { psText, 3, 1200 }. Appending on a redraw
            // would put Pages out of step with the page numbers.
            if (page == PagesLaidOut + 1) {
                Pages.push_back(at.State == psDone ? TPage { psDone, -1, -1 } : at);
                ++PagesLaidOut;
            }
        }
    }
    DC->SetMapMode(SavedMapMode);
}

void TVelPrintout::EndPrinting()
{
    if (DC)
        SelectStyle(nullptr);
    DC = nullptr;
}

// DC must be set. The style is also remembered in SelectedStyle, which ParagraphRule lays its text
// out with.
void TVelPrintout::SelectStyle(const TKParaStyle* style)
{
    if (style)
        style->Select(*DC);
    else
        DC->SelectFont(nullptr);
    SelectedStyle = style;
}

void TVelPrintout::DrawDecorations(int page)
{
    const TKParaStyle& border = *BorderStyle;
    SelectStyle(&border);
    DrawBorderLine(Header, Margins.Top - border.LineHeight - border.Spacing.After, page);
    DrawBorderLine(Footer, PageHeight - Margins.Bottom + border.Spacing.Before, page);
    SelectStyle(nullptr);
}

// The border style has to be selected already, as the centre and right parts are placed by
// measured width. The centre is that of the whole page, not of the space between the margins.
void TVelPrintout::DrawBorderLine(const TBorderParts& parts, int32_t y, int page)
{
    const TKParaStyle& border = *BorderStyle;
    if (std::string left = ExpandBorderPart(parts.Left, Title, page, *Clock); !left.empty())
        DC->TextOut(Margins.Left + border.Spacing.Left, y, left);
    if (std::string centre = ExpandBorderPart(parts.Centre, Title, page, *Clock); !centre.empty())
        DC->TextOut((PageWidth - DC->GetTextExtent(centre)) / 2, y, centre);
    if (std::string right = ExpandBorderPart(parts.Right, Title, page, *Clock); !right.empty())
        DC->TextOut(
            PageWidth - Margins.Right - border.Spacing.Right - DC->GetTextExtent(right), y, right);
}

TVelPrintout::TMode TVelPrintout::Mode() const
{
    if (TitlesOnly)
        return TMode::TitlesOnly;
    return CurrentNote == -1 ? TMode::AllNotes : TMode::CurrentNote;
}

void TVelPrintout::FillColumn(TPage& at, const TRect& column)
{
    // Steps move the top of this copy down; column.Top stays as the mark by which they tell an
    // untouched column.
    TRect cur = column;
    const bool titlesOnly = Mode() == TMode::TitlesOnly;
    while (at.State != psDone)
        if ((titlesOnly ? StepTitlesOnly(at, cur, column.Top) : Step(at, cur, column.Top))
            == TStep::ColumnFull)
            return;
}

// Space is dropped at the top of a column. Elsewhere, with Top 1000, Bottom 1150, a space of 75
// and a line height of 100, Top becomes 1075 and the 76 units left are too few, so the caller
// keeps its state and tries again in the next column.
bool TVelPrintout::SpaceRule(
    const TKParaStyle& style, int32_t amount, TRect& cur, int32_t columnTop) const
{
    if (cur.Top == columnTop)
        return true;
    cur.Top += amount;
    return cur.Bottom - cur.Top + 1 >= style.LineHeight;
}

// Draws s from at.Ps on, and if the column fills first, at.Pos holds where the next one resumes.
// LayoutParagraph needs a position before the end, so an empty string is passed over; it takes at
// least one line per call, so a long text cannot stall.
TVelPrintout::TStep TVelPrintout::ParagraphRule(const std::string& s, TPage& at, TRect& cur)
{
    const TKParaStyle& style = *SelectedStyle;
    if (at.Pos < 0)
        at.Pos = 0;
    if (size_t(at.Pos) < s.size()) {
        const TRect r { cur.Left + style.Spacing.Left, cur.Top, cur.Right - style.Spacing.Right,
            cur.Bottom };
        const TParagraphEnd end = LayoutParagraph(*DC, style, TabSize, s, at.Pos, r);
        at.Pos = end.Pos;
        if (size_t(end.Pos) < s.size())
            return TStep::ColumnFull;
        cur.Top = end.Y;
    }
    return TStep::Go;
}

void TVelPrintout::NextNote(TPage& at) const
{
    if (NoteAt(at.Note + 1))
        at = { psNoteStart, at.Note + 1, 0 };
    else
        at = { psDone, -1, -1 };
}

// Does one state's work and moves at on; ColumnFull leaves the state as it is, to be repeated in
// the next column. A note goes through psNoteStart, psTitle, psAfterTitle and psText. Printing
// only the current note skips the space before the title and ends after its text.
TVelPrintout::TStep TVelPrintout::Step(TPage& at, TRect& cur, int32_t columnTop)
{
    const TVelNote* note = NoteAt(at.Note);
    if (!note) {
        at = { psDone, -1, -1 };
        return TStep::Go;
    }
    const bool current = Mode() == TMode::CurrentNote;
    switch (at.State) {
    case psNoteStart:
        if (!current) {
            SelectStyle(TitleStyle.get());
            if (!SpaceRule(*TitleStyle, TitleStyle->Spacing.Before, cur, columnTop))
                return TStep::ColumnFull;
        }
        at.Pos = 0;
        at.State = psTitle;
        return TStep::Go;
    case psTitle:
        if (!note->Title().empty()) {
            SelectStyle(TitleStyle.get());
            if (ParagraphRule(note->Title(), at, cur) == TStep::ColumnFull)
                return TStep::ColumnFull;
        } else if (!current) {
            SelectStyle(TitleStyle.get());
        }
        at.State = psAfterTitle;
        return TStep::Go;
    case psAfterTitle:
        if (!SpaceRule(*TitleStyle, TitleStyle->Spacing.After, cur, columnTop))
            return TStep::ColumnFull;
        SelectStyle(TextStyle.get());
        if (!SpaceRule(*TextStyle, TextStyle->Spacing.Before, cur, columnTop))
            return TStep::ColumnFull;
        at.Pos = 0;
        at.State = psText;
        return TStep::Go;
    case psText:
        SelectStyle(TextStyle.get());
        if (!note->Text().empty() && ParagraphRule(note->Text(), at, cur) == TStep::ColumnFull)
            return TStep::ColumnFull;
        if (current)
            at = { psDone, -1, -1 };
        else
            NextNote(at);
        return TStep::Go;
    default:
        NextNote(at);
        return TStep::Go;
    }
}

// Titles follow one another without extra space, since SpaceRule is not used here. A title split
// by the column end keeps psTitle and its position, so the next column continues it without
// starting over.
TVelPrintout::TStep TVelPrintout::StepTitlesOnly(TPage& at, TRect& cur, int32_t columnTop)
{
    const TVelNote* note = NoteAt(at.Note);
    if (!note) {
        at = { psDone, -1, -1 };
        return TStep::Go;
    }
    SelectStyle(TitleStyle.get());
    if (at.State == psNoteStart) {
        // At the column top a title always starts, or a title taller than the column would
        // leave every page empty and the printout would never end.
        if (cur.Top != columnTop && cur.Bottom - cur.Top + 1 < TitleStyle->LineHeight)
            return TStep::ColumnFull;
        at.Pos = 0;
        at.State = psTitle;
        return TStep::Go;
    }
    if (at.State == psTitle && ParagraphRule(note->Title(), at, cur) == TStep::ColumnFull)
        return TStep::ColumnFull;
    NextNote(at);
    return TStep::Go;
}
