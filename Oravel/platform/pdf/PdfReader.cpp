#include "platform/pdf/PdfReader.h"

#include "platform/ModuleFolder.h"

namespace oravel {

const PdfReader *PdfReader::get()
{
    // Opened once, never closed: other threads may be reading.
    static const PdfReader *const reader = [] {
        const auto entry = reinterpret_cast<decltype(&oravelPdfReader)>(
            moduleEntry(moduleFolder() + QStringLiteral("/oravel-pdf.so"), "oravelPdfReader"));
        return entry ? entry() : nullptr;
    }();
    return reader;
}

} // namespace oravel
