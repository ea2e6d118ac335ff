#pragma once

#include "model/FileImportError.h"
#include "platform/files/SystemError.h"

#include <QString>
#include <expected>
#include <utility>
#include <variant>

namespace oravel {

// A failure that carries its own user sentence (reading preparation, the Word converter,
// the network).
struct DescribedError {
    QString description;
};

struct ImportFailure {
    std::variant<FileImportError, SystemError, DescribedError> error;

    ImportFailure(FileImportError e)
        : error(std::move(e))
    {
    }
    ImportFailure(SystemError e)
        : error(std::move(e))
    {
    }
    ImportFailure(DescribedError e)
        : error(std::move(e))
    {
    }
};

template <typename T> using ImportResult = std::expected<T, ImportFailure>;

} // namespace oravel
