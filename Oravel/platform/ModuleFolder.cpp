/*
 * Locates the module folder relative to the running executable and resolves entry functions from
 * modules.
 */
#include "platform/ModuleFolder.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace oravel {

QString moduleFolder()
{
    // The application object must exist before this call. cleanPath folds ".." steps, as in
    // "/a/bin/../lib" to "/a/lib".
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(ORAVEL_MODULE_FOLDER));
}

QFunctionPointer moduleEntry(const QString &path, const char *entry)
{
    // Destroying a QLibrary does not unload it, so the returned pointer stays valid.
    QLibrary module(path);
    if (!module.load()) {
        qCCritical(lcPlatform).noquote() << module.errorString();
        return nullptr;
    }
    const QFunctionPointer function = module.resolve(entry);
    if (!function)
        qCCritical(lcPlatform).noquote() << path << "has no entry" << entry;
    return function;
}

} // namespace oravel
