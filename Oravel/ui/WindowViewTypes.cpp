#include "ui/WindowViewTypes.h"

#include "ui/AboutInfo.h"
#include "ui/OnboardingController.h"

#include <QQmlEngine>

namespace oravel {

void registerWindowViewTypes(const char *uri)
{
    qmlRegisterSingletonType<AboutInfo>(uri, 1, 0, "AboutInfo",
                                        [](QQmlEngine *, QJSEngine *) -> QObject * { return new AboutInfo; });
    qmlRegisterUncreatableType<OnboardingController>(uri, 1, 0, "OnboardingController",
                                                     QStringLiteral("made by the window's owner"));
}

} // namespace oravel
