#include "ui/WindowViewTypes.h"

#include "app/AppState.h"
#include "ui/AboutInfo.h"
#include "ui/MainWindowController.h"
#include "ui/MenuActionList.h"
#include "ui/OnboardingController.h"
#include "ui/RecentReadingsModel.h"
#include "ui/SettingsViewModel.h"

#include <QQmlEngine>

namespace oravel {

void registerWindowViewTypes(const char *uri)
{
    qmlRegisterSingletonType<AboutInfo>(
        uri, 1, 0, "AboutInfo", [](QQmlEngine *, QJSEngine *) -> QObject * { return new AboutInfo; });
    const QString madeInCpp = QStringLiteral("made by the window's owner");
    qmlRegisterUncreatableType<OnboardingController>(uri, 1, 0, "OnboardingController", madeInCpp);
    qmlRegisterUncreatableType<RecentReadingsModel>(uri, 1, 0, "RecentReadingsModel", madeInCpp);
    qmlRegisterUncreatableType<SettingsViewModel>(uri, 1, 0, "SettingsViewModel", madeInCpp);
    qmlRegisterUncreatableType<MainWindowController>(uri, 1, 0, "MainWindowController", madeInCpp);
    qmlRegisterUncreatableType<MenuActionList>(uri, 1, 0, "MenuActionList", madeInCpp);
    qmlRegisterUncreatableType<AppState>(uri, 1, 0, "AppState", madeInCpp);
    qmlRegisterUncreatableType<PlaybackEngine>(uri, 1, 0, "PlaybackEngine", madeInCpp);
    qmlRegisterUncreatableType<AuthStore>(uri, 1, 0, "AuthStore", madeInCpp);
}

} // namespace oravel
