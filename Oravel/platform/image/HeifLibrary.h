#pragma once

#include <libheif/heif.h>

namespace oravel {

// The libheif functions the image decoder calls, from the library opened on
// first use. Linked with the program, libheif and the codecs it brings cost
// every process several milliseconds before main (libde265 builds its tables
// at load), and most processes read no HEIF image.
struct HeifLibrary {
    decltype(&heif_check_filetype) checkFiletype = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) contextReadFromMemoryWithoutCopy = nullptr;
    decltype(&heif_context_get_primary_image_handle) contextGetPrimaryImageHandle = nullptr;
    decltype(&heif_image_handle_get_width) imageHandleGetWidth = nullptr;
    decltype(&heif_image_handle_get_height) imageHandleGetHeight = nullptr;
    decltype(&heif_image_handle_release) imageHandleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_image_get_plane_readonly) imageGetPlaneReadonly = nullptr;
    decltype(&heif_image_get_width) imageGetWidth = nullptr;
    decltype(&heif_image_get_height) imageGetHeight = nullptr;

    // None when the library or one of the functions is missing: then no
    // content is taken for HEIF.
    [[nodiscard]] static const HeifLibrary *get();
};

} // namespace oravel
