// A document template names one file type: its description and filter for the file dialogs,
// its default extension and start directory, and how it constructs its document. Templates are
// long-lived objects owned by whoever registered them; documents and the document manager only
// point at them, and comparing a document's template pointer tells its file type.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class TDocument;

// Template flags. The hidden and selected flags steer which file types the next dialog offers
// and preselects; the others describe how documents and file dialogs use the template.
enum : unsigned {
    dtAutoDelete = 0x0001, // the document goes with its last view
    dtSingleView = 0x0002,
    dtAutoOpen = 0x0004, // the document is opened right after its creation
    dtAutoView = 0x0008, // its view is then created automatically
    dtUpdateDir = 0x0010, // the directory follows the one chosen in the file dialog
    dtHidden = 0x0020,
    dtSelected = 0x0040,
    dtOverwritePrompt = 0x0100,
    dtHideReadOnly = 0x0200,
    dtPathMustExist = 0x0400,
    dtFileMustExist = 0x0800,
};

class TDocTemplate {
public:
    TDocTemplate(std::string description, std::string filter, std::string defaultExt,
        std::string directory, unsigned flags);
    virtual ~TDocTemplate() = default;
    TDocTemplate(const TDocTemplate&) = delete;
    TDocTemplate& operator=(const TDocTemplate&) = delete;

    const std::string& Description() const { return DescriptionText; }
    // One or more patterns separated by ';', such as "*.vel".
    const std::string& Filter() const { return FilterText; }
    const std::string& DefaultExt() const { return DefaultExtText; }
    const std::string& Directory() const { return DirectoryText; }
    void SetDirectory(std::string directory) { DirectoryText = std::move(directory); }

    unsigned Flags() const { return FlagBits; }
    bool IsFlagSet(unsigned flag) const { return (FlagBits & flag) != 0; }
    void SetFlag(unsigned flag) { FlagBits |= flag; }
    void ClearFlag(unsigned flag) { FlagBits &= ~flag; }
    bool IsVisible() const { return !IsFlagSet(dtHidden); }
    void SetHidden(bool hidden) { hidden ? SetFlag(dtHidden) : ClearFlag(dtHidden); }
    bool IsSelected() const { return IsFlagSet(dtSelected); }
    void SetSelected(bool selected) { selected ? SetFlag(dtSelected) : ClearFlag(dtSelected); }

    // Whether the file name of path matches one of the filter's patterns. Letter case is
    // ignored (ASCII), so WORK.VEL is a file of "*.vel" as it was on the original platform.
    bool MatchesPath(std::string_view path) const;

    // A new document of this template, not yet opened.
    virtual std::unique_ptr<TDocument> ConstructDoc() = 0;

private:
    std::string DescriptionText;
    std::string FilterText;
    std::string DefaultExtText;
    std::string DirectoryText;
    unsigned FlagBits;
};

// The template of one document class D, constructed as D(TDocTemplate*).
template <class D> class TDocTemplateT : public TDocTemplate {
public:
    using TDocTemplate::TDocTemplate;
    std::unique_ptr<TDocument> ConstructDoc() override { return std::make_unique<D>(this); }
};
