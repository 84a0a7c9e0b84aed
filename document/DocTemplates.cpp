/*
 * Defines the four templates as file-local objects with one shared set of flags, and gives them
 * out both as named references and as a list. Both ways reach the same objects, so a document's
 * template can be compared by address.
 */
#include "document/DocTemplates.h"

#include "document/TVelDocument.h"

namespace {

constexpr unsigned NotesFlags = dtAutoDelete | dtSingleView | dtAutoOpen | dtAutoView | dtUpdateDir
    | dtOverwritePrompt | dtHideReadOnly | dtPathMustExist | dtFileMustExist;

TDocTemplateT<TVelDocument> VelTemplateObject("Vel Files (*.vel)", "*.vel", "VEL", "", NotesFlags);
TDocTemplateT<TVelDocument> CardfileTemplateObject(
    "MS Cardfiles (*.crd)", "*.crd", "CRD", "", NotesFlags);
TDocTemplateT<TVelDocument> CsvTemplateObject("CSV Data (*.csv)", "*.csv", "CSV", "", NotesFlags);
TDocTemplateT<TVelDocument> AutosaveTemplateObject(
    "Autosave Files (*.asv)", "*.asv", "ASV", "", NotesFlags);

} // namespace

TDocTemplate& VelTemplate = VelTemplateObject;
TDocTemplate& CardfileTemplate = CardfileTemplateObject;
TDocTemplate& CsvTemplate = CsvTemplateObject;
TDocTemplate& AutosaveTemplate = AutosaveTemplateObject;

const std::array<TDocTemplate*, 4>& DocTemplates()
{
    // The order of the entries is the registration order promised to callers, so a new template
    // has to keep it.
    static const std::array<TDocTemplate*, 4> all = { &VelTemplateObject, &CardfileTemplateObject,
        &CsvTemplateObject, &AutosaveTemplateObject };
    return all;
}
