#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace oravel {

// The whole command line as the program was started, its name first, with
// nothing taken out by Qt (see QtArguments).
[[nodiscard]] inline QStringList companionArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}

// The files of a companion that takes nothing but files: every argument after
// the program's name, a first "--" (the usual end of options) left out.
[[nodiscard]] inline QStringList fileArguments(const QStringList &arguments)
{
    QStringList files = arguments.mid(1);
    if (!files.isEmpty() && files.constFirst() == QLatin1String("--"))
        files.removeFirst();
    return files;
}

// A file argument as file managers and shells give it: a path (relative to
// the working folder) or a URI.
[[nodiscard]] inline QUrl fileArgumentURL(const QString &argument)
{
    return QUrl::fromUserInput(argument, QDir::currentPath(), QUrl::AssumeLocalFile);
}

} // namespace oravel
