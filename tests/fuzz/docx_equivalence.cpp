// Any body in a well-formed package converts to the same envelope, byte for
// byte, as the tree-building converter the library replaced gives. Inputs are
// body markup, so that mutations reach the walk rather than the ZIP reader.

#include "docx-engine/DocxTestPackage.h"
#include "docx-engine/reference/DomConverter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace oravel::test::docx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string package = zipArchive(
        {{.name = "[Content_Types].xml", .data = contentTypes(), .method = ZipMethod::Stored},
         {.name = "word/document.xml", .data = documentXml(body), .method = ZipMethod::Stored},
         {.name = "word/_rels/document.xml.rels",
          .data = relationshipsXml(relationship("rId1", "media/a.png")),
          .method = ZipMethod::Stored},
         {.name = "word/media/a.png", .data = "\x89PNG", .method = ZipMethod::Stored}});
    const auto* bytes = reinterpret_cast<const uint8_t*>(package.data());
    const char* streamed = docx_convert(bytes, package.size());
    const char* reference = docx_reference_convert(bytes, package.size());
    if (std::strcmp(streamed, reference) != 0) __builtin_trap();
    docx_free_string(streamed);
    docx_reference_free_string(reference);
    return 0;
}
