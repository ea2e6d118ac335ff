#pragma once

#include <QObject>

namespace oravel {

// The desktop's drag under way, whichever program started it.
class SystemDrag : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Moves each time a drag begins (a new owner of the drag's data).
    [[nodiscard]] virtual quint64 changeCount() const = 0;
    // The drag's data offers a list of files.
    [[nodiscard]] virtual bool offersFileList() const = 0;
    [[nodiscard]] virtual bool leftButtonDown() const = 0;

Q_SIGNALS:
    // The change count moved.
    void changed();
};

} // namespace oravel
