// The tree-building converter the library replaced, kept as a reference.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {
const char* docx_reference_convert(const uint8_t* bytes, size_t length);
void docx_reference_free_string(const char* json);
}
