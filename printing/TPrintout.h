// What a print job or a print preview drives: a printout lays its pages out on a device and
// draws them one at a time. The printer calls SetPrintParams, GetDialogInfo and BeginPrinting,
// then PrintPage for each page while HasPage answers true, then EndPrinting; the preview does
// the same for each page it shows. The printout borrows the device for that time only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TKDevice.h"
#include "platform/TRect.h"

struct TSize {
    int32_t Cx = 0;
    int32_t Cy = 0;
};

class TPrintout {
public:
    explicit TPrintout(std::string_view title)
        : Title(title)
    {
    }
    virtual ~TPrintout() = default;
    TPrintout(const TPrintout&) = delete;
    TPrintout& operator=(const TPrintout&) = delete;

    const std::string& GetTitle() const { return Title; }

    virtual void SetPrintParams(TKDevice* dc, TSize pageSize)
    {
        DC = dc;
        PageSize = pageSize;
    }
    // The page range the Print dialog may offer; 0 for none.
    virtual void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage)
    {
        minPage = 1;
        maxPage = 1;
        selFromPage = selToPage = 0;
    }
    virtual void BeginPrinting() { }
    virtual void BeginDocument(int startPage, int endPage, unsigned flags) { }
    virtual bool HasPage(int page) { return page == 1; }
    virtual void PrintPage(int page, const TRect& rect, unsigned flags) { }
    virtual void EndDocument() { }
    virtual void EndPrinting() { }

protected:
    std::string Title;
    TKDevice* DC = nullptr;
    TSize PageSize;
};
