// oravel-share: files (after "--" when a name begins with "-"), --url URL, --text TEXT, or text on standard
// input.
#include "extensions/common/ApplicationWake.h"
#include "extensions/common/CompanionApplication.h"
#include "extensions/common/CompanionArguments.h"
#include "extensions/share/ShareRequest.h"
#include "extensions/share/ShareStatusLine.h"
#include "shared/handoff/ShareHandoffLog.h"

#include <QCommandLineParser>
#include <QFile>
#include <unistd.h>

using namespace oravel;

namespace {

ShareInput readInput(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends files, a link or text to Oravel."));
    parser.addHelpOption();
    const QCommandLineOption url(
        QStringLiteral("url"), QStringLiteral("The link to read."), QStringLiteral("URL"));
    const QCommandLineOption text(
        QStringLiteral("text"), QStringLiteral("The text to read."), QStringLiteral("TEXT"));
    parser.addOptions({ url, text });
    parser.addPositionalArgument(QStringLiteral("files"),
        QStringLiteral("The file to read (the first one counts)."), QStringLiteral("[files...]"));
    parser.process(arguments);
    ShareInput input { parser.positionalArguments(), std::nullopt, std::nullopt, std::nullopt };
    if (parser.isSet(url))
        input.url = parser.value(url);
    if (parser.isSet(text))
        input.text = parser.value(text);
    // A terminal is never waited on: nothing was given.
    if (input.files.isEmpty() && !input.url && !input.text && !isatty(STDIN_FILENO)) {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            input.standardInput = QString::fromUtf8(in.readAll());
    }
    return input;
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = companionArguments(argc, argv);
    const CompanionApplication app(argv[0], QStringLiteral("oravel-share"));
    ShareHandoffLog::log(ShareHandoffPhase::extensionEntered);
    const ShareInput input = readInput(arguments);

    ShareStatusLine line(app.hasWindows());
    ShareHandoffLog::log(ShareHandoffPhase::viewLoaded);
    line.show();
    ShareHandoffLog::log(ShareHandoffPhase::viewAppeared);
    ShareRequest request(&ApplicationWake::open);
    const auto failure = request.handle(input);
    if (!failure)
        return 0;
    line.showFailure(*failure);
    return 1;
}
