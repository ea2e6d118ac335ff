#include "ui/UiEngine.h"

#include "platform/settings/SettingsStore.h"
#include "ui/ReadingDropHandler.h"
#include "ui/SpeedLabel.h"
#include "ui/SpeedSetting.h"
#include "ui/SymbolImageProvider.h"
#include "ui/Theme.h"
#include "ui/TranscriptController.h"
#include "ui/TranscriptModel.h"
#include "ui/WindowViewTypes.h"

#include <QQmlEngine>

namespace oravel {

void installUi(QQmlEngine &engine, Theme &theme)
{
    static constexpr auto uri = "Oravel.Ui";
    qmlRegisterSingletonInstance(uri, 1, 0, "Theme", &theme);
    qmlRegisterSingletonType<SpeedLabel>(
        uri, 1, 0, "SpeedLabel", [](QQmlEngine *, QJSEngine *) -> QObject * { return new SpeedLabel; });
    qmlRegisterSingletonType<SpeedSetting>(uri, 1, 0, "SpeedSetting",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new SpeedSetting(SettingsStore::shared()); });
    const QString madeInCpp = QStringLiteral("made by the view's owner");
    qmlRegisterUncreatableType<TranscriptModel>(uri, 1, 0, "TranscriptModel", madeInCpp);
    qmlRegisterUncreatableType<TranscriptController>(uri, 1, 0, "TranscriptController", madeInCpp);
    qmlRegisterUncreatableType<ReadingDropHandler>(uri, 1, 0, "ReadingDropHandler", madeInCpp);
    registerWindowViewTypes(uri);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QLatin1String(SymbolImageProvider::providerID), new SymbolImageProvider);
}

} // namespace oravel
