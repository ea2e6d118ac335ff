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

    // The project's version, and as the build number the commit count of the
    // checkout the build was configured from.
    [[nodiscard]] static QString version();
    [[nodiscard]] static QString buildNumber();
    // "Version 1.4 (27)" from the two.
    [[nodiscard]] QString versionText() const;

    // A value that is missing or not text counts as empty.
    [[nodiscard]] static QString versionText(const QVariant &shortVersion, const QVariant &build);
};

} // namespace oravel
