/*
 * Loads libheif at run time and fills a table of its functions for callers to use.
 * HeifLibrary::get() triggers the loading once and hands out the same table, or null, from then
 * on.
 */
#include "platform/image/HeifLibrary.h"

#include <dlfcn.h>
#include <optional>
#include <type_traits>

namespace oravel {

namespace {

// The name the library is installed under (its soname).
constexpr auto libraryName = "libheif.so.1";

std::optional<HeifLibrary> open()
{
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a decode;
    // RTLD_LOCAL keeps the library's symbols out of later lookups.
    void *handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    HeifLibrary library;
    bool complete = true;
    // The cast takes its type from the member being filled. One missing symbol clears complete for
    // good, whatever is found afterwards.
    const auto bind = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        complete = complete && function;
    };
    bind(library.checkFiletype, "heif_check_filetype");
    bind(library.contextAlloc, "heif_context_alloc");
    bind(library.contextFree, "heif_context_free");
    bind(library.contextReadFromMemoryWithoutCopy, "heif_context_read_from_memory_without_copy");
    bind(library.contextGetPrimaryImageHandle, "heif_context_get_primary_image_handle");
    bind(library.imageHandleGetWidth, "heif_image_handle_get_width");
    bind(library.imageHandleGetHeight, "heif_image_handle_get_height");
    bind(library.imageHandleRelease, "heif_image_handle_release");
    bind(library.decodeImage, "heif_decode_image");
    bind(library.imageRelease, "heif_image_release");
    bind(library.imageGetPlaneReadonly, "heif_image_get_plane_readonly");
    bind(library.imageGetWidth, "heif_image_get_width");
    bind(library.imageGetHeight, "heif_image_get_height");
    // All or nothing, so a caller with a table need not test single pointers.
    return complete ? std::optional(library) : std::nullopt;
}

} // namespace

// Initialization of the static is thread-safe, and a failed load is remembered too, not tried
// again.
const HeifLibrary *HeifLibrary::get()
{
    // Opened once, never closed: the decoded images hold no pointers into it,
    // but other threads may be decoding.
    static const std::optional<HeifLibrary> library = open();
    return library ? &*library : nullptr;
}

} // namespace oravel
