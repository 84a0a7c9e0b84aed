#include "tools/velctl/NotesFile.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "formats/FileResult.h"
#include "notes/DocTemplates.h"

namespace {

void ReportResult(const std::string& path, int result)
{
    std::fprintf(stderr, "velctl: %s: %.*s\n", path.c_str(),
        static_cast<int>(FileResultText(result).size()), FileResultText(result).data());
}

} // namespace

TDocTemplate& TemplateForPath(const std::string& path)
{
    for (TDocTemplate* t : DocTemplates())
        if (t->MatchesPath(path))
            return *t;
    return VelTemplate;
}

std::unique_ptr<TVelDocument> OpenNotesFile(const std::string& path)
{
    TDocTemplate& docTemplate = TemplateForPath(path);
    auto doc = std::make_unique<TVelDocument>(&docTemplate);
    doc->SetDocPath(path);
    doc->InitDoc();
    if (!doc->Open(0)) {
        ReportResult(path, doc->LastFileResult());
        return nullptr;
    }
    return doc;
}

bool SaveNotesFileAs(TVelDocument& doc, const std::string& path)
{
    // As Save As does: the new path and format, writable, written even when clean.
    doc.SetTemplate(&TemplateForPath(path));
    doc.SetDocPath(path);
    doc.SetReadOnly(false);
    if (!doc.Commit(true)) {
        if (doc.LastFileResult() != frOk)
            ReportResult(path, doc.LastFileResult());
        return false;
    }
    return true;
}

TPrivateTempDirectory::TPrivateTempDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velctl-XXXXXX";
    if (mkdtemp(pattern.data())) {
        Path = pattern;
        setenv("TMP", Path.c_str(), 1);
    } else {
        setenv("TMP", "/dev/null/velctl", 1); // a directory that cannot exist
    }
}

TPrivateTempDirectory::~TPrivateTempDirectory()
{
    if (!Path.empty())
        rmdir(Path.c_str());
}
