#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace oravel {

// What the About window says about the program.
class AboutInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    using QObject::QObject;

    // "Version 1.4 (27)" from the application's version and build number.
    [[nodiscard]] QString versionText() const;

    // A value that is missing or not text counts as empty.
    [[nodiscard]] static QString versionText(const QVariant &shortVersion, const QVariant &build);
};

} // namespace oravel
