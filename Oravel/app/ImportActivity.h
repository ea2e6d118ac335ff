#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <optional>

namespace oravel {

// The import in progress, tied to the reading request that started it so a
// late result of an older request can neither clear nor relabel it.
class ImportActivity {
    Q_GADGET
    Q_PROPERTY(bool active READ isActive CONSTANT)
    Q_PROPERTY(QString kind READ kindName CONSTANT)

public:
    enum class Kind { file, text, webpage, image };

    ImportActivity() = default;
    ImportActivity(QUuid request, Kind kind)
        : m_request(request)
        , m_kind(kind)
    {
    }

    [[nodiscard]] bool isActive() const { return m_request.has_value(); }
    [[nodiscard]] std::optional<QUuid> request() const { return m_request; }
    [[nodiscard]] std::optional<Kind> kind() const { return m_kind; }
    // "file", "text", "webpage", "image", or empty when idle.
    [[nodiscard]] QString kindName() const;

    // Back to idle, only when `request` is the one under way.
    void finish(QUuid request);
    // Relabels the activity, only when `request` is the one under way.
    void update(Kind kind, QUuid request);

    friend bool operator==(const ImportActivity &, const ImportActivity &) = default;

private:
    std::optional<QUuid> m_request;
    std::optional<Kind> m_kind;
};

} // namespace oravel

Q_DECLARE_METATYPE(oravel::ImportActivity)
