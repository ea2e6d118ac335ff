#include "ui/UiEngine.h"

#include "ui/SymbolImageProvider.h"
#include "ui/Theme.h"
#include "ui/TranscriptModel.h"

#include <QQmlEngine>

namespace oravel {

void installUi(QQmlEngine &engine, Theme &theme)
{
    static constexpr auto uri = "Oravel.Ui";
    qmlRegisterSingletonInstance(uri, 1, 0, "Theme", &theme);
    qmlRegisterUncreatableType<TranscriptModel>(uri, 1, 0, "TranscriptModel",
                                                QStringLiteral("made by the transcript's owner"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QLatin1String(SymbolImageProvider::providerID), new SymbolImageProvider);
}

} // namespace oravel
