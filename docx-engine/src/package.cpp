// The ZIP package over the input bytes (libzip, read only).

#include "internal.h"

namespace docx {

bool hasParentComponent(std::string_view path) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::size_t length = slash == std::string_view::npos ? std::string_view::npos : slash - start;
        if (path.substr(start, length) == "..") return true;
        if (slash == std::string_view::npos) return false;
        start = slash + 1;
    }
}

namespace {

bool isSafeEntryName(std::string_view name) {
    if (name.starts_with('/') || name.find('\\') != std::string_view::npos) return false;
    return !hasParentComponent(name);
}

}  // namespace

Result<Package> Package::open(std::span<const std::uint8_t> bytes) {
    // An empty input is not a ZIP archive (libzip would take it for an empty one).
    if (bytes.empty()) return fail(kInvalidDocument);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) return fail(kInvalidDocument);
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return fail(kInvalidDocument);
    }
    return Package(ArchivePtr(archive));
}

Status Package::examineEntries() {
    const zip_int64_t count = entryCount();
    std::uint64_t declaredTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        DOCX_TRY(openEntry(index, stat));
        const char* rawName = zip_get_name(archive_.get(), index, ZIP_FL_ENC_STRICT);
        if (!rawName) return fail(kInvalidDocument);
        const std::string name(rawName);
        if (!names_.emplace(name, index).second) return fail(kInvalidDocument);
        if (!isSafeEntryName(name)) return fail(kInvalidDocument);
        if (stat.size > kMaxPartBytes || stat.size > kMaxDeclaredTotal - declaredTotal) return fail(kTooLarge);
        declaredTotal += stat.size;
    }
    return {};
}

Result<std::string> Package::read(std::string_view name) const {
    std::string data;
    DOCX_TRY(read(name, [&](std::string_view piece) { data += piece; }));
    return data;
}

// Debian's libzip also decodes bzip2, xz and zstd and knows several
// ciphers; a package may use only stored and DEFLATE data in the clear.
Result<EntryPtr> Package::openEntry(zip_uint64_t index, zip_stat_t& stat) const {
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) return fail(kInvalidDocument);
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat.valid & needed) != needed) return fail(kInvalidDocument);
    if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) return fail(kInvalidDocument);
    if (stat.encryption_method != ZIP_EM_NONE) return fail(kInvalidDocument);
    zip_file_t* file = zip_fopen_index(archive_.get(), index, 0);
    if (!file) return fail(kInvalidDocument);
    return EntryPtr(file);
}

}  // namespace docx
