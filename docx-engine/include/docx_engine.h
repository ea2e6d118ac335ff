/* The Word document converter: turns the bytes of a .docx package into one
 * JSON envelope holding the document's HTML, blocks, table parts, counts and
 * warnings, or an error code with the sentence shown to the user.
 *
 * Nothing is thrown across this interface and no state is kept between
 * calls, so conversions may run on several threads at once. */
#ifndef ORAVEL_DOCX_ENGINE_H
#define ORAVEL_DOCX_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Converts `length` bytes at `bytes` (read only during the call; null is an
 * empty input). Returns a NUL-terminated UTF-8 JSON text, never null; the
 * caller releases it exactly once with docx_free_string. */
const char* docx_convert(const uint8_t* bytes, size_t length);

/* Releases a string returned by docx_convert; null is ignored. */
void docx_free_string(const char* json);

/* A zero-filled input buffer owned by the library, or null when `length` is
 * 0 or larger than 26,214,400 bytes. */
uint8_t* docx_alloc_input(size_t length);

/* Releases a buffer of docx_alloc_input, given the length it was allocated
 * with; a null pointer or an out-of-range length does nothing. */
void docx_free_input(uint8_t* buffer, size_t length);

#ifdef __cplusplus
}
#endif

#endif
