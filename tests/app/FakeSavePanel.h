#pragma once

#include "app/ExportSavePanel.h"

#include <QStringList>

namespace oravel::test {

// Answers with a fixed choice and remembers what it was asked.
class FakeSavePanel final : public ExportSavePanel {
public:
    std::optional<QString> answer;
    QStringList proposed;

    std::optional<QString> chooseFile(const QString &proposedName) override
    {
        proposed << proposedName;
        return answer;
    }
};

} // namespace oravel::test
