// Any bytes give an envelope: never null, never a crash, nothing leaked.

#include "docx_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* json = docx_convert(data, size);
    if (!json || std::strncmp(json, "{\"", 2) != 0) __builtin_trap();
    docx_free_string(json);
    return 0;
}
