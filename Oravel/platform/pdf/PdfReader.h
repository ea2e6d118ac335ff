#pragma once

#include "platform/pdf/PdfDocument.h"

#include <QByteArray>
#include <expected>
#include <optional>

namespace oravel {

// The poppler side of PdfDocument, from a module of our own ("oravel-pdf.so",
// platform/pdf/PopplerReader.cpp) opened on first use. Linked with the program,
// poppler and the libraries it brings cost every process several milliseconds
// and megabytes before main, and most processes read no PDF.
struct PdfReader {
    std::expected<PdfReaderDocument *, PdfDocument::OpenError> (*open)(const QByteArray &data) = nullptr;
    void (*close)(PdfReaderDocument *document) = nullptr;
    int (*pageCount)(const PdfReaderDocument &document) = nullptr;
    std::optional<PdfPageText> (*pageText)(const PdfReaderDocument &document, int index) = nullptr;

    // None when the module is missing or lacks its entry: then no PDF can be read.
    [[nodiscard]] static const PdfReader *get();
};

} // namespace oravel

// The module's entry: its functions.
extern "C" const oravel::PdfReader *oravelPdfReader();
